#include "util/ProgramMessage.h"

namespace {

// Longer than any text of the program, a path of 260 characters included.
constexpr int kWideTextChars = 1024;

// `text` converted from `codePage` into `wide` (`room` characters, the
// terminator included); the length written, or -1 when the code page is
// missing or the text does not fit. An empty text gives 0.
int Widen(const char* text, UINT codePage, wchar_t* wide, int room)
{
    if (text == nullptr || room <= 0) {
        return -1;
    }
    if (text[0] == '\0') {
        wide[0] = L'\0';
        return 0;
    }
    const int written = MultiByteToWideChar(codePage, 0, text, -1, wide, room);
    return written > 0 ? written - 1 : -1;
}

}  // namespace

int ShowProgramMessageWithPath(HWND owner, const char* text, const char* path, const char* caption, UINT flags)
{
    wchar_t wideText[kWideTextChars];
    wchar_t wideCaption[kWideTextChars];
    const int length = Widen(text, kProgramCodePage, wideText, kWideTextChars);
    if (length >= 0 && Widen(path, CP_ACP, wideText + length, kWideTextChars - length) >= 0 &&
        Widen(caption, kProgramCodePage, wideCaption, kWideTextChars) >= 0) {
        return MessageBoxW(owner, wideText, wideCaption, flags);
    }
    char joined[kWideTextChars];
    wsprintfA(joined, "%.300s%.720s", text != nullptr ? text : "", path != nullptr ? path : "");
    return MessageBoxA(owner, joined, caption, flags);
}

int ShowProgramMessage(HWND owner, const char* text, const char* caption, UINT flags)
{
    return ShowProgramMessageWithPath(owner, text, "", caption, flags);
}
