// The settings dialog IDD_OPTION_DIALOG: edits, saves and tries the settings.
#pragma once

#include <windows.h>

#include "settings/OptionData.h"

// The dialog's working copy of the settings: read from option.ini when the
// dialog opens, refilled from the controls before a save or a change run.
extern OptionData g_option;

// Dialog procedure of IDD_OPTION_DIALOG, shown modally with initial value 0
// (no icon in the caption) or as ShowOptionDialog shows it.
// It finds option.ini beside the executable (and makes the executable's
// directory the current one), and ends the dialog only on WM_CLOSE, with
// result 1. Returns TRUE for the messages it handles, FALSE for the others.
INT_PTR CALLBACK OptionDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows IDD_OPTION_DIALOG modally, without owner, with the program's icon in
// its caption, and returns its result when it has closed.
INT_PTR ShowOptionDialog();
