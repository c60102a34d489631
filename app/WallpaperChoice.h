// Which picture of the tree the desktop shows now, so that a draw can pass
// over it.
#pragma once

// Writes into `out` (a path buffer) the picture that the desktop shows, as
// the candidate list names it: the round's last picture (see RoundMemory.h)
// when the wallpaper setting is that picture or `convertedPath`, the file a
// conversion writes, so that a converted picture is known by its source;
// else the wallpaper setting itself. `out` is empty when neither is known.
// The round must be open.
void FindShownPicture(const char* convertedPath, char* out);
