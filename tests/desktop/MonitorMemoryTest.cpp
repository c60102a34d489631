/*
 * Checks that the list of pictures per monitor survives a write to a directory and a read back,
 * and that damage to the stored text leaves nothing of it. Both tests work in a temporary
 * directory; the second writes monitors.txt itself, so that it controls every byte the reader
 * sees.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MonitorMemory.h"
#include "tests/support/TestFiles.h"

TEST(MonitorMemory, WhatIsWrittenIsReadBack)
{
    TempDir dir("memory");
    std::vector<ShownPicture> shown = {
        {{0, 0, 1280, 624}, "C:\\壁紙\\a.bmp"},
        {{-768, -400, 0, 624}, "D:\\b c\\portrait.png"},
    };
    ASSERT_EQ(WriteMonitorMemory(dir.path.c_str(), shown), 1);
    std::vector<ShownPicture> read;
    ASSERT_EQ(ReadMonitorMemory(dir.path.c_str(), &read), 2);
    EXPECT_STREQ(PictureShownOn(read, RECT{0, 0, 1280, 624}), "C:\\壁紙\\a.bmp");
    EXPECT_STREQ(PictureShownOn(read, RECT{-768, -400, 0, 624}), "D:\\b c\\portrait.png");
    // No picture was written for this rectangle, so the lookup has to give null and not a
    // neighbouring monitor's path.
    EXPECT_EQ(PictureShownOn(read, RECT{0, -400, 1024, 0}), nullptr);
    // A second entry here would be something the write left beside its own file.
    EXPECT_EQ(ListDirectory(dir.path).size(), 1u);
}

// Anything but a whole file of our own means nothing is known.
TEST(MonitorMemory, AMissingOrDamagedFileMeansNothingKnown)
{
    const std::string head = "Velmora monitors 1\r\n";
    const std::string good = "0 0 1280 624\tC:\\a.bmp\r\n";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"foreign", "[OPTION]\r\n" + good},
        {"cut short", head + "0 0 1280 624\tC:\\a.b"},
        {"letters for numbers", head + "0 x 1280 624\tC:\\a.bmp\r\n"},
        {"three numbers", head + "0 0 1280\tC:\\a.bmp\r\n"},
        {"empty rectangle", head + "0 0 0 624\tC:\\a.bmp\r\n"},
        {"no path", head + "0 0 1280 624\t\r\n"},
        {"a good line, then a bad one", head + good + "garbage\r\n"},
        {"path too long", head + "0 0 1280 624\tC:\\" + std::string(300, 'a') + "\r\n"},
        {"huge", head + std::string(70000, ' ')},
    };
    TempDir dir("damaged");
    std::vector<ShownPicture> read = {{{0, 0, 1, 1}, "stale"}};
    EXPECT_EQ(ReadMonitorMemory(dir.path.c_str(), &read), 0) << "no file";
    EXPECT_TRUE(read.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "monitors.txt", c.text);
        // A stale entry goes in before each read, so an empty list afterwards shows that a failed
        // read also clears what the caller passed.
        read = {{{0, 0, 1, 1}, "stale"}};
        EXPECT_EQ(ReadMonitorMemory(dir.path.c_str(), &read), 0);
        EXPECT_TRUE(read.empty());
    }
}
