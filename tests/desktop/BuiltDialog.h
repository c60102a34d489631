// The settings dialog made from the built program's own template, laid out
// by the dialog manager at the screen's DPI with its font, and no code of
// the program's behind it: what the template itself shows.
#pragma once

#include <windows.h>

struct BuiltDialog {
    // Declares the process DPI-aware first, so that the dialog is laid out
    // at the rig's DPI. `dialog` is null when the program or its template
    // could not be loaded.
    BuiltDialog();
    ~BuiltDialog();
    BuiltDialog(const BuiltDialog&) = delete;
    BuiltDialog& operator=(const BuiltDialog&) = delete;

    HMODULE program = nullptr;
    HWND dialog = nullptr;
};
