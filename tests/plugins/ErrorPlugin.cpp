// Claims files starting with "ERR!" and then fails on them: GetPictureInfo
// reports broken data and GetPicture a read error, allocating nothing.
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "susie/SusieApi.h"
#include "tests/plugins/PluginInfo.h"
#include "plugins/common/SusieResult.h"

// AnswerPluginInfo picks among these by number: 1 the description, 2 the filter, 3 the format
// name.
extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    return AnswerPluginInfo({"Failing fixture", "*.err", "Error file"}, infoNumber, buffer, bufferSize);
}

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR, DWORD data)
{
    // `data` is the address of the file's head, passed as a number. Null is ruled out before
    // memcmp reads four bytes there.
    return data != 0 && std::memcmp(reinterpret_cast<const void*>(data), "ERR!", 4) == 0 ? 1 : 0;
}

// Leaves the caller's record unwritten.
extern "C" __declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR, LONG, UINT, SusiePictureInfo*)
{
    return kBrokenData;
}

// Neither handle is written and the progress callback is never called.
extern "C" __declspec(dllexport) int WINAPI GetPicture(LPCSTR, LONG, UINT, HLOCAL*, HLOCAL*,
                                                       SusieProgressCallback, LONG)
{
    return kReadError;
}

// A signature or calling convention that drifts from SusieApi.h stops the build here.
static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPictureInfo), SusieGetPictureInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPicture), SusieGetPicture>, "Susie signature");
