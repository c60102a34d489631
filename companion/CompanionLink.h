// How other starts of the program reach a running companion: the class of
// its hidden window and the messages they post or send it. The window's
// title is the icon's tip.
#pragma once

#include <windows.h>

constexpr wchar_t kCompanionClass[] = L"Velmora.Companion";

// Posted: a new picture, as the tray menu's 次の壁紙 gives one.
constexpr UINT kCompanionNext = WM_APP + 10;
// Posted after option.ini was saved: the companion reads it again, and
// ends when it says interval 0.
constexpr UINT kCompanionReload = WM_APP + 11;
// Sent: the answer is the stored value of the key the companion holds
// registered, 0 when none.
constexpr UINT kCompanionHeldKey = WM_APP + 12;
// Sent: the companion's timer interface. Moves the companion's clock
// forward by wParam seconds (0: not at all), does what has come due by
// then, and answers how many times its clock's timer has fired so far.
constexpr UINT kCompanionClock = WM_APP + 13;

// The running companion's window in this session's desktop, or null.
HWND FindCompanion();

// WM_COPYDATA's dwData for a run's word to the companion on how its last
// try went: the first line of what went wrong, in UTF-16 with its
// terminator; an empty text when nothing did.
constexpr ULONG_PTR kCompanionLastTry = 0x56656C31;

// Tells the running companion, if there is one, how the change run of this
// process went (`failure`: empty when it went well), so that its tip says
// it. Waits a few seconds at most.
void TellCompanionLastTry(const wchar_t* failure);
