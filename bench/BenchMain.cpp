// bench BUILD_DIR WORK_DIR FILES [REPEATS [rounds]]
//
// Times change runs on a synthetic tree of FILES pictures in WORK_DIR against
// two bare walks of the same tree, all in this one process, and prints the
// medians, file opens per file and memory figures. BUILD_DIR is the build
// tree, which holds the filter fixtures and stbimage.spi. The last
// line, "summary FILES" and the milliseconds per 1,000 files of each figure,
// is for the script that compares two tree sizes. With "rounds" only the
// bare walk and the change runs with the filter off are timed, without and
// with rounds.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "app/FolderFile.h"
#include "app/PictureMemory.h"
#include "app/SetAsidePictures.h"
#include "app/WallpaperList.h"
#include "bench/BaselineWalk.h"
#include "bench/HeapUsage.h"
#include "bench/OpenCounter.h"
#include "bench/PictureTree.h"
#include "bench/RoundStates.h"
#include "bench/SelfChild.h"
#include "bench/Stopwatch.h"
#include "library/FolderWalk.h"
#include "susie/ExtensionList.h"
#include "susie/SusiePluginManager.h"
#include "util/DirectoryWalk.h"
#include "util/ModuleDirectory.h"

namespace {

struct Figure {
    const char* name;
    std::function<void()> run;
    // Untimed, before every run: puts the state the run starts from in place.
    std::function<void()> prepare;
    bool roundsMode;  // timed with "rounds" too
    std::vector<double> milliseconds;
    long opens;
    long calls;
    std::set<std::string> treeOpened;  // files of the tree opened, but the one set
};

std::vector<std::string> ListNames(const std::string& dir)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((dir + "\\*.spi").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        names.push_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    return names;
}

// Fills `dir` with two filter fixtures that read no file of the tree and the
// real decoder, in that order of the plug-in walk, so that every PNG and JPEG
// file is offered to all three. The walk takes the platform's order of names,
// so the names are made first and the decoder goes under the last of them.
bool PreparePlugins(const std::string& buildDir, const std::string& dir)
{
    CreateDirectoryA(dir.c_str(), nullptr);
    for (const char* name : {"a.spi", "b.spi", "c.spi"}) {
        const std::string path = dir + "\\" + name;
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::printf("plug-ins: cannot create %s\n", path.c_str());
            return false;
        }
        CloseHandle(file);
    }
    const std::vector<std::string> order = ListNames(dir);
    const char* const built[] = {"tests\\plugins\\filter_png", "tests\\plugins\\filter_upper", "plugins\\stbimage"};
    if (order.size() != 3) {
        std::printf("plug-ins: %s holds other modules\n", dir.c_str());
        return false;
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const std::string from = buildDir + "\\" + built[i] + ".spi";
        if (!CopyFileA(from.c_str(), (dir + "\\" + order[i]).c_str(), FALSE)) {
            std::printf("plug-ins: cannot copy %s (error %lu)\n", from.c_str(), GetLastError());
            return false;
        }
    }
    CSusiePluginManager manager;
    EnumFiles(dir.c_str(), "spi", kTreeDepth, AddPlugin, &manager);
    char extList[kPathBufferSize] = {};
    MakeExtensionList(extList, &manager);
    std::printf("plug-ins in load order:");
    for (int i = 0; CSusiePlugin* plugin = manager.GetAt(i); ++i) {
        std::printf(" %s", plugin->path + dir.size() + 1);
    }
    std::printf(" (%s = %s), extension list \"%s\"\n", order.back().c_str(), built[2], extList);
    CSusiePlugin* last = manager.GetAt(2);
    return last != nullptr && manager.GetAt(3) == nullptr &&
           lstrcmpiA(last->path, (dir + "\\" + order.back()).c_str()) == 0;
}

// The first file at the top of `tree` that matches `pattern`, or "".
std::string FirstFile(const std::string& tree, const char* pattern)
{
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((tree + "\\" + pattern).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        return "";
    }
    FindClose(find);
    return tree + "\\" + entry.cFileName;
}

// Whether the real decoder, asked last, reads the tree's PNG and JPEG files
// and reports their size.
bool DecoderReadsTree(const std::string& pluginDir, const std::string& tree)
{
    CSusiePluginManager manager;
    EnumFiles(pluginDir.c_str(), "spi", kTreeDepth, AddPlugin, &manager);
    for (const char* pattern : {"*.png", "*.jpg"}) {
        const std::string path = FirstFile(tree, pattern);
        CSusiePlugin* plugin = manager.FindSupported(path.c_str());
        SusiePictureInfo info = {};
        if (plugin == nullptr || plugin != manager.GetAt(2) || plugin->getPictureInfo == nullptr ||
            plugin->getPictureInfo(path.c_str(), 0, 0, &info) != 0) {
            std::printf("plug-ins: the decoder does not read %s\n", path.c_str());
            return false;
        }
        ReleasePictureInfo(&info);
        std::printf("decoder: %s is %ld x %ld\n", path.c_str() + tree.size() + 1, info.width, info.height);
    }
    return true;
}

struct ListCost {
    int entries;
    SIZE_T pathBytes;
    HeapUsage before;
    HeapUsage after;
};

// The candidate list of a change run with the filter off, filled by the run's
// own walk and callback, and what it takes from the heaps.
ListCost MeasureCandidateList(const std::string& tree, const std::string& pluginDir)
{
    ListCost cost = {};
    CSusiePluginManager manager;
    EnumFiles(pluginDir.c_str(), "spi", kTreeDepth, AddPlugin, &manager);
    char extList[kPathBufferSize] = {};
    MakeExtensionList(extList, &manager);
    g_matchSize = 0;
    cost.before = MeasureHeaps();
    EnumFiles(tree.c_str(), extList, kTreeDepth, AddWallpaper, &manager);
    cost.after = MeasureHeaps();
    cost.entries = GetWallpaperCount();
    for (int i = 0; i < cost.entries; ++i) {
        cost.pathBytes += static_cast<SIZE_T>(lstrlenA(GetWallpaperAt(i))) + 1;
    }
    ClearWallpaperList();
    return cost;
}

// The bytes of the names of every picture the walk lists, relative to the
// tree, as the picture memory keeps them.
SIZE_T g_nameBytes = 0;
SIZE_T g_treeLength = 0;

int CountName(const char* dir, const char* fileName, CSusiePluginManager*)
{
    g_nameBytes += static_cast<SIZE_T>(lstrlenA(dir)) + 1 + lstrlenA(fileName) - g_treeLength;
    return 1;
}

struct MemoryCost {
    int entries;
    SIZE_T pathBytes;  // the candidates' paths and the memory's names
    HeapUsage before;
    HeapUsage after;
};

// The candidate list of a change run with the filter on and the picture
// memory of an earlier run, as they stand when the walk ends.
MemoryCost MeasureListAndMemory(const std::string& tree, const std::string& pluginDir, const char* dataDir)
{
    MemoryCost cost = {};
    CSusiePluginManager manager;
    EnumFiles(pluginDir.c_str(), "spi", kTreeDepth, AddPlugin, &manager);
    char extList[kPathBufferSize] = {};
    MakeExtensionList(extList, &manager);
    g_nameBytes = 0;
    g_treeLength = tree.size() + 1;
    EnumFiles(tree.c_str(), extList, kTreeDepth, CountName, &manager);
    g_matchSize = 1;
    cost.before = MeasureHeaps();
    OpenPictureMemory(dataDir, tree.c_str(), extList, &manager);
    EnumFiles(tree.c_str(), extList, kTreeDepth, AddWallpaper, &manager);
    cost.after = MeasureHeaps();
    ClosePictureMemory();
    cost.entries = GetWallpaperCount();
    cost.pathBytes = g_nameBytes;
    for (int i = 0; i < cost.entries; ++i) {
        cost.pathBytes += static_cast<SIZE_T>(lstrlenA(GetWallpaperAt(i))) + 1;
    }
    ClearWallpaperList();
    g_matchSize = 0;
    return cost;
}

// The files under `tree` among the names the counter kept, but `set`.
std::set<std::string> TreeFilesOpened(const std::string& tree, const std::string& set)
{
    std::set<std::string> opened;
    char lowerTree[kPathBufferSize];
    lstrcpynA(lowerTree, (tree + "\\").c_str(), sizeof lowerTree);
    CharLowerA(lowerTree);
    for (const std::wstring& name : OpenedNames()) {
        char ansi[2 * kPathBufferSize] = {};
        WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, ansi, sizeof ansi, nullptr, nullptr);
        std::string lower = ansi;
        CharLowerA(&lower[0]);
        const size_t at = lower.find(lowerTree);
        if (at != std::string::npos && lstrcmpiA(ansi + at, set.c_str()) != 0) {
            opened.insert(ansi + at);
        }
    }
    return opened;
}

// Sets the file's write time to `base` plus `step` seconds.
bool SetWriteTime(const std::string& path, const FILETIME& base, int step)
{
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ULARGE_INTEGER time = {{base.dwLowDateTime, base.dwHighDateTime}};
    time.QuadPart += static_cast<ULONGLONG>(step) * 10000000ull;
    const FILETIME changed = {time.LowPart, time.HighPart};
    const bool set = SetFileTime(file, nullptr, nullptr, &changed) != 0;
    CloseHandle(file);
    return set;
}

// Sets the folder's write time to now, as a change of its entries does.
bool TouchFolder(const std::string& path)
{
    HANDLE folder = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        return false;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const bool set = SetFileTime(folder, nullptr, nullptr, &now) != 0;
    CloseHandle(folder);
    return set;
}

// The IsSupported calls the two filter fixtures, which are asked first about
// every picture that is no bitmap, have had since they were loaded. While
// the calls are counted (not while runs are timed, since a module already
// loaded loads faster) the benchmark holds the plug-ins loaded, so that the
// counts outlive each run.
typedef int(WINAPI* CallCount)(void);
std::vector<CallCount> g_callCounts;
std::vector<HMODULE> g_held;

bool HoldPlugins(const std::string& pluginDir)
{
    for (const std::string& name : ListNames(pluginDir)) {
        HMODULE module = LoadLibraryA((pluginDir + "\\" + name).c_str());
        if (module == nullptr) {
            continue;
        }
        g_held.push_back(module);
        CallCount count = reinterpret_cast<CallCount>(GetProcAddress(module, "FixtureIsSupportedCalls"));
        if (count != nullptr) {
            g_callCounts.push_back(count);
        }
    }
    return g_callCounts.size() == 2;
}

void ReleasePlugins()
{
    for (HMODULE module : g_held) {
        FreeLibrary(module);
    }
    g_held.clear();
}

long FixtureCalls()
{
    long calls = 0;
    for (CallCount count : g_callCounts) {
        calls += count();
    }
    return calls;
}

// A data folder whose never.txt sets aside every tenth candidate of the walk,
// `count` in all, in the code page as the walk spells them (the tree has
// Japanese names): what each walked file costs when the user keeps such a
// list.
bool PrepareSetAsideFolder(const std::string& tree, const std::string& pluginDir, const std::string& dataDir,
                           int count)
{
    CreateDirectoryA(dataDir.c_str(), nullptr);
    CSusiePluginManager manager;
    EnumFiles(pluginDir.c_str(), "spi", kTreeDepth, AddPlugin, &manager);
    char extList[kPathBufferSize] = {};
    MakeExtensionList(extList, &manager);
    g_matchSize = 0;
    EnumFiles(tree.c_str(), extList, kTreeDepth, AddWallpaper, &manager);
    std::string text;
    int listed = 0;
    for (int i = 0; i < GetWallpaperCount() && listed < count; i += 10, ++listed) {
        text += GetWallpaperAt(i);
        text += "\r\n";
    }
    ClearWallpaperList();
    const std::string path = dataDir + "\\never.txt";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size();
    CloseHandle(file);
    // Every line must name a picture the list then holds.
    const bool read = ok && LoadSetAsidePictures(dataDir.c_str()) == count;
    ForgetSetAsidePictures();
    return read && listed == count;
}

OptionData Options(const std::string& tree, const std::string& pluginDir, int size)
{
    OptionData option = {};
    lstrcpynA(option.dir, tree.c_str(), sizeof option.dir);
    lstrcpynA(option.plugin, pluginDir.c_str(), sizeof option.plugin);
    option.size = size;
    option.save = 0;
    option.bitmapOnly = 0;
    return option;
}

// The size of the file at `path`; 0 when there is none.
LONGLONG FileBytes(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return static_cast<LONGLONG>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

double MiB(SIZE_T bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void PrintGoal(const char* what, double ratio, double goal)
{
    std::printf("  %-50s %5.2fx  goal <= %.2fx  %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

// "peak TREE DATA_DIR SIZE RESULT_FILE": one change run of its own over TREE
// with `size` SIZE and no plug-ins, which writes its milliseconds and the
// process's peak working set in MiB into RESULT_FILE.
int RunForPeak(char** argv)
{
    const OptionData option = Options(argv[2], "", std::atoi(argv[4]));
    const double start = Now();
    ChangeWallpaper(&option, argv[3]);
    const double milliseconds = Now() - start;
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    FILE* file = std::fopen(argv[5], "w");
    if (file == nullptr) {
        return 1;
    }
    std::fprintf(file, "%.1f %.1f\n", milliseconds, MiB(memory.PeakWorkingSetSize));
    std::fclose(file);
    return 0;
}

// Change runs each in a process of its own, with the filter off and with it
// on (bitmaps only, so that the first run, which measures them all, takes
// minutes rather than hours at a million), against the goals.
void PrintOwnProcessRuns(const std::string& tree, const char* dataDir, const std::string& work, double walkMs,
                         double warmGoal)
{
    const std::string result = work + "\\peak.txt";
    const std::string common = "peak \"" + tree + "\" \"" + dataDir + "\" ";
    double off[2] = {};
    double first[2] = {};
    double known[2] = {};
    char memoryPath[kPathBufferSize] = {};
    MakePictureMemoryPath(dataDir, tree.c_str(), memoryPath);
    DeleteFileA(memoryPath);
    if (!MedianOfChildren(common + "0 \"" + result + "\"", result, 3, off) ||
        !MedianOfChildren(common + "1 \"" + result + "\"", result, 1, first) ||
        !MedianOfChildren(common + "1 \"" + result + "\"", result, 3, known)) {
        std::printf("  runs in a process of their own: a run failed, nothing to report\n");
        return;
    }
    std::printf("\n  each in a process of its own, medians of 3 (the first filtered run once):\n"
                "  %-50s %10.1f ms, peak working set %6.1f MiB\n"
                "  %-50s %10.1f ms, peak working set %6.1f MiB\n"
                "  %-50s %10.1f ms, peak working set %6.1f MiB\n",
                "filter off, kept list known", off[0], off[1], "filter on, bitmaps only, memory to make", first[0],
                first[1], "filter on, bitmaps only, memory known", known[0], known[1]);
    PrintGoal("own process, filter off, against the bare walk", off[0] / walkMs, warmGoal);
    PrintGoal("own process, memory known, against the bare walk", known[0] / walkMs, warmGoal);
    std::printf("  %-50s %6.1f  goal <= 120 MiB  %s\n", "own process, peak working set of a filtered run",
                std::max(first[1], known[1]), std::max(first[1], known[1]) <= 120.0 ? "met" : "MISSED");
    const LONGLONG memoryBytes = FileBytes(memoryPath);
    std::printf("  memory file: %lld bytes\n", static_cast<long long>(memoryBytes));
}

int main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], "peak") == 0) {
        return RunForPeak(argv);
    }
    if (argc < 4 || argc > 6 || (argc == 6 && std::strcmp(argv[5], "rounds") != 0)) {
        std::fprintf(stderr, "usage: bench BUILD_DIR WORK_DIR FILES [REPEATS [rounds]]\n");
        return 2;
    }
    const std::string buildDir = argv[1];
    const std::string work = argv[2];
    const int files = std::atoi(argv[3]);
    const int repeats = argc >= 5 ? std::atoi(argv[4]) : 7;
    const bool roundsOnly = argc == 6;
    if (files <= 0 || repeats < 5) {
        std::fprintf(stderr, "bench: FILES must be positive and REPEATS at least 5\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);

    CreateDirectoryA(work.c_str(), nullptr);
    const std::string tree = work + "\\tree-" + std::to_string(files);
    const std::string pluginDir = work + "\\plugins";
    char moduleDir[kPathBufferSize] = {};
    if (!PreparePictureTree(tree.c_str(), files) || !PreparePlugins(buildDir, pluginDir) ||
        !DecoderReadsTree(pluginDir, tree) || !GetModuleDirectory(moduleDir)) {
        std::printf("bench: not ready, nothing measured\n");
        return 1;
    }
    const int listed = WalkTree(tree.c_str(), kTreeDepth);
    if (listed != files) {
        std::printf("bench: the tree holds %d files, not %d\n", listed, files);
        return 1;
    }

    // First, while the list has never grown, so that its own storage counts.
    const ListCost list = MeasureCandidateList(tree, pluginDir);

    const OptionData filterOff = Options(tree, pluginDir, 0);
    const OptionData bitmapsOnly = Options(tree, "", 1);
    const OptionData threePlugins = Options(tree, pluginDir, 1);
    OptionData rounds = filterOff;
    rounds.noRepeat = 1;
    RoundStates states = {};
    const int setAside = files / 50;
    const std::string asideDir = work + "\\setaside-" + std::to_string(files);
    if (!PrepareRoundStates(&rounds, moduleDir, &states) ||
        !PrepareSetAsideFolder(tree, pluginDir, asideDir, setAside)) {
        std::printf("bench: not ready, nothing measured\n");
        return 1;
    }
    const auto none = [] {};
    bool statesWritten = true;
    const auto early = [&] { statesWritten = WriteRoundState(states, states.early) && statesWritten; };
    char memoryPath[kPathBufferSize] = {};
    MakePictureMemoryPath(moduleDir, tree.c_str(), memoryPath);
    const auto noMemory = [&] {
        early();
        DeleteFileA(memoryPath);
    };
    char keptListPath[kPathBufferSize] = {};
    MakeFolderFilePath(moduleDir, tree.c_str(), "folders-", ".dat", keptListPath);
    const auto noKeptList = [&] {
        early();
        DeleteFileA(keptListPath);
    };
    // One picture changes before the run that meets a changed tree, and is
    // put back before the late run, whose round lists it as it was. Both
    // times it is saved as an editor saves, through a new file moved over
    // the old one, so that its folder's time moves too.
    const std::string changed = FirstFile(tree, "*.png");
    const std::string changedFolder = changed.substr(0, changed.rfind('\\'));
    WIN32_FILE_ATTRIBUTE_DATA changedData = {};
    GetFileAttributesExA(changed.c_str(), GetFileExInfoStandard, &changedData);
    bool timesSet = true;
    const auto oneChanged = [&] {
        early();
        timesSet = SetWriteTime(changed, changedData.ftLastWriteTime, 2) && TouchFolder(changedFolder) && timesSet;
    };
    // A file comes into one folder, and goes again before the next such run.
    const std::string added = changedFolder + "\\added-by-bench.bmp";
    bool addedMade = true;
    const auto oneAdded = [&] {
        early();
        if (GetFileAttributesA(added.c_str()) == INVALID_FILE_ATTRIBUTES) {
            HANDLE file = CreateFileA(added.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            addedMade = file != INVALID_HANDLE_VALUE && addedMade;
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
            }
        } else {
            addedMade = DeleteFileA(added.c_str()) && addedMade;
        }
    };
    const auto withoutKeptLists = [&](const OptionData& option) {
        g_keptListsOff = true;
        ChangeWallpaper(&option, moduleDir);
        g_keptListsOff = false;
    };
    const auto late = [&] {
        timesSet = SetWriteTime(changed, changedData.ftLastWriteTime, 0) && TouchFolder(changedFolder) && timesSet;
        statesWritten = WriteRoundState(states, states.late) && statesWritten;
    };
    // Today's runs, which learn every picture again, for comparison.
    const auto withoutMemory = [](const OptionData& option, const char* dataDir) {
        g_pictureMemoryOff = true;
        ChangeWallpaper(&option, dataDir);
        g_pictureMemoryOff = false;
    };
    // The tree's round file lies beside the benchmark. Every change run reads
    // and writes it, with rounds or without: each starts from a round with
    // nothing shown, but the late one, which starts with every candidate
    // shown but one bitmap. So does the runs' picture memory, which the
    // first run with the filter on starts without and the next ones meet.
    std::vector<Figure> figures = {
        {"bare walk", [&] { WalkTree(tree.c_str(), kTreeDepth); }, none, true, {}, 0, 0, {}},
        {"walk + open and 2 KiB read", [&] { WalkTreeReading(tree.c_str(), kTreeDepth); }, none, false, {}, 0, 0, {}},
        {"change run, filter off, 3 plug-ins", [&] { ChangeWallpaper(&filterOff, moduleDir); }, early, true, {}, 0, 0, {}},
        {"filter off, no kept lists at all", [&] { withoutKeptLists(filterOff); }, early, true, {}, 0, 0, {}},
        {"filter off, kept list to make", [&] { ChangeWallpaper(&filterOff, moduleDir); }, noKeptList, true, {}, 0,
         0, {}},
        {"filter off, 1 file added or removed", [&] { ChangeWallpaper(&filterOff, moduleDir); }, oneAdded, true, {},
         0, 0, {}},
        {"filter on, no plug-ins, no memory", [&] { withoutMemory(bitmapsOnly, moduleDir); }, early, false, {}, 0, 0, {}},
        {"filter on, 3 plug-ins, no memory", [&] { withoutMemory(threePlugins, moduleDir); }, early, false, {}, 0, 0, {}},
        {"change run, filter off, rounds early", [&] { ChangeWallpaper(&rounds, moduleDir); }, early, true, {}, 0, 0, {}},
        {"change run, filter off, rounds late", [&] { ChangeWallpaper(&rounds, moduleDir); }, late, true, {}, 0, 0, {}},
        {"filter on, 3 plug-ins, memory to make", [&] { ChangeWallpaper(&threePlugins, moduleDir); }, noMemory, false,
         {}, 0, 0, {}},
        {"filter on, 3 plug-ins, memory known", [&] { ChangeWallpaper(&threePlugins, moduleDir); }, early, false, {},
         0, 0, {}},
        {"filter on, 3 plug-ins, 1 file changed", [&] { ChangeWallpaper(&threePlugins, moduleDir); }, oneChanged,
         false, {}, 0, 0, {}},
        {"change run, filter off, 2 % set aside", [&] { ChangeWallpaper(&filterOff, asideDir.c_str()); }, none, true,
         {}, 0, 0, {}},
    };
    enum { kWalk, kRead, kOff, kNoLists, kFirstList, kAdded, kBitmaps, kThree, kEarly, kLate, kFirst, kKnown, kChanged, kAside };
    const auto timed = [&](const Figure& figure) { return !roundsOnly || figure.roundsMode; };

    // One untimed round warms the file system's caches and loads the
    // program's own code. Each round runs every figure once, so that a
    // change in the machine's load falls on all of them alike.
    bool lateSetLeftOut = true;
    for (int round = -1; round < repeats; ++round) {
        for (Figure& figure : figures) {
            if (!timed(figure)) {
                continue;
            }
            figure.prepare();
            const double start = Now();
            figure.run();
            const double end = Now();
            if (round >= 0) {
                figure.milliseconds.push_back(end - start);
            }
            if (&figure == &figures[kLate]) {
                lateSetLeftOut = LateRunSetLeftOut(states) && lateSetLeftOut;
            }
        }
    }
    if (!timesSet || !addedMade) {
        std::printf("bench: the write time of %s could not be changed, nothing to report\n", changed.c_str());
        return 1;
    }
    if (!statesWritten || !lateSetLeftOut) {
        std::printf("bench: the late round was not what the runs met (round file %s), nothing to report\n",
                    states.path.c_str());
        return 1;
    }
    bool counted = HoldPlugins(pluginDir);
    for (Figure& figure : figures) {
        if (!timed(figure)) {
            continue;
        }
        figure.prepare();
        // Names only where they are looked at: they would swell the peak.
        const bool keepNames = &figure == &figures[kKnown] || &figure == &figures[kChanged];
        if (!StartCountingOpens(keepNames)) {
            counted = false;
            break;
        }
        const long callsBefore = FixtureCalls();
        figure.run();
        figure.opens = StopCountingOpens();
        figure.calls = FixtureCalls() - callsBefore;
        if (keepNames) {
            figure.treeOpened = TreeFilesOpened(tree, RoundLastPicture(states));
        }
    }
    ReleasePlugins();
    // The tree is left as it was made, for the next time.
    DeleteFileA(added.c_str());
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);

    const double thousands = files / 1000.0;
    std::printf("\n%d files, %d runs of each figure after one warm-up round, medians; the change runs set\n"
                "the wallpaper at their end with save=0 (the registry is not written); late in the round\n"
                "the round file lists %d of the %d candidates\n\n",
                files, repeats, states.shown, states.shown + 1);
    std::printf("  %-38s %10s %17s %14s %7s %11s %11s\n", "", "ms", "(min - max)", "ms/1000 files", "/walk",
                "opens/file", "calls/file");
    std::vector<double> perThousand;
    const double walkMedian = Median(figures[kWalk].milliseconds);
    for (const Figure& figure : figures) {
        if (!timed(figure)) {
            perThousand.push_back(0);
            continue;
        }
        const double median = Median(figure.milliseconds);
        const auto range = std::minmax_element(figure.milliseconds.begin(), figure.milliseconds.end());
        perThousand.push_back(median / thousands);
        std::printf("  %-38s %10.1f  (%6.1f - %6.1f) %14.2f %6.2fx", figure.name, median, *range.first,
                    *range.second, median / thousands, median / walkMedian);
        if (counted) {
            std::printf(" %11.2f %11.2f\n", static_cast<double>(figure.opens) / files,
                        static_cast<double>(figure.calls) / files);
        } else {
            std::printf(" %11s %11s\n", "n/a", "n/a");
        }
    }
    std::printf("\n  opens are counted by the NtCreateFile import of kernelbase, which every\n"
                "  CreateFileA/W of the program, the plug-ins and the C run-time goes through;\n"
                "  calls are the IsSupported calls of the two plug-ins asked first about every\n"
                "  picture that is no bitmap (the decoder is asked only after them)\n\n");
    const bool million = files >= 1000000;
    const double warmGoal = million ? 0.10 : 0.25;
    PrintGoal("filter off against the bare walk", perThousand[kOff] / perThousand[kWalk], warmGoal);
    PrintGoal("filter off, no kept lists, against the bare walk", perThousand[kNoLists] / perThousand[kWalk], 1.3);
    PrintGoal("kept list to make against no kept lists", perThousand[kFirstList] / perThousand[kNoLists], 1.05);
    PrintGoal("1 file added against the bare walk", perThousand[kAdded] / perThousand[kWalk], 0.30);
    PrintGoal("filter off, rounds early, against the bare walk", perThousand[kEarly] / perThousand[kWalk], 1.3);
    PrintGoal("filter off, rounds late, against the bare walk", perThousand[kLate] / perThousand[kWalk], 1.3);
    std::printf("  %-50s %5.2fx  (%d pictures in never.txt)\n", "2 % set aside against filter off",
                perThousand[kAside] / perThousand[kOff], setAside);
    std::printf("  round file late in the round: %lld bytes, %.1f bytes a picture shown\n",
                static_cast<long long>(states.late.size()), static_cast<double>(states.late.size()) / states.shown);
    const LONGLONG keptListBytes = FileBytes(keptListPath);
    std::printf("  kept list: %lld bytes, %.1f bytes a picture\n", static_cast<long long>(keptListBytes),
                static_cast<double>(keptListBytes) / files);
    if (roundsOnly) {
        std::printf("  peak working set of the process: %.1f MiB\n", MiB(memory.PeakWorkingSetSize));
        PrintOwnProcessRuns(tree, moduleDir, work, Median(figures[kWalk].milliseconds), warmGoal);
        return 0;
    }
    PrintGoal("filter on, no plug-ins, against walk + read", perThousand[kBitmaps] / perThousand[kRead], 1.3);
    PrintGoal("filter on, 3 plug-ins, against walk + read", perThousand[kThree] / perThousand[kRead], 2.0);
    PrintGoal("filter on, memory known, against the bare walk", perThousand[kKnown] / perThousand[kWalk], warmGoal);
    PrintGoal("filter on, memory to make, against no memory", perThousand[kFirst] / perThousand[kThree], 1.05);
    if (counted) {
        const auto printCount = [](const char* what, double value, const char* goal, bool met) {
            std::printf("  %-50s %6.2f  goal %-7s %s\n", what, value, goal, met ? "met" : "MISSED");
        };
        printCount("memory known: opens per unchanged file", static_cast<double>(figures[kKnown].opens) / files,
                   "0.00", figures[kKnown].opens * 200 < files);
        printCount("memory known: plug-in calls per unchanged file",
                   static_cast<double>(figures[kKnown].calls) / files, "0.00", figures[kKnown].calls * 200 < files);
        // Beside the picture it sets, a run opens only what it learns anew.
        const std::set<std::string>& learnt = figures[kChanged].treeOpened;
        std::printf("  1 file changed: %ld opens in the run (nothing changed: %ld), %ld plug-in calls (%ld);\n"
                    "  files of the tree opened but the one set: %d, the changed one %s  %s\n",
                    figures[kChanged].opens, figures[kKnown].opens, figures[kChanged].calls, figures[kKnown].calls,
                    static_cast<int>(learnt.size()), learnt.count(changed) != 0 ? "among them" : "not among them",
                    figures[kKnown].treeOpened.empty() && learnt.size() == 1 && learnt.count(changed) != 0 ? "met"
                                                                                                           : "MISSED");
    }
    const SIZE_T listBytes = list.after.busyBytes - list.before.busyBytes;
    std::printf("\n  candidate list (filter off): %d entries, %lu bytes of paths, %lu bytes taken from the\n"
                "  heaps (blocks in use, with their overhead; %lu bytes more committed)\n",
                list.entries, static_cast<unsigned long>(list.pathBytes), static_cast<unsigned long>(listBytes),
                static_cast<unsigned long>(list.after.committedBytes - list.before.committedBytes));
    PrintGoal("candidate list against its paths", static_cast<double>(listBytes) / list.pathBytes, 2.0);
    const MemoryCost both = MeasureListAndMemory(tree, pluginDir, moduleDir);
    const SIZE_T bothBytes = both.after.busyBytes - both.before.busyBytes;
    std::printf("\n  filter on, memory known, when the walk ends: %d candidates; their paths and the memory's\n"
                "  names %lu bytes, list and memory %lu bytes taken from the heaps\n",
                both.entries, static_cast<unsigned long>(both.pathBytes), static_cast<unsigned long>(bothBytes));
    PrintGoal("candidate list and memory against their paths", static_cast<double>(bothBytes) / both.pathBytes, 2.0);
    // A picture of the tree: what the walk lists with the filter off, as the
    // memory remembers it.
    std::printf("  %-50s %6.1f  goal <= 64 bytes  %s\n", "list and memory, bytes a picture beyond those",
                static_cast<double>(bothBytes - both.pathBytes) / list.entries,
                bothBytes - both.pathBytes <= 64.0 * list.entries ? "met" : "MISSED");
    std::printf("\n  peak memory of the process: working set %.1f MiB, pagefile use %.1f MiB\n",
                MiB(memory.PeakWorkingSetSize), MiB(memory.PeakPagefileUsage));
    const LONGLONG memoryBytes = FileBytes(memoryPath);
    if (memoryBytes > 0) {
        std::printf("  memory file: %lld bytes, %.1f bytes a picture\n", static_cast<long long>(memoryBytes),
                    static_cast<double>(memoryBytes) / list.entries);
    }

    std::printf("\nsummary %d", files);
    for (double value : perThousand) {
        std::printf(" %.4f", value);
    }
    std::printf("\n");
    return 0;
}
