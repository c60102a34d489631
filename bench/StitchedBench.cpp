// stitched-bench BUILD_DIR WORK_DIR
//
// The stitched way's peak memory: a change run over three 3840 x 2160
// monitors side by side (an 11520 x 2160 bitmap), each given a 3840 x 2160
// JPEG through BUILD_DIR\plugins, against decoding one such JPEG alone; and
// one picture spanning the three, a panorama of the whole 11520 x 2160 and
// one of 7680 x 1440 filled to it, each against decoding that panorama
// alone. Each measurement runs in a fresh process of its own, so that its
// peak working set is its own; the figures are medians of five. The JPEGs
// are made once into WORK_DIR, where the stitched bitmap is written too.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/DecodedPicture.h"
#include "app/MonitorRun.h"
#include "app/SpanRun.h"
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

// The panoramas for a span.
struct Panorama {
    const char* name;
    int width;
    int height;
};
const Panorama kPanoramas[] = {{"panorama-11520x2160.jpg", kMonitors * kWidth, kHeight},
                               {"panorama-7680x1440.jpg", 7680, 1440}};

void AddCandidate(const std::string& path)
{
    char* copy = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, path.size() + 1));
    lstrcpyA(copy, path.c_str());
    AddWallpaperPath(copy);
}

MonitorLayout ThreeSideBySide()
{
    MonitorLayout layout;
    for (int i = 0; i < kMonitors; ++i) {
        layout.places.push_back(RECT{(i - 1) * kWidth, 0, i * kWidth, kHeight});
    }
    layout.bounds = RECT{-kWidth, 0, (kMonitors - 1) * kWidth, kHeight};
    return layout;
}

SIZE_T WorkingSet(bool peak)
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return peak ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
}

// The child: one decode ("decode" and the file's name, or the first
// monitor's picture), one stitched run or one span ("span" and the
// panorama's name), with the same plug-ins loaded; writes "peak-bytes
// bytes-before" to `result`.
int Child(const std::string& what, const std::string& name, const std::string& pluginDir, const std::string& work,
          const char* result)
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
        const std::string jpeg = name == "-" ? PicturePath(work, 0) : work + "\\" + name;
        ok = DecodePicture(jpeg.c_str(), manager->FindSupported(jpeg.c_str()), &picture) != 0;
        ReleasePicture(&picture);
    } else if (what == "span") {
        AddCandidate(work + "\\" + name);
        OptionData option = {};
        lstrcpynA(option.dir, work.c_str(), sizeof option.dir);
        option.span = 1;
        option.fit = 1;
        // The one candidate must not be what the desktop shows from the run before.
        char none[] = "";
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, none, 0);
        const char* const folders[kMaxFolders] = {work.c_str()};
        ok = ChangeSpanned(&option, work.c_str(), folders, manager, ThreeSideBySide()) == kMonitorsChanged;
        ClearWallpaperList();
    } else {
        for (int i = 0; i < kMonitors; ++i) {
            AddCandidate(PicturePath(work, i));
        }
        OptionData option = {};
        lstrcpynA(option.dir, work.c_str(), sizeof option.dir);
        option.eachMonitor = 1;
        const char* const folders[kMaxFolders] = {work.c_str()};
        ok = ChangeEachMonitor(&option, work.c_str(), folders, manager, ThreeSideBySide()) == kMonitorsChanged;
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
    if (argc == 7 && std::string(argv[1]) == "--child") {
        return Child(argv[2], argv[3], argv[4], argv[5], argv[6]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: stitched-bench BUILD_DIR WORK_DIR\n");
        return 2;
    }
    const std::string pluginDir = std::string(argv[1]) + "\\plugins";
    const std::string work = argv[2];
    CreateDirectoryA(work.c_str(), nullptr);
    std::vector<std::pair<std::string, SIZE>> jpegs;
    for (int i = 0; i < kMonitors; ++i) {
        jpegs.push_back({PicturePath(work, i), SIZE{kWidth, kHeight}});
    }
    for (const Panorama& panorama : kPanoramas) {
        jpegs.push_back({work + "\\" + panorama.name, SIZE{panorama.width, panorama.height}});
    }
    for (const auto& jpeg : jpegs) {
        if (GetFileAttributesA(jpeg.first.c_str()) == INVALID_FILE_ATTRIBUTES &&
            !MakePhotoJpeg(jpeg.first, jpeg.second.cx, jpeg.second.cy)) {
            std::fprintf(stderr, "cannot write %s\n", jpeg.first.c_str());
            return 1;
        }
    }
    const std::string result = work + "\\result.txt";
    const std::string tail = " \"" + pluginDir + "\" \"" + work + "\" \"" + result + "\"";
    double decode[2];
    double stitched[2];
    if (!MedianOfChildren("--child decode -" + tail, result, kRepeats, decode) ||
        !MedianOfChildren("--child stitch -" + tail, result, kRepeats, stitched)) {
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
    bool within = ratio <= kGoal;
    for (const Panorama& panorama : kPanoramas) {
        double alone[2];
        double spanned[2];
        const std::string named = std::string(" ") + panorama.name + tail;
        if (!MedianOfChildren("--child decode" + named, result, kRepeats, alone) ||
            !MedianOfChildren("--child span" + named, result, kRepeats, spanned)) {
            std::fprintf(stderr, "a span measurement failed\n");
            return 1;
        }
        const double spanRatio = spanned[kPeak] / alone[kPeak];
        within = within && spanRatio <= kGoal;
        std::printf("one %d x %d JPEG spanning the three, filled to %d x %d, against decoding it alone\n",
                    panorama.width, panorama.height, kMonitors * kWidth, kHeight);
        std::printf("  decode the panorama  peak working set %7.1f MiB (%.1f MiB above the start)\n",
                    alone[kPeak] / kMiB, (alone[kPeak] - alone[kBefore]) / kMiB);
        std::printf("  span run             peak working set %7.1f MiB (%.1f MiB above the start)\n",
                    spanned[kPeak] / kMiB, (spanned[kPeak] - spanned[kBefore]) / kMiB);
        std::printf("  ratio                %.2f x (%s, goal <= %.1f x); above the start %.2f x\n", spanRatio,
                    spanRatio <= kGoal ? "within" : "OVER", kGoal,
                    (spanned[kPeak] - spanned[kBefore]) / (alone[kPeak] - alone[kBefore]));
    }
    return within ? 0 : 1;
}
