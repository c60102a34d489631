// fit-bench BUILD_DIR WORK_DIR
//
// Fill of a 6000 x 4000 JPEG into 1920 x 1080 and of an 8000 x 6000 one into
// 3840 x 2160, each against decoding the same file alone, through
// BUILD_DIR\plugins\stbimage.spi. The JPEGs are made once into WORK_DIR.
// Every measurement runs in a fresh process of its own, so that its peak
// working set is its own; the figures are medians of five. The scaling alone
// (the decoded picture rendered into bands that are dropped) shows what the
// fill adds to the decoding, without the file it writes.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/DecodedPicture.h"
#include "app/MonitorPicture.h"
#include "bench/PhotoJpeg.h"
#include "bench/SelfChild.h"
#include "susie/SusiePlugin.h"

namespace {

constexpr int kRepeats = 5;
constexpr double kMiB = 1024.0 * 1024.0;

bool DropBand(void*, int, int, const BYTE*, int)
{
    return true;
}

// The child: one decode, fill or scaling; writes "milliseconds peak-bytes" to `result`.
int Child(const char* what, const char* plugin, const char* jpeg, int width, int height, const char* output,
          const char* result)
{
    CSusiePlugin decoder;
    lstrcpynA(decoder.path, plugin, sizeof decoder.path);
    if (decoder.Load() == 0) {
        return 1;
    }
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    bool ok = false;
    if (std::string(what) == "decode") {
        DecodedPicture picture;
        ok = DecodePicture(jpeg, &decoder, &picture) != 0;
        ReleasePicture(&picture);
    } else if (std::string(what) == "scale") {
        DecodedPicture picture;
        if (DecodePicture(jpeg, &decoder, &picture) != 0) {
            QueryPerformanceCounter(&start);
            ok = RenderForMonitor(picture.dib, width, height, kFitFill, RGB(0, 0, 0), DropBand, nullptr) != 0;
        }
        ReleasePicture(&picture);
    } else {
        char shown[MAX_PATH + 1];
        ok = PrepareMonitorPicture(jpeg, &decoder, width, height, kFitFill, RGB(0, 0, 0), output, shown) != 0;
    }
    QueryPerformanceCounter(&end);
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    FILE* file = std::fopen(result, "w");
    if (!ok || file == nullptr) {
        return 1;
    }
    std::fprintf(file, "%.1f %lu\n", (end.QuadPart - start.QuadPart) * 1000.0 / frequency.QuadPart,
                 static_cast<unsigned long>(counters.PeakWorkingSetSize));
    std::fclose(file);
    return 0;
}

struct Figures {
    double ms;
    double peak;
};

// The medians of kRepeats runs, each in a process of its own.
bool Measure(const std::string& arguments, const std::string& result, Figures* median)
{
    double medians[2];
    if (!MedianOfChildren(arguments, result, kRepeats, medians)) {
        return false;
    }
    *median = Figures{medians[0], medians[1]};
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 9 && std::string(argv[1]) == "--child") {
        return Child(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]), argv[7], argv[8]);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: fit-bench BUILD_DIR WORK_DIR\n");
        return 2;
    }
    const std::string plugin = std::string(argv[1]) + "\\plugins\\stbimage.spi";
    const std::string work = argv[2];
    CreateDirectoryA(work.c_str(), nullptr);
    const struct {
        int width, height, monitorWidth, monitorHeight;
    } cases[] = {{6000, 4000, 1920, 1080}, {8000, 6000, 3840, 2160}};
    int failed = 0;
    std::printf("fill through stbimage.spi against decoding alone (goals: time <= 1.5 x, peak working set <= 1.1 x)\n");
    for (const auto& c : cases) {
        const std::string jpeg = work + "\\photo-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".jpg";
        if (GetFileAttributesA(jpeg.c_str()) == INVALID_FILE_ATTRIBUTES && !MakePhotoJpeg(jpeg, c.width, c.height)) {
            std::fprintf(stderr, "cannot write %s\n", jpeg.c_str());
            return 1;
        }
        const std::string tail = " \"" + plugin + "\" \"" + jpeg + "\" " + std::to_string(c.monitorWidth) + " " +
                                 std::to_string(c.monitorHeight) + " \"" + work + "\\convert.bmp\" \"" + work +
                                 "\\result.txt\"";
        Figures decode = {};
        Figures fill = {};
        Figures scale = {};
        if (!Measure("--child decode" + tail, work + "\\result.txt", &decode) ||
            !Measure("--child fill" + tail, work + "\\result.txt", &fill) ||
            !Measure("--child scale" + tail, work + "\\result.txt", &scale)) {
            std::fprintf(stderr, "a measurement failed for %s\n", jpeg.c_str());
            return 1;
        }
        const double time = fill.ms / decode.ms;
        const double memory = fill.peak / decode.peak;
        std::printf("%d x %d JPEG into %d x %d\n", c.width, c.height, c.monitorWidth, c.monitorHeight);
        std::printf("  decode alone  %8.0f ms  peak working set %7.1f MiB\n", decode.ms, decode.peak / kMiB);
        std::printf("  fill          %8.0f ms  peak working set %7.1f MiB\n", fill.ms, fill.peak / kMiB);
        std::printf("  scaling alone %8.0f ms\n", scale.ms);
        std::printf("  ratio         %8.2f x (%s)   %7.2f x (%s)\n", time, time <= 1.5 ? "within" : "OVER", memory,
                    memory <= 1.1 ? "within" : "OVER");
        failed += time > 1.5 || memory > 1.1;
    }
    return failed != 0 ? 1 : 0;
}
