/*
 * Routes calls into a plug-in module, loading and unloading included, through the guard and turns
 * a failure into a lasting refusal. Load resolves the entry points; later calls first pass
 * MayCall, which consults the object's flag and the process-wide record, and a failed one goes to
 * MarkFaulted, which sets both. Single calls run through Guard, while the Prepare methods only
 * fill a GuardedCall, so whoever runs the chain must report failures to MarkFaulted.
 */
#include "susie/SusiePlugin.h"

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

// A plug-in takes a data word of IsSupported below 0x10000 for a file
// handle, not an address. Windows maps nothing there; the test makes sure.
constexpr UINT_PTR kLowestDataAddress = 0x10000;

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
        const DWORD args[] = {ToWord(module)};
        // Only a failed guard counts as a fault; FreeLibrary's own result is not looked at.
        int freed = 0;
        if (CallGuarded(reinterpret_cast<const void*>(&FreeLibrary), args, 1, &freed) == 0) {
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
    // GetFullPathNameA returns 0 on failure and the needed size when the buffer is too small, so
    // only a length below the buffer size means a complete path.
    const char* loadPath = (length > 0 && length < static_cast<DWORD>(kPathBufferSize)) ? fullPath : path;
    if (IsFaultedPath(loadPath)) {
        return -1;
    }
    // Loading runs DllMain: it is a plug-in call like the others.
    const DWORD args[] = {ToWord(loadPath), 0, LOAD_WITH_ALTERED_SEARCH_PATH};
    int loaded = 0;
    if (CallGuarded(reinterpret_cast<const void*>(&LoadLibraryExA), args, 3, &loaded) == 0) {
        // No handle came back, so only the path can identify the module.
        RecordFaultedModule(nullptr, loadPath);
        return -1;
    }
    // Going through DWORD keeps a handle of 0x80000000 or above, negative as an int, from being
    // sign-extended if UINT_PTR is wider.
    module = reinterpret_cast<HMODULE>(static_cast<UINT_PTR>(static_cast<DWORD>(loaded)));
    if (module == nullptr) {
        return 0;
    }
    // The same module can be reached by another path than the one recorded, so the handle is
    // checked too. Setting `faulted` also keeps the destructor from unloading it.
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
    CallGuardedChain(&call, 1);
    // The outcome is read instead of the chain's return value, because -1 there covers both a
    // plug-in that answered 0 and one that failed.
    if (call.outcome == kGuardedFailed) {
        MarkFaulted();
    }
    return call.outcome == kGuardedReturned && call.result != 0 ? 1 : 0;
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
    const UINT_PTR address = reinterpret_cast<UINT_PTR>(head);
    if (filePath == nullptr || head == nullptr || address < kLowestDataAddress ||
        !MayCall(reinterpret_cast<const void*>(isSupported))) {
        return false;
    }
    *call = GuardedCall{reinterpret_cast<const void*>(isSupported), {ToWord(filePath), ToWord(address)}, 2,
                        module, 0, kGuardedNotCalled, 0};
    return true;
}

// Only the addresses of `filePath` and `info` are stored, so both must stay valid until the chain
// has run. Being a follow-up, the call must stand directly after this plug-in's IsSupported
// question.
bool CSusiePlugin::PrepareGetPictureInfo(const char* filePath, SusiePictureInfo* info, GuardedCall* call)
{
    if (!MayCall(reinterpret_cast<const void*>(getPictureInfo))) {
        return false;
    }
    *call = GuardedCall{reinterpret_cast<const void*>(getPictureInfo), {ToWord(filePath), 0, 0, ToWord(info)}, 4,
                        module, 1, kGuardedNotCalled, 0};
    return true;
}

template <typename Entry, typename... Args>
bool CSusiePlugin::Guard(Entry entry, int* result, Args... args)
{
    // A refusal here does not mark the plug-in: a missing entry point is no fault.
    if (!MayCall(reinterpret_cast<const void*>(entry))) {
        return false;
    }
    // ToWord would cut a wider argument to its low 32 bits without notice; this stops the build
    // instead. The longest call below, GetPicture, passes 7 words of the 8 allowed.
    static_assert(((sizeof(Args) == sizeof(DWORD)) && ...), "every argument is one 32-bit word");
    static_assert(sizeof...(Args) <= kGuardedArgumentsMax, "the guard passes the arguments");
    const DWORD words[] = {ToWord(args)...};
    if (CallGuarded(reinterpret_cast<const void*>(entry), words, sizeof...(Args), result) == 0) {
        MarkFaulted();
        return false;
    }
    return true;
}

int CSusiePlugin::CallGetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    int result = 0;
    if (!Guard(getPluginInfo, &result, infoNumber, buffer, bufferSize)) {
        // The whole buffer is cleared because a plug-in that failed midway may have left partial
        // text. The size test comes first: a negative size would become a huge SIZE_T.
        if (buffer != nullptr && bufferSize > 0) {
            ZeroMemory(buffer, static_cast<SIZE_T>(bufferSize));
        }
        return 0;
    }
    return result;
}

int CSusiePlugin::CallIsSupported(LPCSTR filePath, DWORD data)
{
    int result = 0;
    // Failure becomes the same 0 as a plug-in that does not read the file.
    return Guard(isSupported, &result, filePath, data) ? result : 0;
}

int CSusiePlugin::CallGetPictureInfo(LPCSTR filePath, LONG offset, UINT flags, SusiePictureInfo* info)
{
    int result = 0;
    return Guard(getPictureInfo, &result, filePath, offset, flags, info) ? result : -1;
}

int CSusiePlugin::CallGetPicture(LPCSTR filePath, LONG offset, UINT flags, HLOCAL* info, HLOCAL* pixels,
                                 SusieProgressCallback progress, LONG data)
{
    int result = 0;
    // Failure must not be 0, which means success here: DecodeWithPlugin takes over the two handles
    // on 0 and leaves them alone on any other code.
    return Guard(getPicture, &result, filePath, offset, flags, info, pixels, progress, data) ? result : -1;
}
