// The shortcut to the program in the user's Startup folder, which Windows
// starts at every logon.
#pragma once

// Makes (or replaces) Velmora.lnk in the user's Startup folder: a shortcut
// to the running executable with the executable's folder as working
// directory. Returns 1 when the shortcut is saved; 0 when it is not, and a
// shortcut there before is then as it was.
int MakeStartupShortcut();

// Removes Velmora.lnk from the Startup folder when it leads to the running
// executable; a shortcut of another copy of the program is left alone.
// Returns 1 when no shortcut to this executable is left there, also when
// the system names no Startup folder or the one it names is not there; 0
// when one could not be removed.
int RemoveStartupShortcut();

// 1 when Velmora.lnk in the Startup folder leads to the running executable.
int HasStartupShortcut();
