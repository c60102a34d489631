// Driving the program's folder browser from the tests.
#pragma once

#include <windows.h>

#include <string>

#include "tests/program/SettingsWindow.h"

// A fresh folder directly below C:\ for the folders a test browses, removed
// with everything in it when the object goes away. Not in the temporary
// folder, which the tests running alongside keep changing: Wine's browser
// knows a folder on the way to its starting folder by the folder's times, and
// misses the start when such a folder changes while the browser opens.
struct BrowsedFolder {
    explicit BrowsedFolder(const char* tag);
    ~BrowsedFolder();
    BrowsedFolder(const BrowsedFolder&) = delete;
    BrowsedFolder& operator=(const BrowsedFolder&) = delete;

    // path + "\" + relative
    std::string operator/(const std::string& relative) const { return path + "\\" + relative; }

    std::string path;
};

// Clicks `button` of the settings dialog and waits for the browser it opens,
// which must be owned by the dialog and show `title`. Null (and a failure)
// when none opens.
HWND OpenBrowser(const SettingsWindow& settings, int button, const std::string& title);

// Presses a button of the browser and waits for the dialog's command to end.
void Press(const SettingsWindow& settings, HWND browser, int id);

// Selects the first subfolder of the browser's selected folder.
void SelectFirstSubfolder(HWND browser);
