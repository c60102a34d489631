#include "susie/SusiePlugin.h"

namespace {

template <typename Entry>
Entry Resolve(HMODULE module, const char* name)
{
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

CSusiePlugin::CSusiePlugin()
    : path(), module(nullptr), getPluginInfo(nullptr), isSupported(nullptr), getPictureInfo(nullptr),
      getPicture(nullptr)
{
}

CSusiePlugin::~CSusiePlugin()
{
    if (module != nullptr) {
        FreeLibrary(module);
    }
}

int CSusiePlugin::Load()
{
    if (module != nullptr) {
        return 0;
    }
    // The altered search order lets a plug-in's own DLLs resolve from its
    // directory; it needs a full path to mean that.
    char fullPath[kPathBufferSize];
    const DWORD length = GetFullPathNameA(path, kPathBufferSize, fullPath, nullptr);
    const char* loadPath = (length > 0 && length < static_cast<DWORD>(kPathBufferSize)) ? fullPath : path;
    module = LoadLibraryExA(loadPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        return 0;
    }
    getPluginInfo = Resolve<SusieGetPluginInfo>(module, "GetPluginInfo");
    isSupported = Resolve<SusieIsSupported>(module, "IsSupported");
    getPictureInfo = Resolve<SusieGetPictureInfo>(module, "GetPictureInfo");
    getPicture = Resolve<SusieGetPicture>(module, "GetPicture");
    return 1;
}

int CSusiePlugin::IsSupportedFile(const char* filePath)
{
    if (isSupported == nullptr || filePath == nullptr) {
        return 0;
    }
    BYTE head[kSusieHeadSize] = {};
    HANDLE file = CreateFileA(filePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_READONLY,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD read = 0;
    ReadFile(file, head, sizeof head, &read, nullptr);
    CloseHandle(file);
    return isSupported(filePath, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(head))) != 0 ? 1 : 0;
}
