// decode-memory BUILD_DIR WORK_DIR
//
// Decodes an 8000 x 6000 JPEG, made here once into WORK_DIR, through
// BUILD_DIR\plugins\stbimage.spi and prints how much memory the process held
// at most during GetPicture, against one decoded copy plus the DIB. A second
// thread samples the process's committed private memory while the call
// runs; stb_image's buffers and the DIB are large blocks that the heap
// commits and releases on their own, so each shows there for as long as it
// lives.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/PhotoJpeg.h"
#include "bench/ShippedPlugin.h"
#include "susie/SusieApi.h"

namespace {

constexpr int kWidth = 8000;
constexpr int kHeight = 6000;
constexpr double kMiB = 1024.0 * 1024.0;

SIZE_T CommittedPrivateBytes()
{
    SIZE_T total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* address = nullptr; VirtualQuery(address, &region, sizeof region) == sizeof region;
         address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
            total += region.RegionSize;
        }
        if (static_cast<const char*>(region.BaseAddress) + region.RegionSize < address) {
            break;
        }
    }
    return total;
}

struct Sampler {
    volatile LONG stop;
    SIZE_T peak;
};

DWORD WINAPI Sample(void* parameter)
{
    Sampler* sampler = static_cast<Sampler*>(parameter);
    while (InterlockedCompareExchange(&sampler->stop, 0, 0) == 0) {
        const SIZE_T now = CommittedPrivateBytes();
        sampler->peak = now > sampler->peak ? now : sampler->peak;
        Sleep(1);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: decode-memory BUILD_DIR WORK_DIR\n");
        return 2;
    }
    const std::string jpeg = std::string(argv[2]) + "\\photo-8000x6000.jpg";
    if (GetFileAttributesA(jpeg.c_str()) == INVALID_FILE_ATTRIBUTES) {
        CreateDirectoryA(argv[2], nullptr);
        if (!MakePhotoJpeg(jpeg, kWidth, kHeight)) {
            std::fprintf(stderr, "cannot write %s\n", jpeg.c_str());
            return 1;
        }
    }
    HMODULE module = nullptr;
    const SusieGetPicture getPicture = LoadShippedGetPicture(argv[1], "stbimage", &module);
    if (getPicture == nullptr) {
        return 1;
    }

    Sampler sampler = {0, 0};
    const SIZE_T before = CommittedPrivateBytes();
    sampler.peak = before;
    HANDLE thread = CreateThread(nullptr, 0, Sample, &sampler, 0, nullptr);
    const DWORD start = GetTickCount();
    HLOCAL info = nullptr;
    HLOCAL bits = nullptr;
    const int result = getPicture(jpeg.c_str(), 0, 0, &info, &bits, nullptr, 0);
    const DWORD elapsed = GetTickCount() - start;
    InterlockedExchange(&sampler.stop, 1);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (result != 0) {
        std::fprintf(stderr, "GetPicture returned %d\n", result);
        FreeLibrary(module);
        return 1;
    }
    const SIZE_T dibBytes = LocalSize(bits);
    LocalFree(info);
    LocalFree(bits);
    FreeLibrary(module);

    const double decoded = static_cast<double>(kWidth) * kHeight * 3;
    const double expected = decoded + static_cast<double>(dibBytes);
    const double peak = static_cast<double>(sampler.peak - before);
    std::printf("stbimage.spi, %d x %d JPEG (4:2:0) from a file, %lu ms\n", kWidth, kHeight,
                static_cast<unsigned long>(elapsed));
    std::printf("  decoded copy (RGB)          %8.1f MiB\n", decoded / kMiB);
    std::printf("  DIB (24-bit)                %8.1f MiB\n", static_cast<double>(dibBytes) / kMiB);
    std::printf("  one copy plus the DIB       %8.1f MiB\n", expected / kMiB);
    std::printf("  peak committed in the call  %8.1f MiB above %.1f MiB before (%.2f x copy plus DIB)\n",
                peak / kMiB, static_cast<double>(before) / kMiB, peak / expected);
    return 0;
}
