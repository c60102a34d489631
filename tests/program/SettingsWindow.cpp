/*
 * Opens the settings dialog of an installed program and follows it until it closes. The
 * constructor starts the process and keeps it with the dialog's window; the other functions work
 * on these two. A test can then ask whether the dialog still answers, wait for a message box
 * beside it, and finally wait for the process to end.
 */
#include "tests/program/SettingsWindow.h"

#include <gtest/gtest.h>

#include "resources/ResourceIds.h"

SettingsWindow::SettingsWindow(const InstalledProgram& program)
{
    if (FileExists(program.IniPath())) {
        // Shift has to be down before the process starts and stay down until the dialog is
        // visible; leaving this block releases it.
        ShiftHeld shift;
        run = std::make_unique<RunningProgram>(program.exe);
        dialog = run->WaitForSettings();
    } else {
        run = std::make_unique<RunningProgram>(program.exe);
        dialog = run->WaitForSettings();
    }
    EXPECT_NE(dialog, nullptr) << "the settings dialog did not open";
    // The dialog runs its plug-in commands in processes of their own.
    run->WatchChildren();
}

bool SettingsWindow::Open() const
{
    DWORD_PTR result = 0;
    return dialog != nullptr && IsWindowVisible(dialog) &&
           SendMessageTimeoutA(dialog, WM_NULL, 0, 0, SMTO_NORMAL, kWaitMs, &result) != 0;
}

bool SettingsWindow::StaysOpen() const
{
    if (!Open()) {
        return false;
    }
    // A message posted now is handled after those posted before it.
    HWND box = Item(IDC_TEMPORARY);
    const bool was = Checked(IDC_TEMPORARY);
    PostMessageA(box, BM_SETCHECK, was ? BST_UNCHECKED : BST_CHECKED, 0);
    // A changed check mark proves that the messages posted earlier were handled; the old state is
    // put back below.
    WaitUntil([&] { return !IsWindow(dialog) || Checked(IDC_TEMPORARY) != was; });
    if (!IsWindow(dialog)) {
        return false;
    }
    SendMessageA(box, BM_SETCHECK, was ? BST_CHECKED : BST_UNCHECKED, 0);
    return true;
}

void SettingsWindow::ExpectClosed()
{
    DWORD code = 1;
    ASSERT_TRUE(run->WaitForExit(&code)) << "the dialog did not close";
    EXPECT_EQ(code, 0u);
}

BoxContents WaitForBox(const SettingsWindow& settings, HWND* box)
{
    *box = settings.run->WaitForOtherDialog(settings.dialog);
    EXPECT_NE(*box, nullptr) << "no message box";
    return *box != nullptr ? ReadBox(*box) : BoxContents();
}

void Dismiss(HWND box)
{
    PostClick(box, IDOK);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); })) << "the message box stayed";
}
