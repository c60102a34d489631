// A plug-in that only announces a filter (FIXTURE_FILTER, from the generated
// FixtureFilter.h of each build) and claims files starting with "SAME"; it
// decodes nothing. Built without FIXTURE_FILTER it has no GetPluginInfo.
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "susie/SusieApi.h"
#include "tests/plugins/HeadRecorder.h"

#ifdef FIXTURE_HAS_FILTER
#include "FixtureFilter.h"
#include "tests/plugins/PluginInfo.h"

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    return AnswerPluginInfo({"Filter fixture", FIXTURE_FILTER, "Nothing"}, infoNumber, buffer, bufferSize);
}
static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
#endif

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR, DWORD data)
{
    return std::memcmp(RecordHead(data), "SAME", 4) == 0 ? 1 : 0;
}

static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
