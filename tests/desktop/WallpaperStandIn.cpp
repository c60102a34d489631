// An in-process server standing in for Windows' desktop-wallpaper class,
// which Wine lacks. It answers the monitors EnumDisplayMonitors gives, under
// ids of its own, and records each call. Driven by environment variables:
//   STANDIN_LOG       file each call is appended to, one line each
//   STANDIN_COPIES    folder that gets a copy of each file SetWallpaper
//                     names, taken at the moment of the call (1.bmp, 2.bmp...)
//   STANDIN_FAIL      "all": every SetWallpaper fails; a number: the one for
//                     the monitor of that index fails
//   STANDIN_MIRROR    set: the first monitor is reported twice, as two
//                     mirrored monitors are
#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// DllGetClassObject accepts this class id alone. Besides IUnknown, StandIn::QueryInterface accepts
// the interface id below alone, so both must equal the ids the client asks COM for.
const CLSID kClass = {0xc2cf3110, 0x460e, 0x4fc1, {0xb9, 0xd0, 0x8a, 0x1c, 0x0c, 0x9c, 0xc4, 0xbd}};
const IID kInterface = {0xb92b56a9, 0x8b55, 0x4e14, {0x9a, 0x89, 0x01, 0x99, 0xbb, 0xb6, 0xf9, 0x3b}};

// Live StandIn objects, counted by constructor and destructor. DllCanUnloadNow reads it, so a
// miscount would unload the DLL under a client or keep it loaded.
LONG g_objects = 0;
// Number of the last copy tried. It starts again at 0 in each process that loads the DLL.
int g_copies = 0;

// Reads the environment anew on each call, so a change made between two calls takes effect. Unset,
// empty and too long all give "": for a value that doesn't fit, Windows returns the size needed,
// which is never below the buffer's 260. The longest value accepted has 259 characters.
std::string Setting(const char* name)
{
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? value : "";
}

std::string Narrow(LPCWSTR text)
{
    if (text == nullptr) {
        return "(null)";
    }
    char out[1024] = {};
    // The last byte is held back and stays zero, so `out` is terminated whatever the conversion
    // does.
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out - 1, nullptr, nullptr);
    return out;
}

void Log(const std::string& line)
{
    const std::string path = Setting("STANDIN_LOG");
    if (path.empty()) {
        return;
    }
    // Opened and closed for each line, so a reader sees the line as soon as the call is over.
    // Binary mode keeps the line end a single byte. A log that can't be opened doesn't change what
    // the COM call returns.
    FILE* file = std::fopen(path.c_str(), "ab");
    if (file != nullptr) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

BOOL CALLBACK AddRect(HMONITOR monitor, HDC, LPRECT, LPARAM context)
{
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) {
        reinterpret_cast<std::vector<RECT>*>(context)->push_back(info.rcMonitor);
    }
    // TRUE keeps the enumeration going, even past a monitor whose details could not be read; that
    // one gets no index.
    return TRUE;
}

std::vector<RECT> Monitors()
{
    std::vector<RECT> rects;
    EnumDisplayMonitors(nullptr, nullptr, AddRect, reinterpret_cast<LPARAM>(&rects));
    if (!Setting("STANDIN_MIRROR").empty() && !rects.empty()) {
        // Monitors A, B become A, A, B: the twins share a rectangle but have different ids, and B
        // moves from index 1 to 2. STANDIN_FAIL counts in this longer list.
        rects.insert(rects.begin() + 1, rects.front());
    }
    return rects;
}

std::wstring IdOf(size_t index)
{
    return L"\\\\?\\DISPLAY#StandIn#" + std::to_wstring(index);
}

// The index an id names, or -1.
int IndexOf(LPCWSTR id, size_t count)
{
    // A null id skips the loop and gives -1, like an unknown one.
    for (size_t i = 0; id != nullptr && i < count; ++i) {
        if (IdOf(i) == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

class StandIn : public IDesktopWallpaper {
public:
    StandIn() { InterlockedIncrement(&g_objects); }
    virtual ~StandIn() { InterlockedDecrement(&g_objects); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, kInterface)) {
            *object = static_cast<IDesktopWallpaper*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        const ULONG left = InterlockedDecrement(&refs_);
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetWallpaper(LPCWSTR monitorID, LPCWSTR wallpaper) override
    {
        const std::vector<RECT> monitors = Monitors();
        const int index = IndexOf(monitorID, monitors.size());
        const std::string fail = Setting("STANDIN_FAIL");
        // "all" is compared before atoi, which would read it as 0 and fail the first monitor only.
        // An unknown id fails whatever the setting.
        const bool fails = index < 0 || fail == "all" || (!fail.empty() && std::atoi(fail.c_str()) == index);
        std::string copy = "-";
        const std::string copies = Setting("STANDIN_COPIES");
        if (!fails && !copies.empty()) {
            // Only calls that succeed take a number, whichever monitor they name: after a success,
            // a failure and a success, the folder holds 1.bmp and 2.bmp.
            copy = copies + "\\" + std::to_string(++g_copies) + ".bmp";
            std::wstring wide(copy.begin(), copy.end());
            // FALSE lets a copy replace one left by an earlier process. A failed copy shows only
            // in the log; the caller still gets S_OK.
            if (!CopyFileW(wallpaper, wide.c_str(), FALSE)) {
                copy = "uncopied";
            }
        }
        // The last word is "failed", "uncopied", the copy's path, or "-" when no folder is set.
        Log("SetWallpaper " + std::to_string(index) + " " + Narrow(wallpaper) + " " + (fails ? "failed" : copy));
        return fails ? E_FAIL : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetWallpaper(LPCWSTR, LPWSTR* wallpaper) override
    {
        *wallpaper = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorDevicePathAt(UINT monitorIndex, LPWSTR* monitorID) override
    {
        *monitorID = nullptr;
        // Logged before the range check, so calls past the last monitor are recorded too.
        Log("GetMonitorDevicePathAt " + std::to_string(monitorIndex));
        if (monitorIndex >= Monitors().size()) {
            return E_INVALIDARG;
        }
        // The caller owns the returned string and frees it with CoTaskMemFree; the extra character
        // is the terminator.
        const std::wstring id = IdOf(monitorIndex);
        *monitorID = static_cast<LPWSTR>(CoTaskMemAlloc((id.size() + 1) * sizeof(WCHAR)));
        if (*monitorID == nullptr) {
            return E_OUTOFMEMORY;
        }
        lstrcpyW(*monitorID, id.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorDevicePathCount(UINT* count) override
    {
        *count = static_cast<UINT>(Monitors().size());
        Log("GetMonitorDevicePathCount " + std::to_string(*count));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMonitorRECT(LPCWSTR monitorID, RECT* displayRect) override
    {
        const std::vector<RECT> monitors = Monitors();
        const int index = IndexOf(monitorID, monitors.size());
        Log("GetMonitorRECT " + std::to_string(index));
        if (index < 0) {
            return E_INVALIDARG;
        }
        *displayRect = monitors[static_cast<size_t>(index)];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetBackgroundColor(COLORREF) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBackgroundColor(COLORREF*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPosition(DESKTOP_WALLPAPER_POSITION position) override
    {
        Log("SetPosition " + std::to_string(position));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPosition(DESKTOP_WALLPAPER_POSITION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSlideshow(IShellItemArray*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSlideshow(IShellItemArray**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS, UINT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSlideshowOptions(DESKTOP_SLIDESHOW_OPTIONS*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AdvanceSlideshow(LPCWSTR, DESKTOP_SLIDESHOW_DIRECTION) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStatus(DESKTOP_SLIDESHOW_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Enable(WINBOOL) override { return E_NOTIMPL; }

private:
    // Starts at 1 for the creator, which must call Release once.
    LONG refs_ = 1;
};

// The one factory is a static object that is never deleted, so its reference counts are constants
// and it is left out of g_objects.
class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        Log("CreateInstance");
        StandIn* standIn = new StandIn();
        const HRESULT result = standIn->QueryInterface(riid, object);
        // Gives up the creator's reference. After a successful QueryInterface the count goes from
        // 2 to 1, the client's; after a refused one it goes from 1 to 0 and the object is deleted.
        standIn->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

extern "C" __declspec(dllexport) HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    if (!IsEqualCLSID(clsid, kClass)) {
        *object = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return g_factory.QueryInterface(riid, object);
}

extern "C" __declspec(dllexport) HRESULT __stdcall DllCanUnloadNow()
{
    // Clients holding only the factory don't keep the DLL loaded; StandIn objects do.
    return g_objects == 0 ? S_OK : S_FALSE;
}
