/*
 * Makes the dialog from the program file loaded as data, with a procedure that handles nothing,
 * and releases both in reverse order.
 */
#include "tests/desktop/BuiltDialog.h"

#include <commctrl.h>

#include <string>

#include "tests/desktop/DpiAwareness.h"
#include "tests/support/TestFiles.h"

namespace {

INT_PTR CALLBACK LeaveAlone(HWND, UINT, WPARAM, LPARAM)
{
    // FALSE leaves the message to the dialog manager.
    return FALSE;
}

}  // namespace

BuiltDialog::BuiltDialog()
{
    AwareOfDpi();
    // A control whose class is not registered would make the dialog's creation fail.
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_HOTKEY_CLASS | ICC_STANDARD_CLASSES};
    if (!InitCommonControlsEx(&classes)) {
        return;
    }
    const std::string built = TestProgramDir() + "\\..\\..\\Velmora.exe";
    program = LoadLibraryExA(built.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (program != nullptr) {
        dialog = CreateDialogParamW(program, L"IDD_OPTION_DIALOG", nullptr, LeaveAlone, 0);
    }
}

BuiltDialog::~BuiltDialog()
{
    if (dialog != nullptr) {
        DestroyWindow(dialog);
    }
    if (program != nullptr) {
        FreeLibrary(program);
    }
}
