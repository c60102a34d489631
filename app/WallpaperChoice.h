// Which picture of the tree the desktop shows now, so that a draw can pass
// over it.
#pragma once

// Writes into `out` (a path buffer) the picture that the desktop shows, as
// the candidate list names it, known by its source when it was converted:
// `remembered`, the picture the monitor memory names for the primary (may
// be null), when the wallpaper setting is that picture or `convertedPath`,
// the file a conversion writes; else the round's last picture (see
// RoundMemory.h) when the setting is that or `convertedPath`; else the
// wallpaper setting itself. `out` is empty when none is known. The round
// must be open.
void FindShownPicture(const char* convertedPath, const char* remembered, char* out);
