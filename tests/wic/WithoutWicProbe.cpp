// without_wic_probe PLUGIN: what wic.spi answers in this process, one line
// per question, and whether the process can create WIC's factory itself.
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <cstring>

#include "susie/SusieApi.h"

namespace {

template <typename Entry>
Entry Resolve(HMODULE module, const char* name)
{
    // The cast hides the signature from the compiler, so Entry must match the export's real
    // parameters and calling convention; a name the module lacks gives null.
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    const HRESULT created = CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IWICImagingFactory, reinterpret_cast<void**>(&factory));
    std::printf("factory %s\n", SUCCEEDED(created) ? "yes" : "no");
    if (factory != nullptr) {
        factory->Release();
    }
    // Comes after the factory's Release, since COM objects must not outlive it, and before the
    // plugin loads, so the plugin cannot lean on this initialization.
    CoUninitialize();

    HMODULE module = LoadLibraryA(argv[1]);
    std::printf("loaded %s\n", module != nullptr ? "yes" : "no");
    // A failed load ends the run with 1, whereas a missing factory is only printed.
    if (module == nullptr) {
        return 1;
    }
    const auto getPluginInfo = Resolve<SusieGetPluginInfo>(module, "GetPluginInfo");
    const auto isSupported = Resolve<SusieIsSupported>(module, "IsSupported");
    const auto getPictureInfo = Resolve<SusieGetPictureInfo>(module, "GetPictureInfo");
    for (int number = 0; number <= 2; ++number) {
        // Zeroed in each round, so a question that writes nothing prints empty text, not the
        // previous answer.
        char text[128] = {};
        const int length = getPluginInfo(number, text, sizeof text);
        std::printf("info %d: %d %s\n", number, length, text);
    }
    // A PNG signature followed by its header chunk's start.
    BYTE head[kSusieHeadSize] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // The head's address travels as a DWORD, which holds a whole pointer only in a 32-bit build.
    std::printf("supported %d\n", isSupported("a.png", reinterpret_cast<DWORD>(head)));
    SusiePictureInfo info = {};
    // Flag 1 marks the first argument as image data in memory, not a file name.
    std::printf("picture info %d\n", getPictureInfo(reinterpret_cast<LPCSTR>(head), sizeof head, 1, &info));
    FreeLibrary(module);
    return 0;
}
