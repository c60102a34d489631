#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/DataFolder.h"
#include "tests/support/TestFiles.h"

// Leftovers of the probe's names, one that cannot even be deleted among
// them, say nothing about the folder: it can be written, and the probe
// leaves nothing of its own.
TEST(CanWriteFolder, LeftoversOfTheProbesNameDoNotMakeAFolderReadOnly)
{
    TempDir temp("probe");
    char own[24];
    wsprintfA(own, "~vw%05lX.tmp", static_cast<unsigned long>(GetCurrentProcessId() & 0xFFFFFu));
    const std::string stuck = temp / own;
    WriteBytes(stuck, "left by a crash");
    ASSERT_TRUE(SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_READONLY));
    MakeDir(temp / "~vw00000.tmp");
    const std::vector<std::string> before = ListDirectory(temp.path);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CanWriteFolder(temp.path.c_str()), 1);
    }
    EXPECT_EQ(ListDirectory(temp.path), before);
    SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(CanWriteFolder((temp / "missing").c_str()), 0);
}
