// The round of a run's wallpaper folders: which of their pictures have been
// shown since the round began, and which one was set last. It is kept
// across runs in a small file of the data folder, one per wallpaper folder
// holding that folder's pictures (see RoundFile.h), and held in memory for
// one change run over that run's candidate list, one round over all of it.
//
// A run opens the round after the walk, draws as often as it has pictures to
// set (each draw counts as shown at once, so several draws of one run never
// meet while others are left), drops what it cannot set, and closes the
// round, which writes the file once.
#pragma once

// 1: a draw first picks one of the folders that have a candidate for it,
// each as likely as another, then a candidate of that folder (see
// GetWallpaperFolderAt); 0: every candidate as likely as another. Set by the
// change run from `folderWeight`; 0 when the process starts.
extern int g_folderWeight;

// Starts the run's round, kept in `dataDir`, over the candidate list as the
// walks left it. folders[f] (f < `folderCount`) is the full path of the
// run's folder f as it was walked (see GetWallpaperFolderAt), or null or ""
// for a folder the run did not walk, whose round file is left alone. Every
// candidate whose path, and size and write time as the walk listed them
// (see GetWallpaperStampAt), a walked folder's round file names counts as
// shown; the file system is not asked again. A candidate that no walk
// listed never counts as shown. A missing, damaged, truncated, foreign or
// over-large (32 MiB) file counts nothing as shown. Returns 1; 0 when memory
// for the round ran out, and no draw may be made. The candidate list must
// not change until CloseRound.
int OpenRound(const char* dataDir, const char* const* folders, int folderCount);

// The path of the picture set last, as the round files keep it (the source
// of a converted picture, never convert.bmp); "" when unknown.
const char* GetRoundLastPicture();

// Which candidate positions suit a draw (for example the pictures of one
// monitor's size): non-zero for a position that may be drawn.
typedef int (*RoundEligibility)(int index, void* context);

// Draws the position of a candidate that `eligible` accepts (null accepts
// all), that is not one of the `avoidCount` paths of `avoid` (compared byte
// for byte; what the screen shows now) and that was not dropped. With
// `noRepeat` it draws among those not shown in the round; when none is left
// and every other candidate has been shown too, a new round begins, whose
// first draw also passes over the last picture of the old one while another
// is left. Without `noRepeat`, or when the round leaves none for this draw,
// it draws among those not drawn in this run, then among all that remain.
// The drawn one counts as shown from then on. Returns -1 when no candidate
// qualifies. The generator (RandomDraw.h) must have been seeded.
int DrawRoundPicture(int noRepeat, RoundEligibility eligible, void* context, const char* const* avoid,
                     int avoidCount);

// The candidate at `index` could not be set: it is not drawn again in this
// run and does not count as shown.
void DropRoundPicture(int index);

// The candidate at `index` is now the wallpaper: it becomes the last picture.
void SetRoundLastPicture(int index);

// Ends the run's round. When a last picture was set in this run, writes the
// round file of each walked folder atomically (see AtomicFile.h): the
// folder, the last picture and the folder's shown candidates with the sizes
// and write times the walk listed; pictures that were not listed in this
// run, or not by a walk, drop out. Returns 1 when every such file was
// written, 0 when nothing was set or a write failed.
int CloseRound();
