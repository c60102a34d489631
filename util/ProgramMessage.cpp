#include "util/ProgramMessage.h"

#include <new>
#include <string>
#include <vector>

namespace {

// Longer than any text of the program, a path of 260 characters included.
constexpr int kWideTextChars = 1024;
// More than a run shows: a message for each plug-in that does not load.
constexpr size_t kMostHeld = 32;

struct HeldMessage {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT flags;
};

bool g_quiet;
int g_holds;
std::vector<HeldMessage> g_held;
wchar_t g_first[kWideTextChars];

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

void KeepFirst(const wchar_t* text)
{
    if (g_first[0] != L'\0') {
        return;
    }
    int length = 0;
    while (text[length] != L'\0' && text[length] != L'\r' && text[length] != L'\n' && length < kWideTextChars - 1) {
        g_first[length] = text[length];
        ++length;
    }
    g_first[length] = L'\0';
}

bool IsQuestion(UINT flags)
{
    return (flags & MB_TYPEMASK) != MB_OK;
}

// True when the message is kept for later instead of shown.
bool Hold(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
    if (g_holds == 0 || IsQuestion(flags)) {
        return false;
    }
    try {
        if (g_held.size() < kMostHeld) {
            g_held.push_back(HeldMessage{owner, text, caption, flags});
        }
    } catch (const std::bad_alloc&) {
        // Then that message is lost, as one nobody can be shown.
    }
    return true;
}

int ShowWide(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
    KeepFirst(text);
    if (g_quiet) {
        return IsQuestion(flags) ? IDCANCEL : IDOK;
    }
    if (Hold(owner, text, caption, flags)) {
        return IDOK;
    }
    return MessageBoxW(owner, text, caption, flags);
}

}  // namespace

int ShowProgramMessageWithPath(HWND owner, const char* text, const char* path, const char* caption, UINT flags)
{
    wchar_t wideText[kWideTextChars];
    wchar_t wideCaption[kWideTextChars];
    const int length = Widen(text, kProgramCodePage, wideText, kWideTextChars);
    if (length >= 0 && Widen(path, CP_ACP, wideText + length, kWideTextChars - length) >= 0 &&
        Widen(caption, kProgramCodePage, wideCaption, kWideTextChars) >= 0) {
        return ShowWide(owner, wideText, wideCaption, flags);
    }
    // Without code page 932 the bytes are shown as the system reads them.
    char joined[kWideTextChars];
    wsprintfA(joined, "%.300s%.720s", text != nullptr ? text : "", path != nullptr ? path : "");
    if (Widen(joined, CP_ACP, wideText, kWideTextChars) >= 0 &&
        Widen(caption != nullptr ? caption : "", CP_ACP, wideCaption, kWideTextChars) >= 0) {
        return ShowWide(owner, wideText, wideCaption, flags);
    }
    if (g_quiet) {
        return IsQuestion(flags) ? IDCANCEL : IDOK;
    }
    return MessageBoxA(owner, joined, caption, flags);
}

int ShowProgramMessageWithWidePath(HWND owner, const char* text, const wchar_t* path, const char* caption, UINT flags)
{
    wchar_t wideText[kWideTextChars];
    wchar_t wideCaption[kWideTextChars];
    const int length = Widen(text, kProgramCodePage, wideText, kWideTextChars);
    const int pathLength = lstrlenW(path);
    if (length < 0 || pathLength >= kWideTextChars - length ||
        Widen(caption, kProgramCodePage, wideCaption, kWideTextChars) < 0) {
        return ShowProgramMessage(owner, text, caption, flags);
    }
    lstrcpyW(wideText + length, path);
    return ShowWide(owner, wideText, wideCaption, flags);
}

int ShowProgramMessage(HWND owner, const char* text, const char* caption, UINT flags)
{
    return ShowProgramMessageWithPath(owner, text, "", caption, flags);
}

void QuietProgramMessages()
{
    g_quiet = true;
}

void HoldProgramMessages()
{
    ++g_holds;
}

void ReleaseProgramMessages()
{
    if (g_holds == 0 || --g_holds > 0) {
        return;
    }
    std::vector<HeldMessage> held;
    held.swap(g_held);
    for (const HeldMessage& message : held) {
        MessageBoxW(message.owner, message.text.c_str(), message.caption.c_str(), message.flags);
    }
}

const wchar_t* FirstProgramMessage()
{
    return g_first;
}
