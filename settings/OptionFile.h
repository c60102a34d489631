// option.ini: section OPTION with the keys dir, plugin, size, save,
// bitmapOnly, noRepeat, eachMonitor, fit, orientation, span, interval,
// onUnlock, onResume, hotkey, atLogon, holdFullScreen, holdOnBattery,
// favorites, dir2 .. dir16, levels .. levels16, monitors .. monitors16,
// folderWeight, skip and skipHidden, read and written whole.
#pragma once

#include "settings/OptionData.h"
#include "util/MultibyteText.h"

// Full path of the option file that WriteOption writes to.
extern char g_iniPath[kPathBufferSize];

// `skip` when option.ini has no such key: the folders that systems, NAS
// boxes and the recycle bin keep for themselves, and every name that begins
// with a dot.
extern const char kDefaultSkip[];

// Fills every field of `option` from the file at `iniPath`; a missing file,
// section or key gives that field's default (empty texts, size 0, save 1,
// bitmapOnly 0, noRepeat 1, eachMonitor 1, fit 0, orientation 0, span 0,
// interval 0, onUnlock 1, onResume 1, hotkey 0, atLogon 0, holdFullScreen 1,
// holdOnBattery 0, favorites empty, levels 5, folderWeight 0, skip
// kDefaultSkip (an empty value stays empty), skipHidden 1). Keys are found as the platform's profile functions find
// them; the file may be in the ANSI code page, or in UTF-16 or UTF-8 after a
// byte-order mark. Folder texts are cut to 260 bytes, monitor lists to 63
// and skip to 1023, after a whole character. The
// keys after bitmapOnly take a value that is missing or not a decimal number
// as their default; numbers are kept as they stand, unknown ones included.
// The file is read in one go (see ReadSmallFile), so that a save at the same
// moment never fails for it. Returns 1 when the file was read, is missing,
// or is no option file (a directory, larger than 16 MiB, UTF-16 that does
// not decode: every field its default); 0, every field its default, when it
// is there but cannot be read now (another program holds it still after a
// moment, memory ran out), or either pointer is null, when nothing is filled.
int ReadOption(OptionData* option, const char* iniPath);

// Writes every key of `option` to g_iniPath (those of the folders and the
// walk's rules, from dir2 on, only where the value is not the default or
// the file has the key: a folder not given has only default values),
// leaving every other key and
// section of the file as it was, in the file's own encoding: the whole file
// is written anew and moved over the old one (see ReplaceFileAtomically), so
// that a reader finds the old file or the new one and never a mix. Keys and
// sections are set as WritePrivateProfileString sets them. Returns 1 when the file was written
// (or `option` is null, when nothing is written); 0 when it could not be, or
// the old one could not be read, and the file is then as it was.
int WriteOption(const OptionData* option);

// Writes `key` of section OPTION to g_iniPath as signed decimal, the file
// written whole as by WriteOption. Returns non-zero on success, 0 when the
// write failed, and the file is then as it was.
int WriteOptionInt(const char* key, int value);

// As WriteOptionInt, for a text in the ANSI code page (stored as the file's
// other texts are).
int WriteOptionText(const char* key, const char* value);
