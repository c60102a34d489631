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
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "app/SetAsidePictures.h"
#include "app/WallpaperList.h"
#include "bench/BaselineWalk.h"
#include "bench/HeapUsage.h"
#include "bench/OpenCounter.h"
#include "bench/PictureTree.h"
#include "bench/RoundStates.h"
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
};

double Now()
{
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&frequency);
    }
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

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

double MiB(SIZE_T bytes)
{
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

void PrintGoal(const char* what, double ratio, double goal)
{
    std::printf("  %-50s %5.2fx  goal <= %.1fx  %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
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
    const auto late = [&] { statesWritten = WriteRoundState(states, states.late) && statesWritten; };
    // The tree's round file lies beside the benchmark. Every change run reads
    // and writes it, with rounds or without: each starts from a round with
    // nothing shown, but the last one, which starts with every candidate
    // shown but one bitmap.
    std::vector<Figure> figures = {
        {"bare walk", [&] { WalkTree(tree.c_str(), kTreeDepth); }, none, true, {}, 0},
        {"walk + open and 2 KiB read", [&] { WalkTreeReading(tree.c_str(), kTreeDepth); }, none, false, {}, 0},
        {"change run, filter off, 3 plug-ins", [&] { ChangeWallpaper(&filterOff, moduleDir); }, early, true, {}, 0},
        {"change run, filter on, no plug-ins", [&] { ChangeWallpaper(&bitmapsOnly, moduleDir); }, early, false, {}, 0},
        {"change run, filter on, 3 plug-ins", [&] { ChangeWallpaper(&threePlugins, moduleDir); }, early, false, {}, 0},
        {"change run, filter off, rounds early", [&] { ChangeWallpaper(&rounds, moduleDir); }, early, true, {}, 0},
        {"change run, filter off, rounds late", [&] { ChangeWallpaper(&rounds, moduleDir); }, late, true, {}, 0},
        {"change run, filter off, 2 % set aside", [&] { ChangeWallpaper(&filterOff, asideDir.c_str()); }, none, true,
         {}, 0},
    };
    enum { kWalk, kRead, kOff, kBitmaps, kThree, kEarly, kLate, kAside };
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
    if (!statesWritten || !lateSetLeftOut) {
        std::printf("bench: the late round was not what the runs met (round file %s), nothing to report\n",
                    states.path.c_str());
        return 1;
    }
    bool counted = true;
    for (Figure& figure : figures) {
        if (!timed(figure)) {
            continue;
        }
        figure.prepare();
        if (!StartCountingOpens()) {
            counted = false;
            break;
        }
        figure.run();
        figure.opens = StopCountingOpens();
    }
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);

    const double thousands = files / 1000.0;
    std::printf("\n%d files, %d runs of each figure after one warm-up round, medians; the change runs set\n"
                "the wallpaper at their end with save=0 (the registry is not written); late in the round\n"
                "the round file lists %d of the %d candidates\n\n",
                files, repeats, states.shown, states.shown + 1);
    std::printf("  %-38s %10s %17s %14s %7s %11s\n", "", "ms", "(min - max)", "ms/1000 files", "/walk",
                "opens/file");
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
            std::printf(" %11.2f\n", static_cast<double>(figure.opens) / files);
        } else {
            std::printf(" %11s\n", "n/a");
        }
    }
    std::printf("\n  opens are counted by the NtCreateFile import of kernelbase, which every\n"
                "  CreateFileA/W of the program, the plug-ins and the C run-time goes through\n\n");
    PrintGoal("filter off against the bare walk", perThousand[kOff] / perThousand[kWalk], 1.3);
    PrintGoal("filter off, rounds early, against the bare walk", perThousand[kEarly] / perThousand[kWalk], 1.3);
    PrintGoal("filter off, rounds late, against the bare walk", perThousand[kLate] / perThousand[kWalk], 1.3);
    std::printf("  %-50s %5.2fx  (%d pictures in never.txt)\n", "2 % set aside against filter off",
                perThousand[kAside] / perThousand[kOff], setAside);
    if (roundsOnly) {
        return 0;
    }
    PrintGoal("filter on, no plug-ins, against walk + read", perThousand[kBitmaps] / perThousand[kRead], 1.3);
    PrintGoal("filter on, 3 plug-ins, against walk + read", perThousand[kThree] / perThousand[kRead], 2.0);

    const SIZE_T listBytes = list.after.busyBytes - list.before.busyBytes;
    std::printf("\n  candidate list (filter off): %d entries, %lu bytes of paths, %lu bytes taken from the\n"
                "  heaps (blocks in use, with their overhead; %lu bytes more committed)\n",
                list.entries, static_cast<unsigned long>(list.pathBytes), static_cast<unsigned long>(listBytes),
                static_cast<unsigned long>(list.after.committedBytes - list.before.committedBytes));
    PrintGoal("candidate list against its paths", static_cast<double>(listBytes) / list.pathBytes, 2.0);
    std::printf("\n  peak memory of the process: working set %.1f MiB, pagefile use %.1f MiB\n",
                MiB(memory.PeakWorkingSetSize), MiB(memory.PeakPagefileUsage));

    std::printf("\nsummary %d", files);
    for (double value : perThousand) {
        std::printf(" %.4f", value);
    }
    std::printf("\n");
    return 0;
}
