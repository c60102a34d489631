// folders-bench WORK_DIR [REPEATS]
//
// What several wallpaper folders cost against one, over the same pictures:
// one tree of 50,000 files given as one folder and as its four sub-trees
// (four folders of 12,500, the same directories). Change runs with the
// filter off and warm with the filter on (the picture memory of every
// folder known), and the four folders beside a fifth and sixth that are not
// there (a missing drive and a missing folder); bare walks of the one and
// the four, which should cost the same. Bitmaps only, so that loading
// plug-ins, the same in each, does not hide the difference. Prints the
// medians of REPEATS runs, taken in turns, and the ratios against their
// goals.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "bench/PictureTree.h"
#include "bench/Stopwatch.h"
#include "util/DirectoryWalk.h"

namespace {

OptionData Options(const std::vector<std::string>& folders, int size)
{
    OptionData option = {};
    for (size_t slot = 0; slot < folders.size(); ++slot) {
        lstrcpynA(FolderOf(&option, static_cast<int>(slot)), folders[slot].c_str(), kPathBufferSize);
        option.levels[slot] = 5;
    }
    option.size = size;
    option.save = 0;
    option.bitmapOnly = 1;
    option.noRepeat = 1;
    option.skipHidden = 1;
    return option;
}

int CountFile(const char*, const char*, CSusiePluginManager*)
{
    return 1;
}

struct Figure {
    const char* name;
    std::function<void()> run;
    std::vector<double> milliseconds;
};

void PrintGoal(const char* what, double ratio, double goal)
{
    std::printf("  %-46s %5.3fx  goal <= %.2fx  %s\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: folders-bench WORK_DIR [REPEATS]\n");
        return 2;
    }
    const std::string work = argv[1];
    const int repeats = argc == 3 ? std::atoi(argv[2]) : 7;
    if (repeats < 5) {
        std::fprintf(stderr, "folders-bench: REPEATS must be at least 5\n");
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    CreateDirectoryA(work.c_str(), nullptr);
    const std::string whole = work + "\\albums-50000";
    if (!PrepareSplitPictureTree(whole.c_str(), 4, 50000)) {
        std::printf("folders-bench: not ready, nothing measured\n");
        return 1;
    }
    std::vector<std::string> parts;
    for (int i = 1; i <= 4; ++i) {
        parts.push_back(whole + "\\album" + std::to_string(i));
    }
    std::vector<std::string> withMissing = parts;
    withMissing.push_back("Q:\\velmora-not-there");
    withMissing.push_back(work + "\\not-there");

    const OptionData oneOff = Options({whole}, 0);
    const OptionData fourOff = Options(parts, 0);
    const OptionData oneOn = Options({whole}, 1);
    const OptionData fourOn = Options(parts, 1);
    const OptionData missingOff = Options(withMissing, 0);
    const std::string dataOne = work + "\\data-one";
    const std::string dataFour = work + "\\data-four";
    const std::string dataMissing = work + "\\data-missing";
    for (const std::string& dir : {dataOne, dataFour, dataMissing}) {
        CreateDirectoryA(dir.c_str(), nullptr);
    }
    const auto bareWalks = [](const std::vector<std::string>& trees) {
        for (const std::string& tree : trees) {
            EnumFiles(tree.c_str(), "bmp", kTreeDepth, CountFile, nullptr);
        }
    };
    std::vector<Figure> figures = {
        {"bare walk, one folder", [&] { bareWalks({whole}); }, {}},
        {"bare walks, its four sub-folders", [&] { bareWalks(parts); }, {}},
        {"one folder, filter off", [&] { ChangeWallpaper(&oneOff, dataOne.c_str()); }, {}},
        {"four folders, filter off", [&] { ChangeWallpaper(&fourOff, dataFour.c_str()); }, {}},
        {"one folder, filter on, memory known", [&] { ChangeWallpaper(&oneOn, dataOne.c_str()); }, {}},
        {"four folders, filter on, memory known", [&] { ChangeWallpaper(&fourOn, dataFour.c_str()); }, {}},
        {"four folders and two not there, filter off", [&] { ChangeWallpaper(&missingOff, dataMissing.c_str()); }, {}},
    };
    // Untimed: the memory of every folder learnt once.
    for (Figure& figure : figures) {
        figure.run();
    }
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (Figure& figure : figures) {
            const double start = Now();
            figure.run();
            figure.milliseconds.push_back(Now() - start);
        }
    }
    std::printf("medians of %d runs\n", repeats);
    for (const Figure& figure : figures) {
        std::printf("  %-46s %8.1f ms\n", figure.name, Median(figure.milliseconds));
    }
    const auto median = [&](int i) { return Median(figures[static_cast<size_t>(i)].milliseconds); };
    const double walks = median(1) / median(0);
    const double off = median(3) / median(2);
    const double on = median(5) / median(4);
    const double missing = median(6) - median(3);
    std::printf("  %-46s %5.3fx  (the same directories)\n", "bare walks, four folders / one", walks);
    PrintGoal("change run, four folders / one", off, 1.05);
    PrintGoal("warm filtered run, four folders / one", on, 1.05);
    std::printf("  %-46s %5.1f ms  goal <= 50 ms  %s\n", "two folders not there, beyond the four", missing,
                missing <= 50 ? "met" : "MISSED");
    return 0;
}
