// A plug-in that announces several filters, FIXTURE_FILTERS at info numbers
// 2, 4, 6, ..., and then ends its list as FIXTURE_END says (values below);
// it decodes nothing.
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "FixtureFilters.h"
#include "susie/SusieApi.h"

namespace {

// After the list: answers 0, though it writes a filter.
constexpr int kAnswerZero = 0;
// After the list: answers 1 with an empty text.
constexpr int kEmptyText = 1;
// Never ends: every later even number repeats the last filter.
constexpr int kEndless = 2;
// Answers 0 to everything, the listed filters included.
constexpr int kSilent = 3;

const char* const kFilters[] = {FIXTURE_FILTERS};
constexpr int kCount = sizeof kFilters / sizeof kFilters[0];

int Answer(const char* text, LPSTR buffer, int bufferSize, bool silent)
{
    lstrcpynA(buffer, text, bufferSize);
    return silent ? 0 : lstrlenA(buffer);
}

}  // namespace

extern "C" __declspec(dllexport) int WINAPI GetPluginInfo(int infoNumber, LPSTR buffer, int bufferSize)
{
    if (buffer == nullptr || bufferSize <= 0 || infoNumber < 2 || infoNumber % 2 != 0) {
        return 0;
    }
    const bool silent = FIXTURE_END == kSilent;
    const int index = infoNumber / 2 - 1;
    if (index < kCount) {
        return Answer(kFilters[index], buffer, bufferSize, silent);
    }
    switch (FIXTURE_END) {
    case kAnswerZero:
        Answer("*.zzz", buffer, bufferSize, true);
        return 0;
    case kEmptyText:
        buffer[0] = '\0';
        return 1;
    case kEndless:
        return Answer(kFilters[kCount - 1], buffer, bufferSize, false);
    default:
        return 0;
    }
}

extern "C" __declspec(dllexport) int WINAPI IsSupported(LPCSTR, DWORD)
{
    return 0;
}

static_assert(std::is_same_v<decltype(&GetPluginInfo), SusieGetPluginInfo>, "Susie signature");
static_assert(std::is_same_v<decltype(&IsSupported), SusieIsSupported>, "Susie signature");
