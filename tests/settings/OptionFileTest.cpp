/*
 * Checks how settings in the [OPTION] section of an ini file are read into an OptionData and
 * written back. ReadOption is given a path, while the writing functions work on the global
 * g_iniPath, so a test that writes calls UseIniPath first. Most writing tests compare the file
 * byte for byte and then read it again, which covers key order, untouched lines and encoding as
 * well as values. One test saves repeatedly while a second process reads the same file, and the
 * last ones cover the numbered folder keys and the rules of the walk.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "settings/OptionFile.h"
#include "tests/support/TestFiles.h"

namespace {

// The struct is zeroed first, so a field that ReadOption left alone would show as 0. Tests that
// must tell an untouched field from a real 0 fill it with 0x55 themselves.
OptionData Read(const std::string& path)
{
    OptionData option;
    std::memset(&option, 0, sizeof option);
    ReadOption(&option, path.c_str());
    return option;
}

void UseIniPath(const std::string& path)
{
    // The strict comparison leaves room for the terminator. On failure the function returns before
    // copying, and g_iniPath still holds the path set before.
    ASSERT_LT(path.size(), sizeof g_iniPath);
    lstrcpyA(g_iniPath, path.c_str());
}

// Builds settings for the writing tests. What the parameters do not cover gets the value
// ReadOption gives for a missing key, so WriteOption adds no lines for skip, skipHidden, levels or
// further folders unless a test changes them.
OptionData Filled(const char* dir, const char* plugin, int size, int save, int bitmapOnly, int noRepeat = 1,
                  int eachMonitor = 1, int fit = 0)
{
    OptionData option;
    // Leaves the fields not named below at 0 or empty, among them interval, hotkey, atLogon and
    // the folders after the first.
    std::memset(&option, 0, sizeof option);
    lstrcpyA(option.dir, dir);
    lstrcpyA(option.plugin, plugin);
    option.size = size;
    option.save = save;
    option.bitmapOnly = bitmapOnly;
    option.noRepeat = noRepeat;
    option.eachMonitor = eachMonitor;
    option.fit = fit;
    option.onUnlock = 1;
    option.onResume = 1;
    option.holdFullScreen = 1;
    // 5 is what the reader gives for a levels key that is missing or not a number.
    for (int& levels : option.levels) {
        levels = 5;
    }
    lstrcpyA(option.skip, kDefaultSkip);
    option.skipHidden = 1;
    return option;
}

}  // namespace

TEST(ReadOption, DefaultsKeyByKey)
{
    TempDir temp("optdef");
    struct Case {
        const char* text;  // file content; null: no file
        const char* dir;
        const char* plugin;
        int size, save, bitmapOnly;
        // Cases that stop after bitmapOnly expect these defaults, so only the rows about the three
        // keys spell them out.
        int noRepeat = 1, eachMonitor = 1, fit = 0;
    };
    // A number counts only if the whole value is one that fits an int. "+2" gives 2 and " 0" gives
    // 0, while "1x", "-", an empty value and 99999999999 fall back to the default. -7, -1 and 7
    // are taken as they stand. In the row of escaped bytes the second byte, 5C, is also the code
    // of a backslash, and the text must still come out whole.
    const Case cases[] = {
        {nullptr, "", "", 0, 1, 0},
        {"", "", "", 0, 1, 0},
        {"[OTHER]\r\ndir=X\r\nsave=0\r\n", "", "", 0, 1, 0},
        {"[OPTION]\r\ndir=D:\\Pictures\\Wall\r\nplugin=D:\\Tools\\spi\r\nsize=1\r\nsave=0\r\nbitmapOnly=1\r\n",
         "D:\\Pictures\\Wall", "D:\\Tools\\spi", 1, 0, 1},
        // Without save, save keeps its default even though the others are there.
        {"[OPTION]\r\ndir=a\r\nplugin=b\r\nsize=1\r\nbitmapOnly=1\r\n", "a", "b", 1, 1, 1},
        {"[OPTION]\r\nsave=0\r\n", "", "", 0, 0, 0},
        {"[OPTION]\r\nsize=-7\r\n", "", "", -7, 1, 0},
        {"[OPTION]\r\ndir=\x95\x5C\x8E\xA6\r\n", "\x95\x5C\x8E\xA6", "", 0, 1, 0},
        // Values the program does not know are kept as they stand.
        {"[OPTION]\r\nnoRepeat=0\r\neachMonitor=0\r\nfit=7\r\n", "", "", 0, 1, 0, 0, 0, 7},
        {"[OPTION]\r\nfit=fill\r\nnoRepeat=\r\neachMonitor=yes\r\n", "", "", 0, 1, 0, 1, 1, 0},
        {"[OPTION]\r\nfit=-1\r\nnoRepeat=1x\r\neachMonitor=99999999999\r\n", "", "", 0, 1, 0, 1, 1, -1},
        {"[OPTION]\r\nfit=+2\r\nnoRepeat=-\r\neachMonitor= 0\r\n", "", "", 0, 1, 0, 1, 0, 2},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case has a file name of its own. The first one writes nothing, so option0.ini does
        // not exist when it is read.
        const std::string path = temp / ("option" + std::to_string(index++) + ".ini");
        if (c.text != nullptr) {
            WriteBytes(path, c.text);
        }
        OptionData option;
        // A field that ReadOption fails to set shows up as 0x55555555 instead of passing for a
        // default of 0.
        std::memset(&option, 0x55, sizeof option);
        ReadOption(&option, path.c_str());
        // Hex keeps the failure message readable for texts with line ends and bytes outside ASCII.
        const std::string what = c.text != nullptr ? Hex(c.text) : "no file";
        EXPECT_STREQ(option.dir, c.dir) << what;
        EXPECT_STREQ(option.plugin, c.plugin) << what;
        EXPECT_EQ(option.size, c.size) << what;
        EXPECT_EQ(option.save, c.save) << what;
        EXPECT_EQ(option.bitmapOnly, c.bitmapOnly) << what;
        EXPECT_EQ(option.noRepeat, c.noRepeat) << what;
        EXPECT_EQ(option.eachMonitor, c.eachMonitor) << what;
        EXPECT_EQ(option.fit, c.fit) << what;
    }
}

TEST(ReadOption, LaterKeysDefaultWhenMissingOrUnreadable)
{
    TempDir temp("optlater");
    struct Case {
        const char* text;
        int orientation, span, interval, onUnlock, onResume, hotkey, atLogon, holdFullScreen, holdOnBattery;
    };
    // The first row has none of these keys, the second has each at a value other than its default,
    // and the third has each unreadable. "5m" gives 0 and not 5: leading digits are not enough.
    const Case cases[] = {
        {"[OPTION]\r\ndir=a\r\n", 0, 0, 0, 1, 1, 0, 0, 1, 0},
        {"[OPTION]\r\norientation=1\r\nspan=1\r\ninterval=15\r\nonUnlock=0\r\nonResume=0\r\nhotkey=631\r\n"
         "atLogon=1\r\nholdFullScreen=0\r\nholdOnBattery=1\r\n",
         1, 1, 15, 0, 0, 631, 1, 0, 1},
        {"[OPTION]\r\norientation=yes\r\nspan=\r\ninterval=5m\r\nonUnlock=off\r\nonResume=x\r\nhotkey=Ctrl+F8\r\n"
         "atLogon=-\r\nholdFullScreen=no\r\nholdOnBattery=yes\r\n",
         0, 0, 0, 1, 1, 0, 0, 1, 0},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string path = temp / ("option" + std::to_string(index++) + ".ini");
        WriteBytes(path, c.text);
        OptionData option;
        std::memset(&option, 0x55, sizeof option);
        ReadOption(&option, path.c_str());
        const std::string what = Hex(c.text);
        EXPECT_EQ(option.orientation, c.orientation) << what;
        EXPECT_EQ(option.span, c.span) << what;
        EXPECT_EQ(option.interval, c.interval) << what;
        EXPECT_EQ(option.onUnlock, c.onUnlock) << what;
        EXPECT_EQ(option.onResume, c.onResume) << what;
        EXPECT_EQ(option.hotkey, c.hotkey) << what;
        EXPECT_EQ(option.atLogon, c.atLogon) << what;
        EXPECT_EQ(option.holdFullScreen, c.holdFullScreen) << what;
        EXPECT_EQ(option.holdOnBattery, c.holdOnBattery) << what;
    }
}

// Either null makes the call return 0. With a null path the struct keeps its fill, four bytes of
// 0x55 read as one int.
TEST(ReadOption, NullArgumentsReadNothing)
{
    TempDir temp("optnull");
    OptionData option;
    std::memset(&option, 0x55, sizeof option);
    EXPECT_EQ(ReadOption(&option, nullptr), 0);
    EXPECT_EQ(option.save, 0x55555555);
    EXPECT_EQ(ReadOption(nullptr, (temp / "option.ini").c_str()), 0);
}

TEST(ReadOption, LongValueIsCutTo260Characters)
{
    TempDir temp("optlong");
    const std::string path = temp / "option.ini";
    // 3 + 300 = 303 characters, of which the first 260 are kept: the drive part and 257 times d.
    const std::string longDir = "C:\\" + std::string(300, 'd');
    WriteBytes(path, "[OPTION]\r\ndir=" + longDir + "\r\nplugin=p\r\n");
    OptionData option;
    std::memset(&option, 0x55, sizeof option);
    ReadOption(&option, path.c_str());
    EXPECT_EQ(std::string(option.dir), longDir.substr(0, 260));
    // The cut part does not spill into the next key.
    EXPECT_STREQ(option.plugin, "p");
}

TEST(WriteOption, CreatesTheFileInKeyOrder)
{
    TempDir temp("optnew");
    UseIniPath(temp / "option.ini");
    const OptionData option = Filled("D:\\Pictures\\Wall", "D:\\Tools\\spi", 1, 1, 0);
    EXPECT_EQ(WriteOption(&option), 1);

    const std::string text = ReadBytes(g_iniPath);
    // The whole file is compared, so this string fixes the order of the keys. The keys for
    // skipping and for further folders are absent, as their values are the defaults.
    EXPECT_EQ(text,
              "[OPTION]\r\ndir=D:\\Pictures\\Wall\r\nplugin=D:\\Tools\\spi\r\nsize=1\r\nsave=1\r\n"
              "bitmapOnly=0\r\nnoRepeat=1\r\neachMonitor=1\r\nfit=0\r\n"
              "orientation=0\r\nspan=0\r\ninterval=0\r\nonUnlock=1\r\nonResume=1\r\nhotkey=0\r\natLogon=0\r\nholdFullScreen=1\r\nholdOnBattery=0\r\nfavorites=\r\n");

    const OptionData back = Read(g_iniPath);
    EXPECT_STREQ(back.dir, option.dir);
    EXPECT_STREQ(back.plugin, option.plugin);
    EXPECT_EQ(back.size, 1);
    EXPECT_EQ(back.save, 1);
    EXPECT_EQ(back.bitmapOnly, 0);
}

TEST(WriteOption, RoundTripsEmptyTextsAndSaveOff)
{
    TempDir temp("optempty");
    UseIniPath(temp / "option.ini");
    // Sets save, noRepeat and eachMonitor to 0, whose default is 1. If the writer left out zeros,
    // they would read back as 1.
    const OptionData option = Filled("", "", 0, 0, 1, 0, 0, 2);
    EXPECT_EQ(WriteOption(&option), 1);
    EXPECT_EQ(ReadBytes(g_iniPath), "[OPTION]\r\ndir=\r\nplugin=\r\nsize=0\r\nsave=0\r\nbitmapOnly=1\r\n"
                                    "noRepeat=0\r\neachMonitor=0\r\nfit=2\r\n"
                                    "orientation=0\r\nspan=0\r\ninterval=0\r\nonUnlock=1\r\nonResume=1\r\nhotkey=0\r\natLogon=0\r\nholdFullScreen=1\r\nholdOnBattery=0\r\nfavorites=\r\n");

    const OptionData back = Read(g_iniPath);
    EXPECT_STREQ(back.dir, "");
    EXPECT_STREQ(back.plugin, "");
    EXPECT_EQ(back.size, 0);
    EXPECT_EQ(back.save, 0);  // not the default 1
    EXPECT_EQ(back.bitmapOnly, 1);
    EXPECT_EQ(back.noRepeat, 0);
    EXPECT_EQ(back.eachMonitor, 0);
    EXPECT_EQ(back.fit, 2);
}

TEST(WriteOption, KeepsOtherSectionsAndKeys)
{
    TempDir temp("optkeep");
    UseIniPath(temp / "option.ini");
    // size and dir stand in another order than the writer's, with a foreign key between them, and
    // the section is followed by another one.
    WriteBytes(g_iniPath,
               "[Before]\r\nkeep=1\r\n"
               "[OPTION]\r\nsize=0\r\nmine=yes\r\ndir=old\r\n"
               "[After]\r\nkeep=2\r\n");
    const OptionData option = Filled("C:\\new", "C:\\spi", 1, 0, 0);
    EXPECT_EQ(WriteOption(&option), 1);

    const std::string text = ReadBytes(g_iniPath);
    // Keys already there change their value where they stand. The missing ones follow at the end
    // of [OPTION], in the writer's order and before [After].
    EXPECT_EQ(text,
              "[Before]\r\nkeep=1\r\n"
              "[OPTION]\r\nsize=1\r\nmine=yes\r\ndir=C:\\new\r\nplugin=C:\\spi\r\nsave=0\r\nbitmapOnly=0\r\n"
              "noRepeat=1\r\neachMonitor=1\r\nfit=0\r\n"
              "orientation=0\r\nspan=0\r\ninterval=0\r\nonUnlock=1\r\nonResume=1\r\nhotkey=0\r\natLogon=0\r\nholdFullScreen=1\r\nholdOnBattery=0\r\nfavorites=\r\n"
              "[After]\r\nkeep=2\r\n");
    char other[16] = {};
    GetPrivateProfileStringA("OPTION", "mine", "", other, sizeof other, g_iniPath);
    EXPECT_STREQ(other, "yes");
}

namespace {

// `text` in UTF-16 of either byte order, after its byte-order mark.
enum UnicodeFile { kUtf16Little, kUtf16Big, kUtf8Marked };

// `text` as an editor saves it "as Unicode" or "as UTF-8", with its mark.
std::string UnicodeBytes(const std::wstring& text, UnicodeFile kind)
{
    if (kind == kUtf8Marked) {
        // A UTF-16 unit takes at most three bytes in UTF-8, so four for each is enough. The length
        // is passed in, so no terminator is written, and the returned count cuts off the unused
        // rest.
        std::string bytes(text.size() * 4, '\0');
        const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0],
                                               static_cast<int>(bytes.size()), nullptr, nullptr);
        return "\xEF\xBB\xBF" + bytes.substr(0, static_cast<size_t>(length));
    }
    const bool bigEndian = kind == kUtf16Big;
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    // wchar_t is 16 bits on Windows, so the emoji passes as two units, one after the other. U+53E4
    // becomes 53 E4 in big-endian order and E4 53 in little-endian order.
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        // The braces make a string of exactly two chars, which keeps the zero high byte of an
        // ASCII letter. A C string would end there.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

}  // namespace

// A file saved as Unicode or as UTF-8 with a mark by an editor stays so,
// with what code page 932 cannot spell (é, the emoji) kept: its [OPTION]
// is found behind the mark, read and written in place.
TEST(WriteOption, AUnicodeFileIsWrittenInItsOwnEncoding)
{
    for (const UnicodeFile kind : {kUtf16Little, kUtf16Big, kUtf8Marked}) {
        SCOPED_TRACE(kind == kUtf8Marked ? "UTF-8" : kind == kUtf16Big ? "big-endian" : "little-endian");
        TempDir temp("optutf16");
        UseIniPath(temp / "option.ini");
        // The comment line and the name in [Other] hold the characters that must survive although
        // no option contains them.
        const std::wstring before = L"[OPTION]\r\ndir=C:\\\u53E4\r\nsize=0\r\nfit=2\r\n; caf\u00E9 \U0001F600\r\n"
                                    L"[Other]\r\nname=Jos\u00E9\r\n";
        WriteBytes(g_iniPath, UnicodeBytes(before, kind));
        const OptionData old = Read(g_iniPath);
        // The folder is returned in the encoding of this source's plain literals, not in that of
        // the file.
        EXPECT_STREQ(old.dir, "C:\\古");
        EXPECT_EQ(old.fit, 2);
        const OptionData option = Filled("C:\\壁紙", "", 1, 0, 0);
        ASSERT_EQ(WriteOption(&option), 1);
        // Sets one key in the file just written, where hotkey was 0; the other lines must stay as
        // WriteOption left them.
        EXPECT_NE(WriteOptionInt("hotkey", 631), 0);

        // dir, size and fit keep their old places with the comment line after them. The keys that
        // were missing come next, still ahead of [Other].
        const std::wstring after =
            L"[OPTION]\r\ndir=C:\\\u58C1\u7D19\r\nsize=1\r\nfit=0\r\n; caf\u00E9 \U0001F600\r\nplugin=\r\n"
            L"save=0\r\nbitmapOnly=0\r\nnoRepeat=1\r\neachMonitor=1\r\norientation=0\r\nspan=0\r\n"
            L"interval=0\r\nonUnlock=1\r\nonResume=1\r\nhotkey=631\r\natLogon=0\r\nholdFullScreen=1\r\n"
            L"holdOnBattery=0\r\nfavorites=\r\n"
            L"[Other]\r\nname=Jos\u00E9\r\n";
        EXPECT_EQ(Hex(ReadBytes(g_iniPath)), Hex(UnicodeBytes(after, kind)));
        const OptionData read = Read(g_iniPath);
        EXPECT_STREQ(read.dir, "C:\\壁紙");
        EXPECT_EQ(read.size, 1);
        EXPECT_EQ(read.hotkey, 631);

        // What could not be written back as it was is not rewritten: half a
        // surrogate pair, an odd number of bytes.
        if (kind != kUtf8Marked) {
            // D83D is the first half of a pair and is followed here by a line end. The added x
            // leaves one byte that is no whole unit. Neither is tried for UTF-8, which has no such
            // units.
            for (const std::string& broken : {UnicodeBytes(L"[OPTION]\r\ndir=\xD83D\r\n", kind),
                                              UnicodeBytes(L"[OPTION]\r\n", kind) + "x"}) {
                WriteBytes(g_iniPath, broken);
                EXPECT_EQ(WriteOption(&option), 0);
                // A refused save must leave the file byte for byte as it was.
                EXPECT_EQ(ReadBytes(g_iniPath), broken);
            }
        }
    }
}

// One text key set in place in an existing file, in the file's encoding,
// every other line kept; a missing file is made.
TEST(WriteOption, ATextKeyIsSetInPlace)
{
    TempDir temp("opttext");
    UseIniPath(temp / "option.ini");
    // With no file yet, only the section and this one key are written, not the full set that
    // WriteOption writes.
    ASSERT_NE(WriteOptionText("favorites", "C:\\fav"), 0);
    EXPECT_EQ(ReadBytes(g_iniPath), "[OPTION]\r\nfavorites=C:\\fav\r\n");
    WriteBytes(g_iniPath, "\xEF\xBB\xBF[OPTION]\r\ndir=C:\\x\r\nfavorites=old\r\n[Other]\r\na=b\r\n");
    ASSERT_NE(WriteOptionText("favorites", "C:\\壁紙"), 0);
    // The mark stays, and the two characters given in the program's own encoding arrive as three
    // UTF-8 bytes each.
    EXPECT_EQ(ReadBytes(g_iniPath),
              "\xEF\xBB\xBF[OPTION]\r\ndir=C:\\x\r\nfavorites=C:\\\xE5\xA3\x81\xE7\xB4\x99\r\n[Other]\r\na=b\r\n");
    EXPECT_STREQ(Read(g_iniPath).favorites, "C:\\壁紙");
}

TEST(WriteOption, FailedWriteIsReported)
{
    TempDir temp("optfail");
    const OptionData option = Filled("C:\\x", "", 0, 1, 0);

    // The folder is missing and the writer does not make it, so both ways of writing report 0.
    UseIniPath(temp / "no-such-dir\\option.ini");
    EXPECT_EQ(WriteOption(&option), 0);
    EXPECT_EQ(WriteOptionInt("size", 1), 0);
    EXPECT_FALSE(FileExists(g_iniPath));

    MakeDir(temp / "option.ini");  // a directory where the file should be
    UseIniPath(temp / "option.ini");
    EXPECT_EQ(WriteOption(&option), 0);

    // A path that can be written follows the failures, to show that they do not carry over to the
    // next save.
    UseIniPath(temp / "good.ini");
    EXPECT_NE(WriteOptionInt("size", -12), 0);
    EXPECT_EQ(ReadBytes(g_iniPath), "[OPTION]\r\nsize=-12\r\n");
    // A null option is reported as 1, unlike ReadOption, which answers a null with 0.
    EXPECT_EQ(WriteOption(nullptr), 1);
}

// The file as the profile functions would leave it, key by key, whatever it
// held before: comments, other sections, keys spelled in another case, a
// last line without its end, a section twice. Blank lines, which Wine's
// profile functions drop and Windows' keep, are kept.
TEST(WriteOption, SetsEveryKeyAsTheProfileFunctionsDo)
{
    TempDir temp("optsame");
    // Each text is the starting content of two files, one changed by the profile functions and one
    // by WriteOption.
    const char* const before[] = {
        "",
        "[OPTION]\r\n",
        "; settings\r\n[OPTION]\r\n; the folder\r\ndir=old\r\n[Other]\r\nx=1\r\n",
        "[other]\r\na=b\r\n",
        "[Other]\r\nx=1",
        "[option]\r\nDIR=old\r\nSize = 7\r\nfit=2",
        "[OPTION]\r\nsize=1\r\n[OPTION]\r\nsave=0\r\n",
        "top=1\r\n[OPTION]\r\nmine\r\n",
    };
    const OptionData option = Filled("C:\\new dir", "", 1, 0, 0, 1, 0, 2);
    int index = 0;
    for (const char* text : before) {
        SCOPED_TRACE(Hex(text));
        // Both names use the same number; index moves on only in the second.
        const std::string byProfile = temp / ("profile" + std::to_string(index) + ".ini");
        const std::string byUs = temp / ("option" + std::to_string(index++) + ".ini");
        WriteBytes(byProfile, text);
        WriteBytes(byUs, text);
        UseIniPath(byProfile);
        WritePrivateProfileStringA("OPTION", "dir", option.dir, g_iniPath);
        WritePrivateProfileStringA("OPTION", "plugin", option.plugin, g_iniPath);
        // The order must be the writer's own, because each key missing from the file is appended
        // when its turn comes. Another order here would give other bytes.
        for (const auto& key : {std::make_pair("size", option.size), std::make_pair("save", option.save),
                                std::make_pair("bitmapOnly", option.bitmapOnly), std::make_pair("noRepeat", option.noRepeat),
                                std::make_pair("eachMonitor", option.eachMonitor), std::make_pair("fit", option.fit),
                                std::make_pair("orientation", option.orientation), std::make_pair("span", option.span),
                                std::make_pair("interval", option.interval), std::make_pair("onUnlock", option.onUnlock),
                                std::make_pair("onResume", option.onResume), std::make_pair("hotkey", option.hotkey),
                                std::make_pair("atLogon", option.atLogon),
                                std::make_pair("holdFullScreen", option.holdFullScreen),
                                std::make_pair("holdOnBattery", option.holdOnBattery)}) {
            char number[16];
            wsprintfA(number, "%d", key.second);
            WritePrivateProfileStringA("OPTION", key.first, number, g_iniPath);
        }
        WritePrivateProfileStringA("OPTION", "favorites", option.favorites, g_iniPath);
        // Three nulls make the profile functions flush their cached copy of the file, so that
        // ReadBytes below finds the finished text on disk.
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, g_iniPath);
        UseIniPath(byUs);
        EXPECT_EQ(WriteOption(&option), 1);
        EXPECT_EQ(Hex(ReadBytes(byUs)), Hex(ReadBytes(byProfile)));
    }
    UseIniPath(temp / "blank.ini");
    // Checked apart from the table, since the result of the profile functions for blank lines
    // depends on the system.
    WriteBytes(g_iniPath, "[Other]\r\nx=1\r\n\r\n[OPTION]\r\ndir=a\r\n\r\n[Last]\r\n");
    EXPECT_EQ(WriteOption(&option), 1);
    const std::string text = ReadBytes(g_iniPath);
    const std::string head = "[Other]\r\nx=1\r\n\r\n[OPTION]\r\ndir=C:";
    // The added keys go in before the blank line that ends the section, not between it and [Last].
    const std::string tail = "favorites=\r\n\r\n[Last]\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

namespace {

// Starts reading option.ini over and over in a process of its own, as
// starts do, and ends it with the number of reads that found a mix.
class ReaderProcess {
public:
    explicit ReaderProcess(const std::string& iniPath)
    {
        // The process id keeps the event names apart when two runs of the tests overlap.
        const std::string tag = std::to_string(GetCurrentProcessId());
        const std::string readyName = "optreader.ready." + tag;
        const std::string stopName = "optreader.stop." + tag;
        // Both events are manual-reset and start unset. They are created before the process
        // starts, so the names exist when it looks for them.
        ready_ = CreateEventA(nullptr, TRUE, FALSE, readyName.c_str());
        stop_ = CreateEventA(nullptr, TRUE, FALSE, stopName.c_str());
        // The paths are quoted because they may contain spaces. The probe is expected next to the
        // test program.
        std::string commandLine = "\"" + TestProgramDir() + "\\option_reader_probe.exe\" \"" + iniPath + "\" " +
                                  readyName + " " + stopName;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        started_ = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                  &process) != 0;
        if (started_) {
            CloseHandle(process.hThread);
            process_ = process.hProcess;
            // Waits for whichever comes first, ready or the end of the process. Waiting for ready
            // alone would hang for good if the probe failed at its start.
            const HANDLE either[] = {ready_, process_};
            WaitForMultipleObjects(2, either, FALSE, INFINITE);
        }
    }
    ~ReaderProcess()
    {
        if (started_) {
            // The test may have called Stop already. The event is then still set and the process
            // has ended, so the second call returns at once.
            Stop();
            CloseHandle(process_);
        }
        CloseHandle(ready_);
        CloseHandle(stop_);
    }
    ReaderProcess(const ReaderProcess&) = delete;
    ReaderProcess& operator=(const ReaderProcess&) = delete;

    bool started() const { return started_; }

    // The reads that found neither settings, or 1000 for a probe that failed.
    DWORD Stop()
    {
        // The probe must be told to stop before the wait, which has no time limit. Needs started()
        // to be true, as there is no process handle otherwise.
        SetEvent(stop_);
        WaitForSingleObject(process_, INFINITE);
        // Stays 1000 if the exit code cannot be fetched, so that case cannot pass for a count of
        // zero.
        DWORD code = 1000;
        GetExitCodeProcess(process_, &code);
        return code;
    }

private:
    HANDLE ready_;
    HANDLE stop_;
    // Null until the process has been created; closed by the destructor only in that case.
    HANDLE process_ = nullptr;
    bool started_ = false;
};

}  // namespace

// Starts read option.ini while the dialog saves it: every save succeeds,
// and each read finds the old settings or the new ones, whole.
TEST(WriteOption, AReaderFindsTheOldFileOrTheNewOneNeverAMix)
{
    TempDir temp("optreader");
    UseIniPath(temp / "option.ini");
    // The two differ in every value passed here, so a read that takes some keys from one save and
    // some from the other matches neither.
    const OptionData first = Filled("C:\\first", "C:\\first spi", 1, 1, 0, 1, 1, 1);
    const OptionData second = Filled("D:\\second", "", 0, 0, 1, 0, 0, 2);
    // Other programs' sections make each read of the file longer.
    std::string others;
    // 400 sections of a little over 200 bytes each, about 87,000 bytes in all.
    for (int i = 0; i < 400; ++i) {
        others += "[Other" + std::to_string(i) + "]\r\nkey=" + std::string(200, 'x') + "\r\n";
    }
    WriteBytes(g_iniPath, others);
    // The first settings are in the file before the reader starts, so that even its first read
    // finds a whole set.
    ASSERT_EQ(WriteOption(&first), 1);
    const std::string firstText = ReadBytes(g_iniPath);

    // Declared after temp and so destroyed before it: the process has ended by the time the folder
    // goes.
    ReaderProcess reader(g_iniPath);
    ASSERT_TRUE(reader.started());
    for (int i = 0; i < 40; ++i) {
        // Even numbers save second and odd ones first. The last, 39, is odd, which is why the file
        // must end up equal to firstText.
        EXPECT_EQ(WriteOption(i % 2 == 0 ? &second : &first), 1) << "save " << i;
    }
    EXPECT_EQ(reader.Stop(), 0u);
    EXPECT_EQ(ReadBytes(g_iniPath), firstText);
}

TEST(SeveralFolders, TheFolderKeysAndTheWalksRulesReadWithTheirDefaults)
{
    TempDir temp("optfolders");
    const std::string path = temp / "option.ini";
    // An empty skip is a value of its own and replaces the default list. An empty folderWeight or
    // a skipHidden of x is no number and falls back to the default.
    const struct Case {
        const char* text;
        const char* skip;
        int skipHidden;
        int folderWeight;
    } cases[] = {
        {"[OPTION]\r\ndir=C:\\a\r\n", kDefaultSkip, 1, 0},
        {"[OPTION]\r\nskip=\r\nskipHidden=0\r\nfolderWeight=1\r\n", "", 0, 1},
        {"[OPTION]\r\nskip=tmp*;@eaDir\r\nskipHidden=x\r\nfolderWeight=\r\n", "tmp*;@eaDir", 1, 0},
    };
    for (const Case& c : cases) {
        WriteBytes(path, c.text);
        const OptionData option = Read(path);
        EXPECT_STREQ(option.skip, c.skip) << c.text;
        EXPECT_EQ(option.skipHidden, c.skipHidden) << c.text;
        EXPECT_EQ(option.folderWeight, c.folderWeight) << c.text;
        // Slot 0 is left out because it is dir itself, which the first case sets.
        for (int slot = 1; slot < kMaxFolders; ++slot) {
            EXPECT_STREQ(FolderOf(&option, slot), "");
        }
    }
    // Keys count from 1 and slots from 0, and the first folder's keys carry no number: dir3 is
    // slot 2 and dir16 is slot 15.
    WriteBytes(path, "[OPTION]\r\ndir=C:\\a\r\nlevels=1\r\nmonitors=2\r\ndir3=D:\\c\r\nlevels3=9\r\n"
                     "monitors3=1, 3\r\ndir16=..\\p\r\nlevels16=abc\r\n");
    const OptionData option = Read(path);
    EXPECT_STREQ(option.dir, "C:\\a");
    EXPECT_EQ(option.levels[0], 1);
    EXPECT_STREQ(option.monitors[0], "2");
    // The unused second folder stays an empty slot; later folders do not move up.
    EXPECT_STREQ(FolderOf(&option, 1), "");
    EXPECT_STREQ(FolderOf(&option, 2), "D:\\c");
    EXPECT_EQ(option.levels[2], 9);
    // The 9 is kept as read, and WalkLevels brings it down to 5 when it is used.
    EXPECT_EQ(WalkLevels(option.levels[2]), 5);
    EXPECT_STREQ(option.monitors[2], "1, 3");
    EXPECT_STREQ(FolderOf(&option, 15), "..\\p");
    EXPECT_EQ(option.levels[15], 5);
}

TEST(SeveralFolders, WrittenBackAFolderRemovedEmptiesItsKeysAndOneFolderAddsNone)
{
    TempDir temp("optfolderswrite");
    UseIniPath(temp / "option.ini");
    OptionData option = Filled("C:\\a", "", 0, 1, 0);
    lstrcpyA(FolderOf(&option, 1), "D:\\b");
    option.levels[1] = 1;
    lstrcpyA(option.monitors[1], "2,3");
    // The last slot is filled with a gap before it, so the test sees whether slots keep their
    // places when written.
    lstrcpyA(FolderOf(&option, 15), "E:\\last");
    option.folderWeight = 1;
    lstrcpyA(option.skip, "");
    option.skipHidden = 0;
    ASSERT_EQ(WriteOption(&option), 1);
    const std::string text = ReadBytes(g_iniPath);
    // The line ends on both sides make each entry match a whole line of the file.
    for (const char* line : {"\r\ndir2=D:\\b\r\n", "\r\nlevels2=1\r\n", "\r\nmonitors2=2,3\r\n", "\r\ndir16=E:\\last\r\n",
                             "\r\nfolderWeight=1\r\n", "\r\nskip=\r\n", "\r\nskipHidden=0\r\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // The empty slots between the second and the last folder add no keys.
    EXPECT_EQ(text.find("dir3"), std::string::npos) << text;
    const OptionData back = Read(g_iniPath);
    // Includes the empty slots, which have no lines in the file and must come back with the levels
    // of 5 that Filled gave them.
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        EXPECT_STREQ(FolderOf(&back, slot), FolderOf(&option, slot)) << slot;
        EXPECT_EQ(back.levels[slot], option.levels[slot]) << slot;
        EXPECT_STREQ(back.monitors[slot], option.monitors[slot]) << slot;
    }
    EXPECT_EQ(back.folderWeight, 1);
    EXPECT_STREQ(back.skip, "");
    EXPECT_EQ(back.skipHidden, 0);

    // The second folder removed, the walk's rules back to their defaults.
    lstrcpyA(FolderOf(&option, 1), "");
    option.monitors[1][0] = '\0';
    option.levels[1] = 5;
    lstrcpyA(option.skip, kDefaultSkip);
    // The file still has the lines of the first save. A writer that merely left out empty or
    // default values would leave the old dir2, monitors2 and skip in place, and the read below
    // would find them.
    ASSERT_EQ(WriteOption(&option), 1);
    const OptionData again = Read(g_iniPath);
    EXPECT_STREQ(FolderOf(&again, 1), "");
    EXPECT_STREQ(again.monitors[1], "");
    EXPECT_STREQ(again.skip, kDefaultSkip);
    // Removing the second folder must not disturb the one in the last slot.
    EXPECT_STREQ(FolderOf(&again, 15), "E:\\last");
}
