#include "tests/plugins/HeadRecorder.h"

#include <cstring>

#include "susie/SusieApi.h"

namespace {

int isSupportedCalls = 0;
BYTE lastHead[kSusieHeadSize] = {};

}  // namespace

const BYTE* RecordHead(DWORD data)
{
    ++isSupportedCalls;
    if (data != 0) {
        std::memcpy(lastHead, reinterpret_cast<const void*>(data), sizeof lastHead);
    } else {
        std::memset(lastHead, 0, sizeof lastHead);
    }
    return lastHead;
}

// How many times IsSupported was called since the DLL was loaded.
extern "C" __declspec(dllexport) int WINAPI FixtureIsSupportedCalls(void)
{
    return isSupportedCalls;
}

// The head that IsSupported was given last.
extern "C" __declspec(dllexport) void WINAPI FixtureLastHead(BYTE* out)
{
    std::memcpy(out, lastHead, sizeof lastHead);
}
