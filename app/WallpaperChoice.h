// Choosing the candidate that becomes the wallpaper.
#pragma once

// Returns the position in the candidate list of an entry whose text differs
// from `current` (compared case-sensitively), or -1 when there is none: the
// list is empty or holds only `current`. A single entry is taken without a
// draw; otherwise positions are drawn with RandomIndex until one differs,
// so the generator must have been seeded.
int ChooseWallpaper(const char* current);
