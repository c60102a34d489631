#include "susie/SusiePlugin.h"

#include <initializer_list>
#include <type_traits>

#include "susie/FaultedModules.h"
#include "susie/FileHead.h"

namespace {

// A missing export gives null, which MayCall later refuses.
template <typename Entry>
Entry Resolve(HMODULE module, const char* name)
{
    return reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// One argument of a plug-in entry point as the 32-bit word it is passed in.
template <typename T>
DWORD ToWord(T value)
{
    // Only the branch that fits T is compiled, since static_cast rejects a pointer. A negative
    // integer keeps its bits: LONG -1 becomes 0xFFFFFFFF.
    if constexpr (std::is_pointer_v<T>) {
        return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(value));
    } else {
        return static_cast<DWORD>(value);
    }
}

// A call of `entry` with the plain words `words`, noted under `modulePath`
// while it runs; buffers are added by the caller.
GuardedCall PluginCall(const void* entry, std::initializer_list<DWORD> words, const char* modulePath)
{
    GuardedCall call = {};
    call.entry = entry;
    for (DWORD word : words) {
        call.args[call.count++] = word;
    }
    call.modulePath = modulePath;
    return call;
}

}  // namespace

CSusiePlugin::CSusiePlugin()
    : path(), module(nullptr), getPluginInfo(nullptr), isSupported(nullptr), getPictureInfo(nullptr),
      getPicture(nullptr), faulted(0)
{
}

CSusiePlugin::~CSusiePlugin()
{
    // Unloading runs DllMain, which may fault or hang like any other call.
    if (module != nullptr && faulted == 0 && !IsFaultedModule(module)) {
        GuardedCall call = PluginCall(reinterpret_cast<const void*>(&FreeLibrary), {ToWord(module)}, path);
        int freed = 0;
        if (CallGuarded(&call, &freed) == kGuardedFailed) {
            RecordFaultedModule(module, path);
        }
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
    if (IsFaultedPath(loadPath)) {
        return -1;
    }
    // Loading runs DllMain: it is a plug-in call like the others.
    GuardedCall call =
        PluginCall(reinterpret_cast<const void*>(&LoadLibraryExA), {0, 0, LOAD_WITH_ALTERED_SEARCH_PATH}, loadPath);
    SetGuardedText(&call, 0, loadPath);
    int loaded = 0;
    const int outcome = CallGuarded(&call, &loaded);
    if (outcome != kGuardedReturned) {
        // A load that was never made is no fault of the module's.
        if (outcome == kGuardedFailed) {
            RecordFaultedModule(nullptr, loadPath);
        }
        return -1;
    }
    module = reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(static_cast<DWORD>(loaded)));
    if (module == nullptr) {
        return 0;
    }
    if (IsFaultedModule(module)) {
        faulted = 1;
        return -1;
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
    GuardedCall call = {};
    if (!PrepareIsSupported(filePath, head, &call)) {
        return 0;
    }
    int result = 0;
    return Call(&call, &result) && result != 0 ? 1 : 0;
}

bool CSusiePlugin::MayCall(const void* entry)
{
    if (entry == nullptr || faulted != 0) {
        return false;
    }
    // Another manager's plug-in of the same module may have faulted since.
    if (IsFaultedModule(module)) {
        // Copied into the object so that later checks stop at the flag.
        faulted = 1;
        return false;
    }
    return true;
}

void CSusiePlugin::MarkFaulted()
{
    faulted = 1;
    RecordFaultedModule(module, path);
}

bool CSusiePlugin::PrepareIsSupported(const char* filePath, const BYTE* head, GuardedCall* call)
{
    // The plug-in is shown a copy of the head, on the heap: never below
    // 0x10000, where a plug-in would take the data word for a file handle.
    if (filePath == nullptr || head == nullptr || !MayCall(reinterpret_cast<const void*>(isSupported))) {
        return false;
    }
    *call = PluginCall(reinterpret_cast<const void*>(isSupported), {0, 0}, path);
    call->module = module;
    SetGuardedText(call, 0, filePath);
    SetGuardedBuffer(call, 1, const_cast<BYTE*>(head), kSusieHeadSize, 0);
    return true;
}

bool CSusiePlugin::PrepareGetPictureInfo(const char* filePath, SusiePictureInfo* info, GuardedCall* call)
{
    if (!MayCall(reinterpret_cast<const void*>(getPictureInfo))) {
        return false;
    }
    *call = PluginCall(reinterpret_cast<const void*>(getPictureInfo), {0, 0, 0, 0}, path);
    call->module = module;
    call->followUp = 1;
    SetGuardedText(call, 0, filePath);
    SetGuardedBuffer(call, 3, info, sizeof *info, 1);
    return true;
}

bool CSusiePlugin::Call(GuardedCall* call, int* result)
{
    if (!MayCall(call->entry)) {
        return false;
    }
    const int outcome = CallGuarded(call, result);
    if (outcome == kGuardedFailed) {
        MarkFaulted();
    }
    return outcome == kGuardedReturned;
}

int CSusiePlugin::CallGetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    GuardedCall call = PluginCall(reinterpret_cast<const void*>(getPluginInfo),
                                  {ToWord(infoNumber), ToWord(buffer), ToWord(bufferSize)}, path);
    if (buffer != nullptr && bufferSize > 0) {
        SetGuardedBuffer(&call, 1, buffer, static_cast<DWORD>(bufferSize), 1);
    }
    int result = 0;
    if (!Call(&call, &result)) {
        if (buffer != nullptr && bufferSize > 0) {
            ZeroMemory(buffer, static_cast<SIZE_T>(bufferSize));
        }
        return 0;
    }
    return result;
}

int CSusiePlugin::CallGetPictureInfo(LPCSTR filePath, LONG offset, UINT flags, SusiePictureInfo* info)
{
    GuardedCall call = PluginCall(reinterpret_cast<const void*>(getPictureInfo),
                                  {0, ToWord(offset), ToWord(flags), ToWord(info)}, path);
    SetGuardedText(&call, 0, filePath);
    if (info != nullptr) {
        SetGuardedBuffer(&call, 3, info, sizeof *info, 1);
    }
    int result = 0;
    return Call(&call, &result) ? result : -1;
}

int CSusiePlugin::CallGetPicture(LPCSTR filePath, LONG offset, UINT flags, HLOCAL* info, HLOCAL* pixels,
                                 SusieProgressCallback progress, LONG data)
{
    GuardedCall call = PluginCall(reinterpret_cast<const void*>(getPicture),
                                  {0, ToWord(offset), ToWord(flags), ToWord(info), ToWord(pixels),
                                   ToWord(progress), ToWord(data)},
                                  path);
    SetGuardedText(&call, 0, filePath);
    if (info != nullptr) {
        SetGuardedBuffer(&call, 3, info, sizeof *info, 1);
    }
    if (pixels != nullptr) {
        SetGuardedBuffer(&call, 4, pixels, sizeof *pixels, 1);
    }
    int result = 0;
    return Call(&call, &result) ? result : -1;
}
