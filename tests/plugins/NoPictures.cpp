// GetPictureInfo and GetPicture for test plug-ins that only announce and
// accept files: both answer "not implemented".
#include <windows.h>

#include <type_traits>

#include "susie/SusieApi.h"
#include "plugins/common/SusieResult.h"

extern "C" __declspec(dllexport) int WINAPI GetPictureInfo(LPCSTR, LONG, UINT, SusiePictureInfo*)
{
    return kNotImplemented;
}

extern "C" __declspec(dllexport) int WINAPI GetPicture(LPCSTR, LONG, UINT, HLOCAL*, HLOCAL*,
                                                       SusieProgressCallback, LONG)
{
    return kNotImplemented;
}

static_assert(std::is_same_v<decltype(&GetPictureInfo), SusieGetPictureInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&GetPicture), SusieGetPicture>, "Susie signature");
