// The desktop wallpaper: setting it and reading which picture is set.
#pragma once

// Makes the picture at `path` the desktop wallpaper of the running logon. With
// `save` nonzero the path is also stored as the Wallpaper value of
// HKEY_CURRENT_USER\Control Panel\Desktop, so that it is kept after the next
// logon. Returns 1 when the desktop took the picture, also when the key
// cannot be opened and the path is therefore not stored; 0 when the desktop
// refused it (nothing is stored then) and for a null or empty path, which
// changes nothing.
int SetWallpaper(const char* path, int save);

// Writes the current wallpaper path into `out` (a path buffer of 261 bytes).
// 0 and nothing written when `out` is null. On platform versions above 4
// the desktop setting is read: 1 when it was, and `out` is zero-terminated
// within its 261 bytes whatever the system wrote; 0 when it could not be
// read (as for a path longer than the buffer), and `out` is then empty. On
// version 4 and lower the Wallpaper value of the key above is read: 1 when
// it fits (it is then zero-terminated in `out`); 0 when the key cannot be
// opened, the value is missing or it has 261 bytes or more, in which case
// `out` is not written.
int GetCurrentWallpaper(char* out);
