// Folders for some monitors and others for the rest, on the rig's layouts,
// and the settings dialog on a 1024 x 768 screen at 100% and 150%.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/desktop/MonitorRig.h"
#include "tests/support/ChildProcess.h"
#include "tests/tools/WindowWait.h"

namespace {

// Pictures in folders beside the rig tree's own, each folder's set.
struct Folders {
    MonitorTree tree;
    std::vector<std::set<std::string>> pictures;

    // Adds folder `name` with `count` small bitmaps as the next folder of
    // `option`, serving `monitors`.
    void Add(OptionData* option, const std::string& name, int count, const char* monitors)
    {
        const std::string folder = tree.dir / name;
        MakeDir(folder);
        std::set<std::string> paths;
        for (int i = 0; i < count; ++i) {
            const std::string path = folder + "\\p" + std::to_string(i) + ".bmp";
            WriteMarkedBitmap(path, 64, 48, RGB(40 * i % 256, 90, 200));
            paths.insert(path);
        }
        const int slot = static_cast<int>(pictures.size());
        lstrcpynA(FolderOf(option, slot), folder.c_str(), kPathBufferSize);
        option->levels[slot] = 5;
        lstrcpynA(option->monitors[slot], monitors, kMonitorListSize);
        pictures.push_back(paths);
    }

    // Which of the folders the picture shown on `place` comes from; -1: none.
    int FolderShownOn(const RECT& place) const
    {
        const std::string shown = tree.ShownOn(place);
        for (size_t i = 0; i < pictures.size(); ++i) {
            if (pictures[i].count(shown) != 0) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

OptionData NoFolders(const MonitorTree& tree)
{
    OptionData option = tree.Options(0);
    option.dir[0] = '\0';
    option.skipHidden = 1;
    return option;
}

// Runs `runs` changes and checks after each which folders each place drew from.
void ExpectFoldersOn(Folders* folders, const OptionData& option, const std::vector<RECT>& places,
                     const std::vector<std::set<int>>& allowed, int runs)
{
    std::vector<std::set<int>> seen(places.size());
    for (int run = 0; run < runs; ++run) {
        ASSERT_TRUE(folders->tree.Run(option).empty()) << "run " << run;
        for (size_t i = 0; i < places.size(); ++i) {
            const int folder = folders->FolderShownOn(places[i]);
            EXPECT_EQ(allowed[i].count(folder), 1u) << "monitor " << i + 1 << " run " << run << ": folder " << folder;
            seen[i].insert(folder);
        }
    }
    // Every monitor got a picture of its folders.
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_FALSE(seen[i].empty()) << "monitor " << i + 1;
    }
}

}  // namespace

// Layout "three": the portrait monitor (2) has a folder of its own, the
// others share the rest.
TEST(ThreeMonitors, AFolderForOneMonitorAndAnotherForTheRest)
{
    ExpectLayout({kPrimary, kPortrait, kAbove});
    Folders folders;
    OptionData option = NoFolders(folders.tree);
    folders.Add(&option, "wide", 6, "");
    folders.Add(&option, "portrait", 3, "2");
    ExpectFoldersOn(&folders, option, {kPrimary, kPortrait, kAbove}, {{0}, {1}, {0}}, 4);
    // With one picture for the whole desktop, monitor 1's folders serve it.
    option.eachMonitor = 0;
    for (int run = 0; run < 3; ++run) {
        ASSERT_TRUE(folders.tree.Run(option).empty());
        EXPECT_EQ(folders.pictures[0].count(CurrentWallpaper()), 1u) << CurrentWallpaper();
    }
}

// Layout "mirrored": two places. A folder for monitor 2 and one for the
// rest; then a folder whose monitor 3 is gone serves both, also the one
// another folder names.
TEST(MirroredMonitors, TwoMonitorsAndAFolderWhoseMonitorIsGone)
{
    const RECT wide = {0, 0, 1280, 624};
    const RECT right = {1280, 0, 2080, 600};
    ExpectLayout({wide, right});
    Folders folders;
    OptionData option = NoFolders(folders.tree);
    folders.Add(&option, "rest", 4, "");
    folders.Add(&option, "second", 4, "2");
    ExpectFoldersOn(&folders, option, {wide, right}, {{0}, {1}}, 3);

    Folders gone;
    OptionData afterRemoval = NoFolders(gone.tree);
    gone.Add(&afterRemoval, "third-monitor", 6, "3");
    gone.Add(&afterRemoval, "second", 6, "2");
    ExpectFoldersOn(&gone, afterRemoval, {wide, right}, {{0}, {0, 1}}, 4);
}

// Layout "swapped": the three monitors of "three" with the portrait one
// primary. The numbers follow the layout, the primary first, so the
// folder of monitor 1 now goes to the portrait monitor.
TEST(SwappedPrimary, MonitorOneIsThePrimaryWhicheverItIs)
{
    const RECT portrait = {0, 0, 768, 1024};
    const RECT wide = {768, 400, 2048, 1024};
    const RECT above = {768, 0, 1792, 400};
    ExpectLayout({portrait, wide, above});
    Folders folders;
    OptionData option = NoFolders(folders.tree);
    folders.Add(&option, "first", 3, "1");
    folders.Add(&option, "others", 6, "2,3");
    ExpectFoldersOn(&folders, option, {portrait, wide, above}, {{0}, {1}, {1}}, 3);
}

// The whole dialog on a 1024 x 768 screen, at the rig's DPI (96 or 144).
TEST(DialogSize, TheSettingsDialogFitsA1024x768Screen)
{
    ExpectLayout({RECT{0, 0, 1024, 768}});
    MonitorTree tree;
    const std::string program = tree.data + "\\Velmora.exe";
    ASSERT_TRUE(CopyFileA((TestProgramDir() + "\\..\\..\\Velmora.exe").c_str(), program.c_str(), FALSE));
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + program + "\" /settings";
    ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, tree.data.c_str(), &startup,
                               &process));
    HWND dialog = WaitForShownWindow("Velmora - Ver1.01", 30000);
    RECT frame = {};
    const bool measured = dialog != nullptr && GetWindowRect(dialog, &frame);
    if (dialog != nullptr) {
        PostMessageA(dialog, WM_CLOSE, 0, 0);
    }
    const DWORD ended = WaitForSingleObject(process.hProcess, 30000);
    if (ended != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_TRUE(measured) << "the dialog was not shown";
    EXPECT_EQ(ended, WAIT_OBJECT_0);
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    std::printf("dialog at %d dpi: %ld x %ld\n", dpi, frame.right - frame.left, frame.bottom - frame.top);
    EXPECT_LE(frame.right - frame.left, 1024) << dpi << " dpi";
    EXPECT_LE(frame.bottom - frame.top, 768) << dpi << " dpi";
    EXPECT_TRUE(frame.left >= 0 && frame.top >= 0 && frame.right <= 1024 && frame.bottom <= 768)
        << frame.left << "," << frame.top << " - " << frame.right << "," << frame.bottom;
}
