// How other starts of the program reach a running companion: the class of
// its hidden window and the messages they post or send it.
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

// The running companion's window in this session's desktop, or null.
HWND FindCompanion();
