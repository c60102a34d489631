#include "util/ProgramMessage.h"

namespace {

// Longer than any text of the program, a path of 260 characters included.
constexpr int kWideTextChars = 1024;

// `text` converted from `codePage` into `wide`; false when the code page is
// missing or the text does not fit.
bool Widen(const char* text, UINT codePage, wchar_t* wide)
{
    return text != nullptr && MultiByteToWideChar(codePage, 0, text, -1, wide, kWideTextChars) > 0;
}

int ShowMessage(HWND owner, const char* text, UINT textCodePage, const char* caption, UINT flags)
{
    wchar_t wideText[kWideTextChars];
    wchar_t wideCaption[kWideTextChars];
    if (Widen(text, textCodePage, wideText) && Widen(caption, kProgramCodePage, wideCaption)) {
        return MessageBoxW(owner, wideText, wideCaption, flags);
    }
    return MessageBoxA(owner, text, caption, flags);
}

}  // namespace

int ShowProgramMessage(HWND owner, const char* text, const char* caption, UINT flags)
{
    return ShowMessage(owner, text, kProgramCodePage, caption, flags);
}

int ShowSystemTextMessage(HWND owner, const char* text, const char* caption, UINT flags)
{
    return ShowMessage(owner, text, CP_ACP, caption, flags);
}
