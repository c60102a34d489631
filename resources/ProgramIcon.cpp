#include "resources/ProgramIcon.h"

namespace {

// LIM_SMALL and LIM_LARGE, which the headers declare only for Vista and later.
const int kMetricSmall = 0;
const int kMetricLarge = 1;

typedef HRESULT(WINAPI* LoadIconMetricProc)(HINSTANCE, PCWSTR, int, HICON*);

}  // namespace

HICON LoadProgramIcon(int id, bool small)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HICON icon = nullptr;
    // Looked up at run time: Windows XP's comctl32 has no LoadIconMetric, and
    // an import of it would keep the program from starting there.
    HMODULE controls = LoadLibraryA("comctl32.dll");
    if (controls != nullptr) {
        LoadIconMetricProc load =
            reinterpret_cast<LoadIconMetricProc>(reinterpret_cast<void*>(GetProcAddress(controls, "LoadIconMetric")));
        if (load != nullptr && FAILED(load(instance, MAKEINTRESOURCEW(id), small ? kMetricSmall : kMetricLarge, &icon))) {
            icon = nullptr;
        }
        FreeLibrary(controls);
    }
    if (icon == nullptr) {
        icon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON,
                                             GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON),
                                             GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON), LR_DEFAULTCOLOR));
    }
    return icon;
}
