// Starting the built program: the settings dialog or one change run.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

// Set as the wallpaper before a start, so that a change, or the lack of one, can be told
// afterwards.
const char kBefore[] = "C:\\before.bmp";

// No switch: words without a leading '/' mean nothing.
const char* const kArguments[] = {"", "change", "-dialog \"C:\\two words\" option.ini"};

// Cancels the dialog and expects the process to end with code 0. A fatal assertion leaves only
// this helper, and the calling test goes on.
void CloseSettings(RunningProgram& run, HWND dialog)
{
    PostClick(dialog, IDCANCEL);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code)) << "the dialog did not close";
    EXPECT_EQ(code, 0u);
}

}  // namespace

TEST(StartUp, WithoutOptionFileTheDialogOpens)
{
    // Declared before the runs, so that a run still going when the test stops early is ended
    // before the folder object is destroyed.
    InstalledProgram program("first");
    // Only the file beside the executable counts, not one in the working directory.
    TempDir work("work");
    WriteBytes(work / "option.ini", "[OPTION]\r\ndir=C:\\\r\n");
    for (const char* arguments : kArguments) {
        SCOPED_TRACE(arguments);
        RunningProgram run(program.exe, arguments, work.path);
        HWND dialog = run.WaitForSettings();
        ASSERT_NE(dialog, nullptr);
        // Counts windows of every class, not just dialogs.
        EXPECT_EQ(run.Windows(false).size(), 1u) << "a window beside the dialog";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
        CloseSettings(run, dialog);
        // The next start in the loop depends on this too: with an option file it would be a change
        // run and open no dialog.
        EXPECT_FALSE(FileExists(program.IniPath())) << "closing wrote the option file";
    }
}

TEST(StartUp, WithOptionFileOneRunChangesTheWallpaperAndShowsNothing)
{
    // The folder gets a single picture, so the result of a run is known in advance.
    InstalledProgram program("run");
    MakeDir(program.dir / "pictures");
    // With its pixels: a desktop may paint it.
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    // A relative directory is found from the executable's directory, and
    // the wallpaper gets the picture's full path.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\n");
    for (const char* arguments : kArguments) {
        SCOPED_TRACE(arguments);
        // Needed in each round: the one before left sea.bmp as the wallpaper, and a run that did
        // nothing would otherwise pass.
        ShowWallpaper(kBefore);
        RunningProgram run(program.exe, arguments);
        ASSERT_TRUE(EndsQuietly(run));
        EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
    }
}

TEST(StartUp, WithOptionFileTheRunsMessageIsAllThatShows)
{
    InstalledProgram program("message");
    // The empty directory is what brings up the message.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=\r\n");
    for (const char* arguments : kArguments) {
        SCOPED_TRACE(arguments);
        RunningProgram run(program.exe, arguments);
        HWND box = run.WaitForOtherDialog(nullptr);
        ASSERT_NE(box, nullptr) << "no message";
        const BoxContents contents = ReadBox(box);
        EXPECT_EQ(contents.caption, "ERROR");
        EXPECT_EQ(contents.text, kNoDirectory) << Hex(contents.text);
        EXPECT_EQ(contents.owner, nullptr);
        EXPECT_TRUE(contents.icon);
        // Counted while the box is still open, so the box itself is the one window.
        EXPECT_EQ(run.Windows(false).size(), 1u);
        PostClick(box, IDOK);
        DWORD code = 1;
        ASSERT_TRUE(run.WaitForExit(&code));
        EXPECT_EQ(code, 0u);
    }
}

TEST(StartUp, ShiftHeldOpensTheDialogAndRunsNothing)
{
    InstalledProgram program("shift");
    MakeDir(program.dir / "pictures");
    // With its pixels: a desktop may paint it.
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    // The operator / binds tighter than +, so the path is put together first and then set between
    // the two texts.
    const std::string ini = "[OPTION]\r\ndir=" + program.dir / "pictures" + "\r\n";
    WriteBytes(program.IniPath(), ini);
    ShowWallpaper(kBefore);

    {
        // Held from before the start until the dialog has closed. The wallpaper and the option
        // file are checked after the block, when the process has ended.
        ShiftHeld shift;
        // Without this check a key press that never reached the desktop would look like a fault of
        // the program.
        ASSERT_TRUE(shift.Down());
        RunningProgram run(program.exe, "-x");
        HWND dialog = run.WaitForSettings();
        ASSERT_NE(dialog, nullptr) << "no dialog with Shift held";
        EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_WALLPAPER_DIR)), program.dir / "pictures");
        CloseSettings(run, dialog);
    }
    EXPECT_EQ(WallpaperNow(), kBefore);
    EXPECT_EQ(ReadBytes(program.IniPath()), ini);
}

// A start with a switch does what it names, with Shift held or not.
TEST(StartUp, ASwitchDecidesWhateverTheShiftKey)
{
    InstalledProgram program("switches");
    MakeDir(program.dir / "pictures");
    // Eight pixels of 3 bytes make rows of 24 bytes, already a multiple of 4, so the 6 rows take
    // 144 bytes after the 54 bytes of headers.
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\n");
    for (bool shiftHeld : {false, true}) {
        SCOPED_TRACE(shiftHeld ? "Shift held" : "Shift not held");
        // Left empty in the first round. In the second it holds the key until the end of the loop
        // body, across both starts.
        std::unique_ptr<ShiftHeld> shift;
        if (shiftHeld) {
            shift.reset(new ShiftHeld);
            ASSERT_TRUE(shift->Down());
        }
        ShowWallpaper(kBefore);
        {
            // The word without a slash is passed over, and the capital letter in the switch makes
            // no difference.
            RunningProgram run(program.exe, "later /Change");
            ASSERT_TRUE(EndsQuietly(run));
            EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
        }
        ShowWallpaper(kBefore);
        {
            // The unknown /x is passed over as long as a known switch is there, and of the two
            // known ones the first decides. The unchanged wallpaper below shows that /change was
            // not carried out as well.
            RunningProgram run(program.exe, "\"C:\\two words\" /x /settings /change");
            HWND dialog = run.WaitForSettings();
            ASSERT_NE(dialog, nullptr) << "no dialog for /settings";
            CloseSettings(run, dialog);
        }
        EXPECT_EQ(WallpaperNow(), kBefore);
    }
}

// /previous goes back, /never sets aside what the monitor shows and changes
// it; /never:2 on one monitor names a monitor the program does not know.
TEST(StartUp, PreviousAndNeverFromTheCommandLine)
{
    InstalledProgram program("backnever");
    MakeDir(program.dir / "pictures");
    for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) {
        WriteBytes(program.dir / "pictures\\" + name, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\n");
    ShowWallpaper(kBefore);
    std::vector<std::string> shown;
    // Three changes leave shown[0] to shown[2], the last being the current wallpaper. One step
    // back from there has to give shown[1].
    for (int run = 0; run < 3; ++run) {
        RunningProgram change(program.exe, "/change");
        ASSERT_TRUE(EndsQuietly(change));
        shown.push_back(WallpaperNow());
    }
    {
        RunningProgram previous(program.exe, "/previous");
        ASSERT_TRUE(EndsQuietly(previous));
        EXPECT_EQ(WallpaperNow(), shown[1]);
    }
    {
        RunningProgram never(program.exe, "/never");
        ASSERT_TRUE(EndsQuietly(never));
        // The list starts with the UTF-8 byte order mark and holds one path per line. It names
        // shown[1], because /previous has just made that the wallpaper.
        EXPECT_EQ(ReadBytes(program.dir / "never.txt"), "\xEF\xBB\xBF" + shown[1] + "\r\n");
        EXPECT_NE(WallpaperNow(), shown[1]);
    }
    // Taken before the last start, to show that the refused switch leaves the wallpaper alone.
    const std::string now = WallpaperNow();
    RunningProgram second(program.exe, "/never:2");
    HWND box = second.WaitForOtherDialog(nullptr);
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_EQ(ReadBox(box).text, "その画面に表示している壁紙が分かりません\r\nこのプログラムで壁紙を変更してから使って下さい");
    PostClick(box, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(second.WaitForExit(&code));
    EXPECT_EQ(WallpaperNow(), now);
}

// Only unknown switches: a message lists the known ones and nothing is done,
// not even the first start's dialog.
TEST(StartUp, AnUnknownSwitchShowsTheKnownOnes)
{
    InstalledProgram program("unknown");
    ShowWallpaper(kBefore);
    // "now" has no slash and does not count as a switch, which leaves two unknown ones.
    RunningProgram run(program.exe, "now /chnage /x");
    HWND box = run.WaitForOtherDialog(nullptr);
    ASSERT_NE(box, nullptr) << "no message";
    const BoxContents contents = ReadBox(box);
    EXPECT_EQ(contents.caption, "ERROR");
    // The text ends with the first unknown switch; /x is not named after it.
    EXPECT_EQ(contents.text, std::string(kUnknownSwitch) + "/chnage") << Hex(contents.text);
    EXPECT_TRUE(contents.icon);
    // Asked while the message box is open, with no time to wait, so that a dialog beside the box
    // would be noticed.
    EXPECT_EQ(run.WaitForSettings(0), nullptr);
    PostClick(box, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    EXPECT_FALSE(FileExists(program.IniPath()));
}

TEST(StartUp, AnOptionFilePathOfMoreThan260CharactersIsNotCutShort)
{
    // A short program name in a directory so long that the executable's path
    // fits in 260 characters, but the option file's does not.
    TempDir base("long");
    std::string dir = base.path + "\\";
    // Fills the directory's path up to exactly 250 characters. "\v.exe" brings the executable to
    // 256, "\option.ini" the option file to 261, and "\option.in" the file below to 260. The base
    // path has to be shorter than 250 characters, or the subtraction would wrap around.
    dir.append(250 - dir.size(), 'd');
    MakeDir(dir);
    const std::string exe = dir + "\\v.exe";
    ASSERT_TRUE(CopyFileA(BuiltProgram().c_str(), exe.c_str(), TRUE)) << GetLastError();
    // The option file's path cut to 260 characters would name this file.
    WriteBytes(dir + "\\option.in", "[OPTION]\r\ndir=\r\n");

    RunningProgram run(exe);
    // An option file with an empty directory leads to a message, as the tests above show. A run
    // without any window therefore did not read the file with the shortened name.
    EXPECT_TRUE(EndsQuietly(run));
}

TEST(StartUp, ADirectoryNamedOptionIniCountsAsPresent)
{
    InstalledProgram program("inidir");
    // The name exists but cannot be read as a file, so the outcome is the same message as for an
    // empty directory.
    MakeDir(program.IniPath());
    // A run, not the dialog: it reads no settings and says so.
    RunningProgram run(program.exe);
    HWND box = run.WaitForOtherDialog(nullptr);
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_EQ(ReadBox(box).text, kNoDirectory);
    EXPECT_EQ(run.WaitForSettings(0), nullptr);
    PostClick(box, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
}

TEST(StartUp, PicturesTheDesktopRefusesArePassedOverAndNotStored)
{
    InstalledProgram program("refused");
    MakeDir(program.dir / "pictures");
    for (const char* name : {"sea.bmp", "sky.bmp"}) {
        WriteBytes(program.dir / "pictures\\" + name, BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=1\r\n");
    // Sets the stored wallpaper rather than the shown one, since the check at the end is about
    // what was stored.
    StoreWallpaper(kBefore);
    {
        // The refusal has to last for the whole run, so the object lives in the same block and is
        // made before the program starts.
        WallpaperRefused refused;
        ASSERT_TRUE(refused.Refusing());
        RunningProgram run(program.exe);
        // Both are tried before the run gives up.
        HWND box = run.WaitForOtherDialog(nullptr);
        ASSERT_NE(box, nullptr) << "the run ended without a word";
        EXPECT_EQ(ReadBox(box).text, kNoneSettable);
        PostClick(box, IDOK);
        DWORD code = 1;
        ASSERT_TRUE(run.WaitForExit(&code));
        EXPECT_EQ(code, 0u);
    }
    EXPECT_EQ(StoredWallpaper(), kBefore);
}

TEST(StartUp, SystemErrorBoxesAreTurnedOff)
{
    // The test plug-in writes down the error mode of the process it runs in.
    InstalledProgram program("errormode");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    CopyPlugin("tdat", program.dir / "spi", "tdat.spi");
    // The picture's name tells the test plug-in what to do. Its answer goes into a file beside the
    // picture, with ".mode" added to the name.
    WriteBytes(program.dir / "pictures\\report-errormode.tdat", FixturePicture(4, 4));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\n");
    ShowWallpaper(kBefore);
    RunningProgram run(program.exe);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    // The mode is compared as decimal text, 1 + 32768 = "32769", so a further flag would fail the
    // test as much as a missing one.
    EXPECT_EQ(ReadBytes(program.dir / "pictures\\report-errormode.tdat.mode"),
              std::to_string(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX));
}

TEST(StartUp, CrashingPluginsNeitherEndTheRunNorShowABox)
{
    InstalledProgram program("crash");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    CopyPlugin("stbimage", program.dir / "spi", "stbimage.spi");
    CopyPlugin("tdat", program.dir / "spi", "tdat.spi");
    // Its GetPluginInfo crashes while the list of extensions is built.
    CopyPlugin("tdat", program.dir / "spi", "tdat-fault-info-access.spi");
    // Each name makes the test plug-in crash in a different call or in a different way. These are
    // the names of pictures, unlike the plug-in above, which carries its command in its own file
    // name.
    const char* const commands[] = {"fault-supported-illegal", "fault-pictureinfo-access", "fault-picture-divide"};
    for (const char* command : commands) {
        WriteBytes(program.dir / "pictures\\" + command + ".tdat", FixturePicture(1024, 768));
    }
    // The only picture that can be loaded, so each run has to end with it, whichever crashing ones
    // it meets first.
    WriteBytes(program.dir / "pictures\\good.png", PngBytes(1024, 768));
    const std::string converted = program.dir / "convert.bmp";
    for (const char* size : {"0", "1"}) {
        SCOPED_TRACE(std::string("size=") + size);
        WriteBytes(program.IniPath(),
                   std::string("[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=0\r\nsize=") + size + "\r\n");
        for (int run = 0; run < 3; ++run) {
            // Removed before each run, so that a file left by the run before cannot satisfy the
            // checks below.
            DeleteFileA(converted.c_str());
            ShowWallpaper(kBefore);
            RunningProgram started(program.exe);
            ASSERT_TRUE(EndsQuietly(started));
            EXPECT_EQ(WallpaperNow(), converted);
            // Rows of 1024 * 3 = 3072 bytes need no padding, so the file has 54 + 3072 * 768 =
            // 2359350 bytes.
            EXPECT_EQ(ReadBytes(converted).size(), 54u + 1024u * 3u * 768u);
        }
    }
}

// Two processes work on the same settings, converted picture and stored wallpaper at once.
// Whichever finishes last, the pair has to leave one consistent result, and repeating it gives a
// clash more chances to show.
TEST(StartUp, TwoStartsAtOnceLeaveTheShownAndStoredWallpaperAgreeing)
{
    InstalledProgram program("pairs");
    MakeDir(program.dir / "pictures");
    MakeDir(program.dir / "spi");
    CopyPlugin("stbimage", program.dir / "spi", "stbimage.spi");
    for (int i = 0; i < 4; ++i) {
        WriteBytes(program.dir / "pictures\\b" + std::to_string(i) + ".bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
        // The widths 64 to 67 give converted files of different sizes, so a mixture of two
        // conversions can be told by its length.
        WriteBytes(program.dir / "pictures\\p" + std::to_string(i) + ".png", PngBytes(64 + i, 48));
    }
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=spi\r\nsave=1\r\n");
    const std::string converted = program.dir / "convert.bmp";
    for (int pair = 0; pair < 12; ++pair) {
        SCOPED_TRACE(pair);
        {
            RunningProgram first(program.exe);
            // Started before the first is waited for, so that the two can overlap. Both have ended
            // when the block closes, and only then is anything read.
            RunningProgram second(program.exe);
            ASSERT_TRUE(EndsQuietly(first));
            ASSERT_TRUE(EndsQuietly(second));
        }
        const std::string now = WallpaperNow();
        EXPECT_EQ(StoredWallpaper(), now);
        // The bitmaps are shown from their own path, so convert.bmp is checked only when it is the
        // current wallpaper.
        if (now == converted) {
            const std::string bytes = ReadBytes(converted);
            // Guards the read below: the info header starts after the 14 bytes of the file header
            // and ends at byte 54.
            ASSERT_GE(bytes.size(), 54u);
            const BITMAPINFOHEADER* info = reinterpret_cast<const BITMAPINFOHEADER*>(bytes.data() + 14);
            // Rows are padded to a multiple of 4: a width of 65 gives 195 bytes, padded to 196,
            // and 54 + 196 * 48 = 9462 bytes in all.
            EXPECT_EQ(bytes.size(), 54u + static_cast<size_t>((info->biWidth * 3 + 3) / 4 * 4 * 48)) << "convert.bmp is not whole";
            EXPECT_EQ(info->biHeight, 48);
        }
    }
    // Nothing but the program, its settings, the two folders, convert.bmp,
    // the round file and kept list of the pictures' folder, what the monitor
    // shows, the history, the plug-ins' formats and the record of plug-in
    // calls.
    EXPECT_LE(ListDirectory(program.dir.path).size(), 11u);
}
