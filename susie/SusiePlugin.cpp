#include "susie/SusiePlugin.h"

#include "susie/FileHead.h"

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
    BYTE head[kSusieHeadSize];
    if (ReadFileHead(filePath, head) == 0) {
        return 0;
    }
    return IsSupportedHead(filePath, head);
}

int CSusiePlugin::IsSupportedHead(const char* filePath, const BYTE* head)
{
    if (isSupported == nullptr || filePath == nullptr || head == nullptr) {
        return 0;
    }
    return isSupported(filePath, static_cast<DWORD>(reinterpret_cast<UINT_PTR>(head))) != 0 ? 1 : 0;
}
