// A plug-in that imports dephelper.dll at load time, so it loads only when
// Windows finds that DLL (beside the plug-in, with the altered search path).
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "susie/SusieApi.h"
#include "tests/plugins/PluginInfo.h"

extern "C" __declspec(dllimport) int WINAPI DepHelperValue(void);

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    return AnswerPluginInfo({"Dependent fixture", "*.dep", "Dependent file"}, infoNumber, buffer, bufferSize);
}

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR, DWORD data)
{
    // Asking the helper proves that the import really is bound.
    return data != 0 && std::memcmp(reinterpret_cast<const void*>(data), "DEP!", 4) == 0 &&
                   DepHelperValue() == 42
               ? 1
               : 0;
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
