// Starting the built program: the settings dialog or one change run.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/ResourceIds.h"
#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"

namespace {

const char kBefore[] = "C:\\before.bmp";

// Nothing that a program without options would read as one.
const char* const kArguments[] = {"", "/s", "-dialog \"C:\\two words\" option.ini"};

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
    InstalledProgram program("first");
    // Only the file beside the executable counts, not one in the working directory.
    TempDir work("work");
    WriteBytes(work / "option.ini", "[OPTION]\r\ndir=C:\\\r\n");
    for (const char* arguments : kArguments) {
        SCOPED_TRACE(arguments);
        RunningProgram run(program.exe, arguments, work.path);
        HWND dialog = run.WaitForSettings();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(run.Windows(false).size(), 1u) << "a window beside the dialog";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), nullptr);
        CloseSettings(run, dialog);
        EXPECT_FALSE(FileExists(program.IniPath())) << "closing wrote the option file";
    }
}

TEST(StartUp, WithOptionFileOneRunChangesTheWallpaperAndShowsNothing)
{
    InstalledProgram program("run");
    MakeDir(program.dir / "pictures");
    // With its pixels: a desktop may paint it.
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    // A relative directory is found from the executable's directory, and
    // the wallpaper gets the picture's full path.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nsave=0\r\n");
    for (const char* arguments : kArguments) {
        SCOPED_TRACE(arguments);
        ShowWallpaper(kBefore);
        RunningProgram run(program.exe, arguments);
        std::vector<std::string> shown;
        DWORD code = 1;
        ASSERT_TRUE(run.WaitForExit(&code, kWaitMs, &shown)) << "the run did not end";
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(shown.empty()) << "showed " << shown.front();
        EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
    }
}

TEST(StartUp, WithOptionFileTheRunsMessageIsAllThatShows)
{
    InstalledProgram program("message");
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
    const std::string ini = "[OPTION]\r\ndir=" + program.dir / "pictures" + "\r\n";
    WriteBytes(program.IniPath(), ini);
    ShowWallpaper(kBefore);

    {
        ShiftHeld shift;
        ASSERT_TRUE(shift.Down());
        RunningProgram run(program.exe, "/x");
        HWND dialog = run.WaitForSettings();
        ASSERT_NE(dialog, nullptr) << "no dialog with Shift held";
        EXPECT_EQ(TextOf(GetDlgItem(dialog, IDC_WALLPAPER_DIR)), program.dir / "pictures");
        CloseSettings(run, dialog);
    }
    EXPECT_EQ(WallpaperNow(), kBefore);
    EXPECT_EQ(ReadBytes(program.IniPath()), ini);
}

TEST(StartUp, AnOptionFilePathOfMoreThan260CharactersIsNotCutShort)
{
    // A short program name in a directory so long that the executable's path
    // fits in 260 characters, but the option file's does not.
    TempDir base("long");
    std::string dir = base.path + "\\";
    dir.append(250 - dir.size(), 'd');
    MakeDir(dir);
    const std::string exe = dir + "\\v.exe";
    ASSERT_TRUE(CopyFileA(BuiltProgram().c_str(), exe.c_str(), TRUE)) << GetLastError();
    // The option file's path cut to 260 characters would name this file.
    WriteBytes(dir + "\\option.in", "[OPTION]\r\ndir=\r\n");

    RunningProgram run(exe);
    std::vector<std::string> shown;
    DWORD code = 1;
    ASSERT_TRUE(run.WaitForExit(&code, kWaitMs, &shown)) << "the program did not end";
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(shown.empty()) << "showed " << shown.front();
}
