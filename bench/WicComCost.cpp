// wic-com-cost BUILD_DIR
//
// What COM costs BUILD_DIR\plugins\wic.spi over 200 GetPicture calls on a
// small PNG in memory, in milliseconds (median of five rounds), each way on
// a thread of its own:
// - COM started and stopped on every call, as the plug-in once did itself:
//   here the bench does it around each call. The plug-in's own reference,
//   taken at a thread's first call, is given back once after that call, so
//   that each CoInitializeEx is the thread's first again;
// - COM kept up, as the plug-in now keeps it from a thread's first call on.
#include <windows.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ShippedPlugin.h"
#include "bench/Stopwatch.h"
#include "susie/SusieApi.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

constexpr int kCalls = 200;
constexpr int kRounds = 5;

struct Run {
    SusieGetPicture getPicture;
    std::string png;
    bool startEveryCall;
    std::vector<double> rounds;
    int failures;
    int initialisedAlready;  // CoInitializeEx that found COM up when it should have started it
};

void AppendBytes(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string MakePng()
{
    constexpr int kWidth = 64;
    constexpr int kHeight = 48;
    std::vector<unsigned char> rgb(kWidth * kHeight * 3);
    for (size_t i = 0; i < rgb.size(); ++i) {
        rgb[i] = static_cast<unsigned char>(i * 7);
    }
    std::string png;
    stbi_write_png_to_func(AppendBytes, &png, kWidth, kHeight, 3, rgb.data(), kWidth * 3);
    return png;
}

void CallOnce(Run* run)
{
    HLOCAL info = nullptr;
    HLOCAL bits = nullptr;
    if (run->getPicture(run->png.data(), static_cast<LONG>(run->png.size()), 1, &info, &bits, nullptr, 0) != 0) {
        ++run->failures;
        return;
    }
    LocalFree(info);
    LocalFree(bits);
}

double Milliseconds(const LARGE_INTEGER& start, const LARGE_INTEGER& end)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

DWORD WINAPI RunRounds(void* parameter)
{
    Run* run = static_cast<Run*>(parameter);
    // The thread's first call, untimed: the plug-in keeps COM up from here.
    CallOnce(run);
    if (run->startEveryCall) {
        CoUninitialize();
    }
    for (int round = 0; round < kRounds; ++round) {
        LARGE_INTEGER start;
        LARGE_INTEGER end;
        QueryPerformanceCounter(&start);
        for (int i = 0; i < kCalls; ++i) {
            if (run->startEveryCall && CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED) != S_OK) {
                ++run->initialisedAlready;
            }
            CallOnce(run);
            if (run->startEveryCall) {
                CoUninitialize();
            }
        }
        QueryPerformanceCounter(&end);
        run->rounds.push_back(Milliseconds(start, end));
    }
    return 0;
}

bool Measure(Run* run)
{
    HANDLE thread = CreateThread(nullptr, 0, RunRounds, run, 0, nullptr);
    if (thread == nullptr) {
        return false;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return run->failures == 0 && run->initialisedAlready == 0 && !run->rounds.empty();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: wic-com-cost BUILD_DIR\n");
        return 2;
    }
    HMODULE module = nullptr;
    const SusieGetPicture getPicture = LoadShippedGetPicture(argv[1], "wic", &module);
    if (getPicture == nullptr) {
        return 1;
    }
    Run everyCall = {getPicture, MakePng(), true, {}, 0, 0};
    Run keptUp = {getPicture, everyCall.png, false, {}, 0, 0};
    const bool measured = Measure(&everyCall) && Measure(&keptUp);
    FreeLibrary(module);
    if (!measured) {
        std::fprintf(stderr, "failed calls: %d and %d; COM found up %d times\n", everyCall.failures,
                     keptUp.failures, everyCall.initialisedAlready);
        return 1;
    }
    std::printf("wic.spi, %d GetPicture calls on a %u-byte PNG in memory (median of %d rounds)\n", kCalls,
                static_cast<unsigned>(everyCall.png.size()), kRounds);
    std::printf("  COM started and stopped on every call  %8.1f ms\n", Median(everyCall.rounds));
    std::printf("  COM kept up on the calling thread      %8.1f ms\n", Median(keptUp.rounds));
    return 0;
}
