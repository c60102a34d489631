// The companion: with an interval set, a normal start stays, without a
// window shown, as one process per logon session with an icon in the
// notification area, and changes the wallpaper on its timer, at unlock,
// after a resume, when the monitors change and on its key. Every change is
// the program itself started with a switch; the companion never loads a
// plug-in.
#pragma once

// Runs the companion of this logon session. When one runs already, asks it
// for a new picture and returns within a few seconds. Otherwise changes the
// wallpaper and stays until its menu's 終了 or a save of interval 0.
// `moduleDir` is the executable's folder, where option.ini is looked for
// (FindOptionFile); `dataDir` the data folder, where monitors.txt is read.
// Returns 0.
int RunCompanion(const char* moduleDir, const char* dataDir);
