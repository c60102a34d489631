#include "companion/NextKey.h"

#include <commctrl.h>

int RegisterNextKey(HWND window, int id, int stored)
{
    const UINT key = static_cast<UINT>(stored) & 0xFF;
    const UINT flags = (static_cast<UINT>(stored) >> 8) & 0xFF;
    if (stored <= 0 || stored > 0xFFFF || key == 0) {
        return 0;
    }
    // The control's flags and RegisterHotKey's modifiers order Shift and Alt
    // the other way round; HOTKEYF_EXT only tells which of two keys was hit.
    UINT modifiers = 0;
    if (flags & HOTKEYF_SHIFT) {
        modifiers |= MOD_SHIFT;
    }
    if (flags & HOTKEYF_CONTROL) {
        modifiers |= MOD_CONTROL;
    }
    if (flags & HOTKEYF_ALT) {
        modifiers |= MOD_ALT;
    }
    return RegisterHotKey(window, id, modifiers, key) ? 1 : 0;
}
