#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "app/PictureMemory.h"
#include "app/RoundFile.h"
#include "tests/app/Pictures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxWatcher.h"
#include "tests/support/MessageTexts.h"
#include "tests/support/TestFiles.h"

namespace {

const char kBefore[] = "C:\\before.bmp";

// A whole 8 x 6 bitmap, pixels included, as the desktop paints it.
std::string SmallBitmap()
{
    return BitmapHeaders(8, 6, 54, 8 * 3 * 6);
}

struct Folder {
    std::string path;
    int levels;
};

OptionData Options(const std::vector<Folder>& folders)
{
    OptionData option = {};
    for (size_t slot = 0; slot < folders.size(); ++slot) {
        lstrcpynA(FolderOf(&option, static_cast<int>(slot)), folders[slot].path.c_str(), kPathBufferSize);
        option.levels[slot] = folders[slot].levels;
    }
    option.save = 0;
    option.noRepeat = 1;
    option.skipHidden = 1;
    return option;
}

std::vector<SeenMessageBox> RunOnce(const OptionData& option, const std::string& dataDir)
{
    MessageBoxWatcher watcher;
    EXPECT_EQ(ChangeWallpaper(&option, dataDir.c_str()), 0);
    return watcher.Seen();
}

std::string RoundPath(const std::string& dataDir, const std::string& folder)
{
    char path[MAX_PATH + 1] = {};
    EXPECT_EQ(MakeRoundPath(dataDir.c_str(), folder.c_str(), path), 1);
    return path;
}

class SeveralFolders : public ::testing::Test {
protected:
    WallpaperKeeper keeper_{CurrentWallpaper()};
    TempDir dir_{"folders"};
    std::string data_ = dir_ / "data";

    void SetUp() override
    {
        MakeDir(data_);
        ShowWallpaper(kBefore);
    }

    std::string Picture(const std::string& relative)
    {
        const std::string path = dir_ / relative;
        WriteBytes(path, SmallBitmap());
        return path;
    }
};

}  // namespace

TEST_F(SeveralFolders, FoldersWithAndWithoutSubFoldersMakeOneRoundWithoutRepeats)
{
    for (const char* folder : {"a", "a\\sub", "b", "b\\deep", "b\\deep\\deeper"}) {
        MakeDir(dir_ / folder);
    }
    const std::set<std::string> pictures = {Picture("a\\a1.bmp"), Picture("a\\a2.bmp"), Picture("b\\b1.bmp"),
                                            Picture("b\\deep\\deeper\\b2.bmp"), Picture("a\\sub\\a3.bmp")};
    // dir: a alone; dir2 empty (a gap); dir3: b and below; dir4: a again,
    // typed otherwise, with its sub-folders: one folder, walked once as
    // deep as the deeper of the two.
    std::string again = dir_ / "A\\";
    OptionData option = Options({{dir_ / "a", 1}, {"", 5}, {dir_ / "b", 5}, {again, 5}});
    for (int round = 0; round < 2; ++round) {
        std::set<std::string> shown;
        for (size_t run = 0; run < pictures.size(); ++run) {
            EXPECT_TRUE(RunOnce(option, data_).empty());
            const std::string now = CurrentWallpaper();
            EXPECT_EQ(pictures.count(now), 1u) << now;
            EXPECT_TRUE(shown.insert(now).second) << "shown twice in round " << round << ": " << now;
        }
    }
    // One round file for each folder, the one typed twice included once.
    EXPECT_TRUE(FileExists(RoundPath(data_, dir_ / "a")));
    EXPECT_TRUE(FileExists(RoundPath(data_, dir_ / "b")));
    int roundFiles = 0;
    for (const std::string& name : ListDirectory(data_)) {
        roundFiles += name.compare(0, 6, "round-") == 0 ? 1 : 0;
    }
    EXPECT_EQ(roundFiles, 2);
}

// An unplugged drive: the other folders go on without a word, and the
// folder's own round and memory wait for it unchanged.
TEST_F(SeveralFolders, AFolderThatIsNotThereCostsOnlyItsPicturesAndKeepsItsRound)
{
    MakeDir(dir_ / "a");
    MakeDir(dir_ / "b");
    std::set<std::string> inA;
    std::set<std::string> inB;
    // More in a than the runs without b take, so its round goes on.
    for (int i = 0; i < 6; ++i) {
        inA.insert(Picture("a\\a" + std::to_string(i) + ".bmp"));
    }
    for (int i = 0; i < 3; ++i) {
        inB.insert(Picture("b\\b" + std::to_string(i) + ".bmp"));
    }
    const OptionData option = Options({{dir_ / "a", 5}, {dir_ / "b", 5}});
    std::set<std::string> shown;
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(RunOnce(option, data_).empty());
        shown.insert(CurrentWallpaper());
    }
    // Unplugged: b's files stay as they were.
    ASSERT_TRUE(MoveFileA((dir_ / "b").c_str(), (dir_ / "b-away").c_str()));
    const std::string roundB = RoundPath(data_, dir_ / "b");
    char memoryPath[MAX_PATH + 1] = {};
    ASSERT_EQ(MakePictureMemoryPath(data_.c_str(), (dir_ / "b").c_str(), memoryPath), 1);
    WriteBytes(memoryPath, "kept as it is");
    const std::string roundBefore = ReadBytes(roundB);
    OptionData filtered = option;
    filtered.orientation = 1;
    for (const OptionData& run : {option, filtered}) {
        ShowWallpaper(kBefore);
        EXPECT_TRUE(RunOnce(run, data_).empty());
        EXPECT_EQ(inA.count(CurrentWallpaper()), 1u) << CurrentWallpaper();
        EXPECT_TRUE(shown.insert(CurrentWallpaper()).second) << CurrentWallpaper();
    }
    EXPECT_EQ(ReadBytes(roundB), roundBefore);
    EXPECT_EQ(ReadBytes(memoryPath), "kept as it is");
    DeleteFileA(memoryPath);

    // Back again: the round goes on over both, no picture twice in it.
    ASSERT_TRUE(MoveFileA((dir_ / "b-away").c_str(), (dir_ / "b").c_str()));
    while (shown.size() < inA.size() + inB.size()) {
        ASSERT_TRUE(RunOnce(option, data_).empty());
        EXPECT_TRUE(shown.insert(CurrentWallpaper()).second) << CurrentWallpaper();
    }
}

TEST_F(SeveralFolders, NoFolderThereSpeaksOnlyInARunTheUserAskedFor)
{
    const struct Case {
        const char* what;
        OptionData option;
        const char* text;
    } cases[] = {
        {"two folders gone", Options({{dir_ / "gone", 5}, {"Q:\\offline", 5}}), kNotDirectory},
        {"dir empty, the others gone", Options({{"", 5}, {dir_ / "gone", 5}, {"", 5}, {"Q:\\x", 5}}), kNotDirectory},
        {"no folder at all", Options({{"", 5}, {"", 5}}), kNoDirectory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SeenMessageBox> seen = RunOnce(c.option, data_);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].text, c.text);
        EXPECT_EQ(CurrentWallpaper(), kBefore);
    }
}

// The companion's own runs (its timer, an event) are the program started
// with /change /quiet: with every folder gone it ends without a box and
// changes nothing; with one gone it takes the other's pictures.
TEST_F(SeveralFolders, ARunOnItsOwnWaitsWithoutAWordAndOneFolderGoneCostsOnlyThat)
{
    const std::string program = dir_ / "Velmora.exe";
    ASSERT_TRUE(CopyFileA((TestProgramDir() + "\\..\\..\\Velmora.exe").c_str(), program.c_str(), FALSE));
    MakeDir(dir_ / "here");
    const std::string here = Picture("here\\one.bmp");
    const struct Case {
        const char* what;
        std::string folders;
        std::string expected;
    } cases[] = {
        {"all gone", "dir=" + (dir_ / "gone") + "\r\ndir3=Q:\\offline\r\n", kBefore},
        {"one gone", "dir=" + (dir_ / "gone") + "\r\ndir2=" + (dir_ / "here") + "\r\n", here},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWallpaper(kBefore);
        WriteBytes(dir_ / "option.ini", "[OPTION]\r\n" + c.folders + "save=0\r\n");
        // A box would keep the run from ending.
        const ChildResult run = RunChild("\"" + program + "\" /change /quiet");
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.exitCode, 0u);
        // This process keeps the setting it read first: a fresh one is asked.
        const ChildResult now = RunChild("\"" + TestProgramDir() + "\\..\\program\\wallpaper_now.exe\"");
        EXPECT_EQ(now.out, c.expected);
    }
}

// A folder of one picture beside one of thirty, each as likely: each run
// draws the small folder with a chance of 1/2 while its picture is left, so
// twenty runs miss it with a chance of 2^-20, below 10^-6; in the round it
// comes once.
TEST_F(SeveralFolders, WeightedFoldersEachAsLikelyOverRealRuns)
{
    MakeDir(dir_ / "favourite");
    MakeDir(dir_ / "archive");
    const std::string favourite = Picture("favourite\\one.bmp");
    for (int i = 0; i < 30; ++i) {
        Picture("archive\\p" + std::to_string(i) + ".bmp");
    }
    OptionData option = Options({{dir_ / "archive", 5}, {dir_ / "favourite", 5}});
    option.folderWeight = 1;
    int favouriteShown = 0;
    for (int run = 0; run < 20; ++run) {
        ASSERT_TRUE(RunOnce(option, data_).empty());
        favouriteShown += CurrentWallpaper() == favourite ? 1 : 0;
    }
    EXPECT_EQ(favouriteShown, 1);
}
