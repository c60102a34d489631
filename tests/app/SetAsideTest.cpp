// The list of pictures set aside, never.txt, and the walk that passes them over.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/SetAsidePictures.h"
#include "app/WallpaperList.h"
#include "tests/support/TestFiles.h"
#include "tests/util/WideFiles.h"
#include "util/DirectoryWalk.h"

namespace {

const wchar_t kKorean[] = L"\xD55C\xAD6D.bmp";  // 한국.bmp
const wchar_t kSunrise[] = L"\xD83C\xDF05.bmp";  // 🌅.bmp
const wchar_t kCafe[] = L"caf\x00E9.bmp";        // café.bmp
const wchar_t kKanji[] = L"\x58C1\x7D19.bmp";    // 壁紙.bmp
const wchar_t kPlain[] = L"Plain.bmp";

std::string Utf8Bytes(const std::wstring& text)
{
    return Utf8(text);
}

std::string Utf16Bytes(const std::wstring& text, bool little)
{
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (wchar_t c : text) {
        const char low = static_cast<char>(c & 0xFF);
        const char high = static_cast<char>(c >> 8);
        bytes.push_back(little ? low : high);
        bytes.push_back(little ? high : low);
    }
    return bytes;
}

std::string AnsiBytes(const std::wstring& text)
{
    char buffer[4096];
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), static_cast<int>(text.size()),
                                           buffer, sizeof buffer, nullptr, &usedDefault);
    EXPECT_FALSE(usedDefault) << Utf8(text);
    return std::string(buffer, length > 0 ? length : 0);
}

// A folder of five pictures, three of them named outside code page 932, and
// a data folder.
struct AsideTree {
    TempDir dir{"aside"};
    std::wstring pictures = Widen(dir.path) + L"\\Pictures";
    std::string data = dir / "data";

    AsideTree()
    {
        MakeDirW(pictures);
        MakeDir(data);
        for (const wchar_t* name : {kKorean, kSunrise, kCafe, kKanji, kPlain}) {
            WriteBytesW(pictures + L"\\" + name, "BM");
        }
    }
    ~AsideTree() { ForgetSetAsidePictures(); }

    std::wstring Picture(const wchar_t* name) const { return pictures + L"\\" + name; }
    std::string List() const { return data + "\\never.txt"; }

    // The pictures the walk keeps, by their long names.
    std::set<std::wstring> Walked() const
    {
        ClearWallpaperList();
        EnumFiles((dir / "Pictures").c_str(), "bmp;", 5, AddWallpaperNotSetAside, nullptr);
        std::set<std::wstring> kept;
        for (int i = 0; i < GetWallpaperCount(); ++i) {
            kept.insert(LongPathOf(GetWallpaperAt(i)));
        }
        ClearWallpaperList();
        return kept;
    }
    std::set<std::wstring> All() const
    {
        return {Picture(kKorean), Picture(kSunrise), Picture(kCafe), Picture(kKanji), Picture(kPlain)};
    }
};

std::wstring Upper(std::wstring text)
{
    CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

// The user's list in every encoding the program reads: names outside the
// code page are matched exactly against the walk's short spellings, letter
// case is ignored, quotes and trailing spaces too.
TEST(SetAside, TheListInEachEncodingIsMatchedByLongNameAndWithoutCase)
{
    AsideTree tree;
    ASSERT_NE(tree.Walked().size(), 0u);
    std::wstring plain = tree.Picture(kPlain);
    CharLowerBuffW(&plain[0], static_cast<DWORD>(plain.size()));
    const std::wstring lines = L"\"" + Upper(tree.Picture(kKorean)) + L"\"  \r\n\r\n" + tree.Picture(kSunrise) +
                               L"\n" + tree.Picture(kKanji) + L"\t\r\n" + Upper(tree.Picture(kSunrise)) + L"\r\n" +
                               plain;
    struct Encoded {
        const char* name;
        std::string bytes;
    };
    const Encoded encodings[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + Utf8Bytes(lines)},
        {"UTF-8 without a mark", Utf8Bytes(lines)},
        {"UTF-16 little-endian", Utf16Bytes(lines, true)},
        {"UTF-16 big-endian", Utf16Bytes(lines, false)},
    };
    std::set<std::wstring> expected = {tree.Picture(kCafe)};
    for (const Encoded& encoded : encodings) {
        SCOPED_TRACE(encoded.name);
        WriteBytes(tree.List(), encoded.bytes);
        EXPECT_EQ(LoadSetAsidePictures(tree.data.c_str()), 4);
        EXPECT_EQ(CountSetAsidePictures(tree.data.c_str()), 4);
        EXPECT_EQ(tree.Walked(), expected);
    }

    // In the code page: its own names as they are, the others by their
    // short names, which the list takes as the same files.
    const std::string koreanShort = ShortPathOf(tree.Picture(kKorean));
    ASSERT_NE(koreanShort.find('~'), std::string::npos) << koreanShort;
    WriteBytes(tree.List(), AnsiBytes(tree.Picture(kKanji)) + "\r\n" + koreanShort + "\r\n");
    EXPECT_EQ(LoadSetAsidePictures(tree.data.c_str()), 2);
    expected = tree.All();
    expected.erase(tree.Picture(kKanji));
    expected.erase(tree.Picture(kKorean));
    EXPECT_EQ(tree.Walked(), expected);
}

// A picture set aside is written by its long name, so the list says which
// file it is; the file keeps its encoding while that can spell the names.
TEST(SetAside, SettingAsideWritesTheLongNameInTheFilesOwnEncoding)
{
    AsideTree tree;
    const std::string koreanShort = ShortPathOf(tree.Picture(kKorean));
    ASSERT_FALSE(koreanShort.empty());

    // A new list is UTF-8 with a mark; a picture on it already is not added again.
    ASSERT_EQ(SetPictureAside(tree.data.c_str(), koreanShort.c_str()), 1);
    const std::string korean = Utf8Bytes(tree.Picture(kKorean) + L"\r\n");
    EXPECT_EQ(ReadBytes(tree.List()), "\xEF\xBB\xBF" + korean);
    std::string lowered = koreanShort;
    CharLowerBuffA(&lowered[0], static_cast<DWORD>(lowered.size()));
    ASSERT_EQ(SetPictureAside(tree.data.c_str(), lowered.c_str()), 1);
    EXPECT_EQ(ReadBytes(tree.List()), "\xEF\xBB\xBF" + korean);

    // In the code page, without a last line break: it stays so while the
    // code page spells the names, and becomes UTF-8 when it cannot.
    const std::string kanji = AnsiBytes(tree.Picture(kKanji));
    const std::string plain = AnsiBytes(tree.Picture(kPlain));
    WriteBytes(tree.List(), "# mine\r\n" + kanji);
    ASSERT_EQ(SetPictureAside(tree.data.c_str(), plain.c_str()), 1);
    EXPECT_EQ(ReadBytes(tree.List()), "# mine\r\n" + kanji + "\r\n" + plain + "\r\n");
    ASSERT_EQ(SetPictureAside(tree.data.c_str(), koreanShort.c_str()), 1);
    EXPECT_EQ(ReadBytes(tree.List()),
              "\xEF\xBB\xBF" + Utf8Bytes(L"# mine\r\n" + tree.Picture(kKanji) + L"\r\n" + tree.Picture(kPlain) +
                                         L"\r\n") +
                  korean);

    // UTF-16 stays UTF-16, each byte order its own.
    for (bool little : {true, false}) {
        SCOPED_TRACE(little ? "little-endian" : "big-endian");
        WriteBytes(tree.List(), Utf16Bytes(tree.Picture(kSunrise) + L"\n", little));
        ASSERT_EQ(SetPictureAside(tree.data.c_str(), koreanShort.c_str()), 1);
        EXPECT_EQ(ReadBytes(tree.List()), Utf16Bytes(tree.Picture(kSunrise) + L"\n" + tree.Picture(kKorean) + L"\r\n", little));
    }
    EXPECT_EQ(ListDirectory(tree.data), std::vector<std::string>{"never.txt"});
}

// Names whose bytes in code page 932 are valid UTF-8 too, set aside into an
// empty list or one of ASCII lines: the list reads back as those names, and
// the walk passes over them.
TEST(SetAside, ANameWhoseCodePageBytesAreUtf8ReadsBackAsItself)
{
    AsideTree tree;
    const wchar_t* const names[] = {
        L"\xFF83\xFF7D.bmp",  // ﾃｽ.bmp: C3 BD, UTF-8's ý
        L"\x7E3A\xFF21.bmp",  // 縺Ａ.bmp: E3 81 82 60, UTF-8's あ`
    };
    for (const wchar_t* name : names) {
        WriteBytesW(tree.Picture(name), "BM");
    }
    for (const char* before : {"", "C:\\elsewhere\\plain.bmp\r\n"}) {
        SCOPED_TRACE(Hex(before));
        WriteBytes(tree.List(), before);
        for (const wchar_t* name : names) {
            ASSERT_EQ(SetPictureAside(tree.data.c_str(), AnsiBytes(tree.Picture(name)).c_str()), 1);
        }
        EXPECT_EQ(CountSetAsidePictures(tree.data.c_str()), before[0] == '\0' ? 2 : 3);
        ASSERT_EQ(LoadSetAsidePictures(tree.data.c_str()), before[0] == '\0' ? 2 : 3);
        for (const wchar_t* name : names) {
            EXPECT_TRUE(IsSetAside(AnsiBytes(tree.Picture(name)).c_str())) << Utf8(name);
        }
        EXPECT_EQ(tree.Walked(), tree.All());
    }
}

// A list the program cannot read whole sets nothing aside and is never
// replaced by one that would lose the user's lines; the dialog can still
// clear it.
TEST(SetAside, ADamagedOrHugeListSetsNothingAsideAndIsKept)
{
    AsideTree tree;
    const std::string plain = AnsiBytes(tree.Picture(kPlain));
    std::string huge = plain + "\r\n";
    while (huge.size() <= (4u << 20)) {
        huge += "C:\\elsewhere\\" + std::string(200, 'x') + ".bmp\r\n";
    }
    struct Damaged {
        const char* name;
        std::string bytes;
    };
    const Damaged cases[] = {
        {"UTF-8 that is none", "\xEF\xBB\xBF" + plain + "\r\n\xC3\x28\r\n"},
        {"UTF-16 of an odd length", Utf16Bytes(tree.Picture(kPlain) + L"\r\n", true) + "x"},
        {"a NUL character", plain + "\r\n" + std::string(1, '\0') + "\r\n"},
        {"a lead byte without its second byte", plain + "\r\n\x82"},
        {"more than 4 MiB", huge},
    };
    for (const Damaged& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        WriteBytes(tree.List(), damaged.bytes);
        EXPECT_EQ(LoadSetAsidePictures(tree.data.c_str()), 0);
        EXPECT_EQ(tree.Walked(), tree.All());
        EXPECT_EQ(CountSetAsidePictures(tree.data.c_str()), -1);
        EXPECT_EQ(SetPictureAside(tree.data.c_str(), AnsiBytes(tree.Picture(kKanji)).c_str()), 0);
        EXPECT_EQ(ReadBytes(tree.List()), damaged.bytes);
        EXPECT_EQ(ClearSetAsidePictures(tree.data.c_str()), 1);
        EXPECT_FALSE(FileExists(tree.List()));
    }
    // No list: nothing set aside, and nothing to clear.
    EXPECT_EQ(CountSetAsidePictures(tree.data.c_str()), 0);
    EXPECT_EQ(ClearSetAsidePictures(tree.data.c_str()), 1);
}
