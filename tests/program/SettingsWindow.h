// The settings dialog of an installed copy of the program, opened for a test.
#pragma once

#include <windows.h>

#include <memory>

#include "tests/program/ProgramDriver.h"

struct SettingsWindow {
    // Starts the program and waits for its dialog: on the first start when
    // the copy has no option file, else with Shift held.
    explicit SettingsWindow(const InstalledProgram& program);

    HWND Item(int id) const { return GetDlgItem(dialog, id); }
    bool Checked(int id) const { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
    // True while the dialog is there and takes messages: the command it
    // was handling has ended.
    bool Open() const;
    // True when the dialog is still there after handling every message
    // posted to it so far (such as a WM_CLOSE of its last command).
    bool StaysOpen() const;
    // Waits for the program's end after the dialog was told to close; exit code 0.
    void ExpectClosed();

    std::unique_ptr<RunningProgram> run;
    HWND dialog = nullptr;
};

// A message box of the dialog's process, or of a process it started, other
// than the dialog: its contents,
// with the box in *box (null, and a failure, when none came).
BoxContents WaitForBox(const SettingsWindow& settings, HWND* box);

// Presses OK in a message box and waits for it to go.
void Dismiss(HWND box);
