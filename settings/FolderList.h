// The settings dialog's group of wallpaper folders: the list of them, the
// selected one's path (its edit box and 参照), whether its sub-folders are
// walked and which monitors it serves.
#pragma once

#include <windows.h>

#include "settings/OptionData.h"

// Says that a folder's name has no spelling in the code page.
extern const char kNoExactSpelling[];

// Reads a folder edit box into `out` (a path buffer), cut to 260 bytes after
// a whole character, so that the text names the folder that was typed or
// pasted: GetWindowTextA would give look-alikes (José as Jose, another
// folder). A text that the code page cannot spell is taken in its short
// form. Returns 1; 0 when it has neither spelling, leaving `out` unchanged.
int ReadFolderText(HWND edit, char* out);

// As ReadFolderText, but refuses the text with a message owned by `dialog`.
int ReadFolderOrRefuse(HWND dialog, HWND edit, char* out);

// Fills the group from the folders of `option`, the monitors as the layout
// has them now; the first folder is selected. With no folder given the list
// holds one empty entry, which the edit box fills.
void InitFolderList(HWND dialog, const OptionData* option);

// Handles a notification or click of the group's controls (the edit box's
// changes included). Returns false for the ids of other controls.
bool FolderListCommand(HWND dialog, int id, int code);

// Writes the folders on screen into `option`: `dir`, `dir2` ... in list
// order with their levels and monitors, the places after them emptied.
// Returns 1; 0 when the selected folder's text cannot be spelled, which a
// message says, and `option` is then as it was.
int ReadFolderList(HWND dialog, OptionData* option);
