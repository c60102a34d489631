// Runs of the built program while another program (a backup tool, a virus
// scanner, an editor) holds one of its files open without sharing.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/HeldFile.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"

namespace {

const char kBefore[] = "C:\\before.bmp";

// An 8x6 24-bit bitmap of one colour, given as its blue, green and red bytes.
std::string SolidBitmap(const char* bgr)
{
    std::string bytes = BitmapHeaders(8, 6, 54, 8 * 3 * 6);
    for (size_t i = 54; i < bytes.size(); ++i) {
        bytes[i] = bgr[(i - 54) % 3];
    }
    return bytes;
}

// A portable install with two pictures, and its settings.
struct HeldProgram {
    explicit HeldProgram(const char* tag, const std::string& settings = "") : program(tag)
    {
        MakeDir(program.dir / "pictures");
        WriteBytes(program.dir / "pictures\\red.bmp", SolidBitmap("\x00\x00\xFF"));
        WriteBytes(program.dir / "pictures\\blue.bmp", SolidBitmap("\xFF\x00\x00"));
        WriteBytes(program.IniPath(), "[OPTION]\r\ndir=" + program.dir / "pictures" + "\r\nnoRepeat=0\r\n" + settings);
    }
    std::string Path(const char* name) const { return program.dir / name; }
    InstalledProgram program;
};

// A start with `arguments` that shows one error box with `text` and, once
// it is answered, ends having left the wallpaper `shown` as it was.
void ExpectRunSays(HeldProgram& held, const char* text, const char* arguments = "", const char* shown = kBefore)
{
    RunningProgram run(held.program.exe, arguments);
    HWND box = run.WaitForOtherDialog(nullptr);
    ASSERT_NE(box, nullptr) << "no message";
    const BoxContents contents = ReadBox(box);
    EXPECT_EQ(contents.caption, "ERROR");
    EXPECT_EQ(contents.text, text) << Hex(contents.text);
    PostClick(box, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code)) << "a second message";
    EXPECT_EQ(WallpaperNow(), shown);
}

// The blue byte of convert.bmp's first pixel: which picture it shows.
char ConvertedBlue(const HeldProgram& held)
{
    const std::string bytes = ReadBytes(held.Path("convert.bmp"));
    return bytes.size() > 54 ? bytes[54] : '?';
}

}  // namespace

// Settings that cannot be read now are not settings of none: the run says
// so, not that no folder is set, and changes nothing; a run of the
// companion's, which shows no box, changes nothing either.
TEST(HeldFiles, SettingsHeldOpenAreSaidUnreadableAndNothingChanges)
{
    EnterTestDesktop();
    HeldProgram held("heldini");
    ShowWallpaper(kBefore);
    HeldOpen open(held.program.IniPath());
    ASSERT_TRUE(open.held());
    ExpectRunSays(held, kSettingsUnreadable);

    // As the companion starts its runs.
    RunningProgram quiet(held.program.exe, "/change /quiet");
    EXPECT_TRUE(EndsQuietly(quiet));
    EXPECT_EQ(WallpaperNow(), kBefore);
}

// A list of pictures set aside that cannot be read now is not an empty
// list: the run says so and sets none of them, nor any other.
TEST(HeldFiles, ASetAsideListHeldOpenIsSaidUnreadableAndNothingChanges)
{
    EnterTestDesktop();
    HeldProgram held("heldnever");
    WriteBytes(held.Path("never.txt"), held.Path("pictures\\red.bmp") + "\r\n");
    ShowWallpaper(kBefore);
    HeldOpen open(held.Path("never.txt"));
    ASSERT_TRUE(open.held());
    ExpectRunSays(held, kSetAsideUnreadable);
}

// Setting the shown picture aside while the list is held: one box says
// that the list could not be read, and neither the list nor the wallpaper
// changes.
TEST(HeldFiles, SettingAsideWhileTheListIsHeldSaysSoOnceAndChangesNothing)
{
    EnterTestDesktop();
    HeldProgram held("heldaside");
    ShowWallpaper(kBefore);
    RunningProgram change(held.program.exe);
    ASSERT_TRUE(EndsQuietly(change));
    const std::string shown = WallpaperNow();
    ASSERT_NE(shown, kBefore);
    const std::string list = held.Path("pictures\\green.bmp") + "\r\n";
    WriteBytes(held.Path("never.txt"), list);
    HeldOpen open(held.Path("never.txt"));
    ASSERT_TRUE(open.held());
    ExpectRunSays(held, kSetAsideUnreadable, "/never", shown.c_str());
    open.Release();
    EXPECT_EQ(ReadBytes(held.Path("never.txt")), list);
}

// convert.bmp that cannot be written is not the pictures' fault: the run
// stops at the first picture that needs it, says so and changes nothing.
TEST(HeldFiles, AConvertedPictureHeldOpenStopsTheRunAtOnce)
{
    EnterTestDesktop();
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "held open");
        HeldProgram held("heldconvert", "fit=1\r\n");
        ShowWallpaper(kBefore);
        HeldOpen open(held.Path("convert.bmp"), readOnly);
        ASSERT_TRUE(open.held());
        ExpectRunSays(held, kConvertedHeld);
        open.Release();
        RunningProgram run(held.program.exe);
        EXPECT_TRUE(EndsQuietly(run));
        EXPECT_EQ(WallpaperNow(), held.Path("convert.bmp"));
    }
}

// A run that could not record what it set leaves no false belief: the next
// run does not take the picture of the old record for the one shown.
TEST(HeldFiles, AMonitorRecordThatCouldNotBeWrittenIsNotTrusted)
{
    EnterTestDesktop();
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "held open");
        HeldProgram held("heldrecord", "fit=1\r\n");
        ShowWallpaper(kBefore);
        {
            RunningProgram first(held.program.exe);
            ASSERT_TRUE(EndsQuietly(first));
        }
        const char shownFirst = ConvertedBlue(held);
        {
            HeldOpen open(held.Path("monitors.txt"), readOnly);
            ASSERT_TRUE(open.held());
            RunningProgram second(held.program.exe);
            ASSERT_TRUE(EndsQuietly(second));
        }
        EXPECT_NE(ConvertedBlue(held), shownFirst);
        RunningProgram third(held.program.exe);
        ASSERT_TRUE(EndsQuietly(third));
        EXPECT_EQ(ConvertedBlue(held), shownFirst) << "the third run took the first picture for the one shown";
    }
}

// A run that could not add what it set to the history still lets /previous
// go back to the picture shown before it.
TEST(HeldFiles, AHistoryThatCouldNotBeWrittenStillGoesBackToThePictureBefore)
{
    EnterTestDesktop();
    HeldProgram held("heldhistory", "fit=1\r\n");
    ShowWallpaper(kBefore);
    {
        RunningProgram first(held.program.exe);
        ASSERT_TRUE(EndsQuietly(first));
    }
    const char shownFirst = ConvertedBlue(held);
    {
        HeldOpen open(held.Path("history.txt"));
        ASSERT_TRUE(open.held());
        RunningProgram second(held.program.exe);
        ASSERT_TRUE(EndsQuietly(second));
    }
    ASSERT_NE(ConvertedBlue(held), shownFirst);
    RunningProgram back(held.program.exe, "/previous");
    ASSERT_TRUE(EndsQuietly(back));
    EXPECT_EQ(ConvertedBlue(held), shownFirst);
}
