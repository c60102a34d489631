// The history of what the monitors showed, history.txt.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PictureHistory.h"
#include "desktop/MonitorLayout.h"
#include "tests/support/TestFiles.h"

namespace {

// lstrcpynA copies at most kPathBufferSize - 1 bytes and a zero, so a longer path would be cut.
ShownPicture Shown(const RECT& place, const std::string& picture)
{
    ShownPicture shown = {place, {}};
    lstrcpynA(shown.picture, picture.c_str(), kPathBufferSize);
    return shown;
}

// The primary monitor starts at 0,0. The other is 768 by 1024, to its left and reaching 400 above
// it, so negative edges have to survive the file too.
const RECT kPrimary = {0, 0, 1280, 624};
const RECT kLeft = {-768, -400, 0, 624};

}  // namespace

// Each run's monitors are an entry, the oldest dropped beyond the bound;
// monitors.txt is the newest.
TEST(PictureHistory, RunsAreKeptInOrderUpToTheBound)
{
    TempDir dir("history");
    // Three runs more than the history holds: runs 0, 1 and 2 fall out, and entry i is then run i
    // + 3, the newest at the back.
    for (int run = 0; run < kHistoryEntries + 3; ++run) {
        const std::vector<ShownPicture> shown = {Shown(kPrimary, "C:\\壁紙\\wide" + std::to_string(run) + ".bmp"),
                                                 Shown(kLeft, "D:\\tall " + std::to_string(run) + ".png")};
        ASSERT_EQ(RecordShownPictures(dir.path.c_str(), shown), 1);
    }
    std::vector<HistoryEntry> entries;
    ASSERT_EQ(ReadPictureHistory(dir.path.c_str(), &entries), kHistoryEntries);
    for (int i = 0; i < kHistoryEntries; ++i) {
        const int run = i + 3;
        ASSERT_EQ(entries[i].size(), 2u);
        EXPECT_STREQ(PictureShownOn(entries[i], kPrimary), ("C:\\壁紙\\wide" + std::to_string(run) + ".bmp").c_str());
        EXPECT_STREQ(PictureShownOn(entries[i], kLeft), ("D:\\tall " + std::to_string(run) + ".png").c_str());
    }
    std::vector<ShownPicture> now;
    ASSERT_EQ(ReadMonitorMemory(dir.path.c_str(), &now), 2);
    EXPECT_STREQ(PictureShownOn(now, kPrimary), PictureShownOn(entries.back(), kPrimary));
    // No temporary file may be left beside the two.
    EXPECT_EQ(ListDirectory(dir.path), (std::vector<std::string>{"history.txt", "monitors.txt"}));
}

// Anything but a whole history of the program's own means no history.
TEST(PictureHistory, ADamagedFileMeansNoHistory)
{
    TempDir dir("history");
    // An asterisk opens an entry; each monitor in it is a line of left, top, right and bottom, a
    // tab and the path. This text must first give two entries, so that the refusals below come
    // from the damage.
    const std::string good = "Velmora history 1\r\n*\r\n0 0 10 10\tC:\\a.bmp\r\n*\r\n0 0 10 10\tC:\\b.bmp\r\n";
    WriteBytes(dir / "history.txt", good);
    std::vector<HistoryEntry> entries;
    ASSERT_EQ(ReadPictureHistory(dir.path.c_str(), &entries), 2);
    struct Damaged {
        const char* name;
        std::string text;
    };
    // A text is refused as a whole, even where complete entries come before the damage. Cutting
    // one byte takes only the last LF, and "0 0 0 10" is empty because right equals left.
    const Damaged cases[] = {
        {"foreign", "Velmora history 2\r\n*\r\n0 0 10 10\tC:\\a.bmp\r\n"},
        {"cut short", good.substr(0, good.size() - 1)},
        {"a damaged line", "Velmora history 1\r\n*\r\n0 0 x 10\tC:\\a.bmp\r\n"},
        {"an empty rectangle", "Velmora history 1\r\n*\r\n0 0 0 10\tC:\\a.bmp\r\n"},
        {"an empty entry", "Velmora history 1\r\n*\r\n*\r\n0 0 10 10\tC:\\a.bmp\r\n"},
        {"a last entry without monitors", good + "*\r\n"},
        {"a monitor before any entry", "Velmora history 1\r\n0 0 10 10\tC:\\a.bmp\r\n"},
        {"a path too long", "Velmora history 1\r\n*\r\n0 0 10 10\tC:\\" + std::string(300, 'p') + "\r\n"},
        {"larger than 256 KiB", good + std::string(256 * 1024, '*')},
        {"empty", ""},
    };
    for (const Damaged& damaged : cases) {
        SCOPED_TRACE(damaged.name);
        WriteBytes(dir / "history.txt", damaged.text);
        // A leftover entry goes in first, so an empty vector afterwards shows that a failed read
        // clears the output.
        entries.assign(1, HistoryEntry(1, Shown(kPrimary, "stale")));
        EXPECT_EQ(ReadPictureHistory(dir.path.c_str(), &entries), 0);
        EXPECT_TRUE(entries.empty());
    }
    // A run after a damaged history starts a new one.
    ASSERT_EQ(RecordShownPictures(dir.path.c_str(), {Shown(kPrimary, "C:\\c.bmp")}), 1);
    // The last case left an empty file, so the new entry must be the only one.
    ASSERT_EQ(ReadPictureHistory(dir.path.c_str(), &entries), 1);
    EXPECT_STREQ(entries[0][0].picture, "C:\\c.bmp");
}
