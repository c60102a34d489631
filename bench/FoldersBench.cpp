// folders-bench WORK_DIR [REPEATS]
//
// Change runs over one wallpaper folder of 50,000 pictures against four
// folders of 12,500 (the same kind of tree, cut in four), with the filter off
// and warm with the filter on (the picture memory of every folder known),
// and four folders beside a fifth and sixth that are not there (a missing
// drive and a missing folder). Bitmaps only, so that loading plug-ins, the
// same in each, does not hide the difference. Prints the medians of REPEATS
// runs, taken in turns, and the ratios against their goals.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/ChangeRun.h"
#include "bench/PictureTree.h"

namespace {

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

struct Figure {
    const char* name;
    OptionData option;
    std::string dataDir;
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
    const std::string whole = work + "\\whole-50000";
    std::vector<std::string> parts;
    bool ready = PreparePictureTree(whole.c_str(), 50000) != 0;
    for (int i = 0; i < 4 && ready; ++i) {
        parts.push_back(work + "\\part" + std::to_string(i) + "-12500");
        ready = PreparePictureTree(parts.back().c_str(), 12500) != 0;
    }
    if (!ready) {
        std::printf("folders-bench: not ready, nothing measured\n");
        return 1;
    }
    std::vector<std::string> withMissing = parts;
    withMissing.push_back("Q:\\velmora-not-there");
    withMissing.push_back(work + "\\not-there");

    std::vector<Figure> figures = {
        {"one folder, filter off", Options({whole}, 0), work + "\\data-one", {}},
        {"four folders, filter off", Options(parts, 0), work + "\\data-four", {}},
        {"one folder, filter on, memory known", Options({whole}, 1), work + "\\data-one", {}},
        {"four folders, filter on, memory known", Options(parts, 1), work + "\\data-four", {}},
        {"four folders and two not there, filter off", Options(withMissing, 0), work + "\\data-missing", {}},
    };
    for (Figure& figure : figures) {
        CreateDirectoryA(figure.dataDir.c_str(), nullptr);
        // Untimed: the memory of every folder learnt once.
        ChangeWallpaper(&figure.option, figure.dataDir.c_str());
    }
    for (int repeat = 0; repeat < repeats; ++repeat) {
        for (Figure& figure : figures) {
            const double start = Now();
            ChangeWallpaper(&figure.option, figure.dataDir.c_str());
            figure.milliseconds.push_back(Now() - start);
        }
    }
    std::printf("medians of %d runs\n", repeats);
    for (const Figure& figure : figures) {
        std::printf("  %-46s %8.1f ms\n", figure.name, Median(figure.milliseconds));
    }
    const double off = Median(figures[1].milliseconds) / Median(figures[0].milliseconds);
    const double on = Median(figures[3].milliseconds) / Median(figures[2].milliseconds);
    const double missing = Median(figures[4].milliseconds) - Median(figures[1].milliseconds);
    PrintGoal("change run, four folders / one", off, 1.05);
    PrintGoal("warm filtered run, four folders / one", on, 1.05);
    std::printf("  %-46s %5.1f ms  goal <= 50 ms  %s\n", "two folders not there, beyond the others", missing,
                missing <= 50 ? "met" : "MISSED");
    return 0;
}
