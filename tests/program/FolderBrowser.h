// Driving the program's folder browser from the tests.
#pragma once

#include <windows.h>

#include <string>

#include "tests/program/SettingsWindow.h"

// Clicks `button` of the settings dialog and waits for the browser it opens,
// which must be owned by the dialog and show `title`. Null (and a failure)
// when none opens.
HWND OpenBrowser(const SettingsWindow& settings, int button, const std::string& title);

// Presses a button of the browser and waits for the dialog's command to end.
void Press(const SettingsWindow& settings, HWND browser, int id);

// Selects the first subfolder of the browser's selected folder.
void SelectFirstSubfolder(HWND browser);
