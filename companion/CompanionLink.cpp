/*
 * Finds the companion by its window class and hands it a run's result.
 */
#include "companion/CompanionLink.h"

HWND FindCompanion()
{
    return FindWindowW(kCompanionClass, nullptr);
}

void TellCompanionLastTry(const wchar_t* failure)
{
    HWND companion = FindCompanion();
    if (companion == nullptr) {
        return;
    }
    COPYDATASTRUCT data = {};
    data.dwData = kCompanionLastTry;
    // In bytes with the terminator: an empty text gives 2, one of 3 characters 8.
    data.cbData = static_cast<DWORD>((lstrlenW(failure) + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t*>(failure);
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(companion, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, &answer);
}
