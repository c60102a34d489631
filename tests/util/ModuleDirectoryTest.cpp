/*
 * Checks GetModuleDirectory first inside the test program itself, then in copies of a probe
 * program started from a drive root and from a folder whose name ends in the byte 0x5C. The probe
 * prints "result|directory", which is compared as a whole.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "util/ModuleDirectory.h"
#include "util/MultibyteText.h"

TEST(GetModuleDirectory, GivesTheExecutablesDirectoryWithoutSeparator)
{
    char full[MAX_PATH + 1] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, full, MAX_PATH), 0u);
    const std::string name = full;
    const std::string expected = name.substr(0, name.rfind('\\'));

    char out[kPathBufferSize];
    // Filled with 'x' so that the terminator has to come from the call.
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(GetModuleDirectory(out), 1);
    EXPECT_EQ(std::string(out), expected);
    EXPECT_NE(out[std::strlen(out) - 1], '\\');

    EXPECT_EQ(GetModuleDirectory(nullptr), 0);
}

TEST(GetModuleDirectory, DriveRootAndShiftJisDirectory)
{
    const std::string probe = TestProgramDir() + "\\module_dir_probe.exe";

    // In the root of a drive the directory is the drive designator alone.
    const std::string atRoot = "C:\\rwt-mdp-" + std::to_string(GetCurrentProcessId()) + ".exe";
    ASSERT_TRUE(CopyFileA(probe.c_str(), atRoot.c_str(), FALSE)) << GetLastError();
    const ChildResult root = RunChild("\"" + atRoot + "\"");
    // Deleted before the assertions, because a failing ASSERT leaves the test at once and the copy
    // would stay behind.
    DeleteFileA(atRoot.c_str());
    ASSERT_TRUE(root.started);
    EXPECT_EQ(root.out, "1|C:");

    // A directory named 表 ends in the byte 0x5C, which is not a separator.
    TempDir temp("mdp");
    const std::string dir = temp / "\x95\x5C";
    MakeDir(dir);
    ASSERT_TRUE(CopyFileA(probe.c_str(), (dir + "\\probe.exe").c_str(), FALSE)) << GetLastError();
    const ChildResult kanji = RunChild("\"" + dir + "\\probe.exe\"");
    ASSERT_TRUE(kanji.started);
    // The directory's final 0x5C has to survive: trimming it as a separator would leave a lone
    // 0x95.
    EXPECT_EQ(Hex(kanji.out), Hex("1|" + dir));
}
