// stitched-bench BUILD_DIR WORK_DIR
//
// The stitched way's peak memory: a change run over three 3840 x 2160
// monitors side by side (an 11520 x 2160 bitmap), each given a 3840 x 2160
// JPEG through BUILD_DIR\plugins, against decoding one such JPEG alone. Each
// measurement runs in a fresh process of its own, so that its peak working
// set is its own; the figures are medians of five. The JPEGs are made once
// into WORK_DIR, where the stitched bitmap is written too.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>

#include "app/DecodedPicture.h"
#include "app/MonitorRun.h"
#include "app/WallpaperList.h"
#include "bench/PhotoJpeg.h"
#include "bench/SelfChild.h"
#include "susie/PluginTree.h"
#include "susie/SusiePluginManager.h"

namespace {

constexpr int kRepeats = 5;
constexpr int kWidth = 3840;
constexpr int kHeight = 2160;
constexpr int kMonitors = 3;
constexpr double kMiB = 1024.0 * 1024.0;
constexpr double kGoal = 1.2;
// What a child writes, in this order.
constexpr int kPeak = 0;
constexpr int kBefore = 1;

std::string PicturePath(const std::string& work, int i)
{
    return work + "\\monitor" + std::to_string(i) + ".jpg";
}

SIZE_T WorkingSet(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

// The child: one decode or one stitched run, with the same plug-ins loaded;
// writes "peak-bytes bytes-before" to `result`.
int Child(const std::string& what, const std::string& pluginDir, const std::string& work, const char* result)
{
    char extensions[MAX_PATH + 1] = "bmp;";
    CSusiePluginManager* manager = LoadPluginTree(pluginDir.c_str(), extensions);
    if (manager == nullptr) {
        return 1;
    }
    bool ok = false;
    const SIZE_T before = WorkingSet(false);
    if (what == "decode") {
        DecodedPicture picture = {};
        const std::string jpeg = PicturePath(work, 0);
        ok = DecodePicture(jpeg.c_str(), manager->FindSupported(jpeg.c_str()), &picture) != 0;
        ReleasePicture(&picture);
    } else {
        for (int i = 0; i < kMonitors; ++i) {
            const std::string jpeg = PicturePath(work, i);
            char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, jpeg.size() + 1));
            lstrcpyA(copy, jpeg.c_str());
            AddWallpaperPath(copy);
        }
        MonitorLayout layout;
        for (int i = 0; i < kMonitors; ++i) {
            layout.places.push_back(RECT{(i - 1) * kWidth, 0, i * kWidth, kHeight});
        }
        layout.bounds = RECT{-kWidth, 0, (kMonitors - 1) * kWidth, kHeight};
        OptionData option = {};
        option.eachMonitor = 1;
        ok = ChangeEachMonitor(&option, work.c_str(), work.c_str(), manager, layout) == kMonitorsChanged;
        ClearWallpaperList();
    }
    const SIZE_T peak = WorkingSet(true);
    delete manager;
    FILE* file = std::fopen(result, "w");
    if (!ok || file == nullptr) {
        return 1;
    }
    std::fprintf(file, "%lu %lu\n", static_cast<unsigned long>(peak), static_cast<unsigned long>(before));
    std::fclose(file);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--child") {
        return Child(argv[2], argv[3], argv[4], argv[5]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: stitched-bench BUILD_DIR WORK_DIR\n");
        return 2;
    }
    const std::string pluginDir = std::string(argv[1]) + "\\plugins";
    const std::string work = argv[2];
    CreateDirectoryA(work.c_str(), nullptr);
    for (int i = 0; i < kMonitors; ++i) {
        const std::string jpeg = PicturePath(work, i);
        if (GetFileAttributesA(jpeg.c_str()) == INVALID_FILE_ATTRIBUTES && !MakePhotoJpeg(jpeg, kWidth, kHeight)) {
            std::fprintf(stderr, "cannot write %s\n", jpeg.c_str());
            return 1;
        }
    }
    const std::string result = work + "\\result.txt";
    const std::string tail = " \"" + pluginDir + "\" \"" + work + "\" \"" + result + "\"";
    double decode[2];
    double stitched[2];
    if (!MedianOfChildren("--child decode" + tail, result, kRepeats, decode) ||
        !MedianOfChildren("--child stitch" + tail, result, kRepeats, stitched)) {
        std::fprintf(stderr, "a measurement failed\n");
        return 1;
    }
    const double ratio = stitched[kPeak] / decode[kPeak];
    const double added = (stitched[kPeak] - stitched[kBefore]) / (decode[kPeak] - decode[kBefore]);
    std::printf("stitched bitmap of three %d x %d monitors (%d x %d) against decoding one %d x %d JPEG\n", kWidth,
                kHeight, kMonitors * kWidth, kHeight, kWidth, kHeight);
    std::printf("  decode one picture   peak working set %7.1f MiB (%.1f MiB above the start)\n", decode[kPeak] / kMiB,
                (decode[kPeak] - decode[kBefore]) / kMiB);
    std::printf("  stitched run         peak working set %7.1f MiB (%.1f MiB above the start)\n",
                stitched[kPeak] / kMiB, (stitched[kPeak] - stitched[kBefore]) / kMiB);
    std::printf("  ratio                %.2f x (%s, goal <= %.1f x); above the start %.2f x\n", ratio,
                ratio <= kGoal ? "within" : "OVER", kGoal, added);
    return ratio <= kGoal ? 0 : 1;
}
