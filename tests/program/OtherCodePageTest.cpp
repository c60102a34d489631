// The built program on a system whose ANSI code page is not 932: this test
// runs in code page 1252 (see CMakeLists.txt), and so does the program it
// starts. Its boxes are read back in wide form.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/Pictures.h"
#include "tests/program/ProgramDriver.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"

namespace {

std::wstring From932(const char* text)
{
    wchar_t wide[1024] = {};
    EXPECT_GT(MultiByteToWideChar(932, 0, text, -1, wide, 1024), 0);
    return wide;
}

// The boxes that one start of `exe` showed until it ended.
std::vector<SeenMessageBox> BoxesOfOneRun(const std::string& exe)
{
    RunningProgram run(exe);
    EXPECT_TRUE(run.Started());
    MessageBoxWatcher watcher(run.Id());
    DWORD code = 1;
    EXPECT_TRUE(run.WaitForExit(&code));
    EXPECT_EQ(code, 0u);
    return watcher.Seen();
}

}  // namespace

TEST(OtherCodePage, BoxesShowTheProgramsTextsAndPathsAsWritten)
{
    ASSERT_EQ(GetACP(), 1252u) << "the test must run in code page 1252";
    InstalledProgram program("cp1252");

    // The program's own Japanese text.
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=\r\n");
    std::vector<SeenMessageBox> seen = BoxesOfOneRun(program.exe);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wideCaption, L"ERROR");
    EXPECT_EQ(seen[0].wideText, From932(kNoDirectory));

    // A path in this code page: é is one byte here and no character of 932.
    const std::string plugins = program.dir / "Caf\xE9";
    MakeDir(plugins);
    WriteBytes(plugins + "\\broken.spi", "not a module");
    MakeDir(program.dir / "pictures");
    WriteBytes(program.dir / "pictures\\sea.bmp", BitmapHeaders(8, 6, 54, 8 * 3 * 6));
    WriteBytes(program.IniPath(), "[OPTION]\r\ndir=pictures\r\nplugin=" + plugins + "\r\nsave=0\r\n");
    seen = BoxesOfOneRun(program.exe);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wideCaption, L"Plugin - LoadError");
    EXPECT_EQ(seen[0].wideText, Widen(plugins + "\\broken.spi"));
    EXPECT_EQ(WallpaperNow(), program.dir / "pictures\\sea.bmp");
}
