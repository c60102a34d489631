/*
 * Copies the probe program into a folder with a Korean name, runs it there and checks that the
 * directory it prints is the folder's short path, which ANSI text can hold. The volume must
 * provide short names, or the test fails before the run.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/util/WideFiles.h"

TEST(GetModuleDirectory, AFolderTheCodePageCannotSpellIsGivenInItsShortForm)
{
    TempDir temp("mdk");
    const std::wstring korean = Widen(temp.path) + L"\\\xD55C\xAD6D";  // 한국
    MakeDirW(korean);
    const std::wstring probe = korean + L"\\probe.exe";
    ASSERT_TRUE(CopyFileW(Widen(TestProgramDir() + "\\module_dir_probe.exe").c_str(), probe.c_str(), FALSE))
        << GetLastError();
    const std::string shortProbe = ShortPathOf(probe);
    ASSERT_FALSE(shortProbe.empty());

    // Started by its short path, the program still learns its long name.
    const ChildResult run = RunChild("\"" + shortProbe + "\"");
    ASSERT_TRUE(run.started);
    // The probe prints result and directory as "1|dir", so the directory starts at index 2.
    ASSERT_EQ(run.out.substr(0, 2), "1|") << run.out;
    const std::string dir = run.out.substr(2);
    EXPECT_EQ(dir.find('?'), std::string::npos) << dir;
    EXPECT_TRUE(SameFile(dir, korean)) << dir;
    EXPECT_EQ(dir, ShortPathOf(korean));
}
