#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HeldFile.h"
#include "tests/support/TestFiles.h"
#include "util/OverLimitNotice.h"

namespace {

std::vector<std::string> Take(const TempDir& dir)
{
    std::vector<std::string> names;
    const int count = TakeOverLimitNotice(dir.path.c_str(), &names);
    EXPECT_EQ(count, static_cast<int>(names.size()));
    return names;
}

}  // namespace

// The names come once each, oldest first, and only until they are taken;
// with nothing noted there is no file, and taking makes none.
TEST(OverLimitNotice, NamesComeOnceUntilTakenAndNoNoteLeavesNoFile)
{
    TempDir temp("notice");
    EXPECT_TRUE(Take(temp).empty());
    EXPECT_TRUE(ListDirectory(temp.path).empty());

    NoteFileOverLimit(temp.path.c_str(), "round-0A1B2C3D.txt");
    NoteFileOverLimit(temp.path.c_str(), "pictures-0A1B2C3D.dat");
    NoteFileOverLimit(temp.path.c_str(), "round-0A1B2C3D.txt");
    EXPECT_EQ(Take(temp), (std::vector<std::string>{"round-0A1B2C3D.txt", "pictures-0A1B2C3D.dat"}));
    EXPECT_TRUE(Take(temp).empty());
    EXPECT_TRUE(ListDirectory(temp.path).empty());

    NoteFileOverLimit(temp.path.c_str(), "pictures-0A1B2C3D.dat");
    EXPECT_EQ(Take(temp), std::vector<std::string>{"pictures-0A1B2C3D.dat"});
}

// Only a plain name of the data folder is noted; a two-byte character whose
// second byte is a backslash is part of a name.
TEST(OverLimitNotice, OnlyPlainNamesAreNoted)
{
    TempDir temp("noticenames");
    for (const char* name : {"", "sub\\round.txt", "\\round.txt", "C:round.txt", "a/b.txt", "two\r\nlines.txt",
                             "tab\tname.txt"}) {
        NoteFileOverLimit(temp.path.c_str(), name);
    }
    EXPECT_TRUE(ListDirectory(temp.path).empty());
    const std::string twoByte = "\x95\x5C.txt";  // 表.txt
    NoteFileOverLimit(temp.path.c_str(), twoByte.c_str());
    NoteFileOverLimit(temp.path.c_str(), std::string(260, 'n').c_str());
    NoteFileOverLimit(temp.path.c_str(), std::string(261, 'n').c_str());
    EXPECT_EQ(Take(temp), (std::vector<std::string>{twoByte, std::string(260, 'n')}));
}

// Past 16 names the oldest go.
TEST(OverLimitNotice, KeepsTheSixteenNotedLast)
{
    TempDir temp("noticemany");
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "kept-" + std::to_string(i) + ".dat";
        NoteFileOverLimit(temp.path.c_str(), name.c_str());
        if (i >= 4) {
            expected.push_back(name);
        }
    }
    EXPECT_EQ(Take(temp), expected);
}

// Runs that note at once lose none of each other's names.
TEST(OverLimitNotice, NotesAtOnceLoseNone)
{
    TempDir temp("noticeatonce");
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> runs;
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        expected.push_back("round-" + std::to_string(i) + ".txt");
        runs.emplace_back([&, name = expected.back()] {
            WaitForSingleObject(go, INFINITE);
            for (int again = 0; again < 3; ++again) {
                NoteFileOverLimit(temp.path.c_str(), name.c_str());
            }
        });
    }
    SetEvent(go);
    for (std::thread& run : runs) {
        run.join();
    }
    CloseHandle(go);
    std::vector<std::string> taken = Take(temp);
    std::sort(taken.begin(), taken.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(taken, expected);
    EXPECT_TRUE(ListDirectory(temp.path).empty());
}

// A damaged notice gives what is well formed in it and goes; one that
// another program holds stays for the next take.
TEST(OverLimitNotice, DamagedGivesWhatIsWholeHeldWaits)
{
    TempDir temp("noticedamaged");
    const std::string notice = temp / "overlimit.txt";
    const char damaged[] = "round-1.txt\r\n\r\nC:\\x\r\nbad\0name\r\nround-1.txt\r\npictures-2.dat";
    WriteBytes(notice, std::string(damaged, sizeof damaged - 1));
    EXPECT_EQ(Take(temp), (std::vector<std::string>{"round-1.txt", "pictures-2.dat"}));
    EXPECT_FALSE(FileExists(notice));

    WriteBytes(notice, std::string(64 * 1024, 'x'));
    EXPECT_TRUE(Take(temp).empty());
    EXPECT_FALSE(FileExists(notice));

    NoteFileOverLimit(temp.path.c_str(), "round-3.txt");
    {
        HeldOpen held(notice);
        ASSERT_TRUE(held.held());
        EXPECT_TRUE(Take(temp).empty());
        NoteFileOverLimit(temp.path.c_str(), "round-4.txt");
    }
    EXPECT_EQ(Take(temp), std::vector<std::string>{"round-3.txt"});
}
