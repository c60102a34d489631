// The kept list of one wallpaper folder: what its last walk listed, folder
// by folder in walk order, with each folder's write time and identity, so
// that a start asks a folder unchanged since only for its time.
//
// The file is binary: a head (the folder, the walk's rules, the volume, the
// time of the last full walk), then for each folder its name below its
// parent, level, write time and identity, its files (name, size, write time)
// and a digest of its entries, then a trailer with the counts and a checksum
// of everything before it. A reader checks the whole file before it hands
// anything on, and reads it in blocks: its size grows with the library, not
// its memory.
#pragma once

#include <windows.h>

#include "util/DirectoryWalk.h"
#include "util/MultibyteText.h"

// A list larger than this is none: far above any library (two million
// pictures of 200-byte names take about 450 MiB).
constexpr LONGLONG kMaxKeptListBytes = 1024ll << 20;

struct KeptListHead {
    unsigned long long rules;  // a digest of the walk's levels, formats and folders left out
    DWORD serial;              // the volume's serial number
    bool distrusted;           // a full walk found a listing changed under an unchanged time
    unsigned long long lastFullWalk;  // a FILETIME as one number
};

// A folder as the file system knows it, whatever path reaches it.
struct FolderId {
    DWORD serial;
    DWORD indexHigh;
    DWORD indexLow;
    bool known;
};

struct KeptFolder {
    int level;  // 0 for the top folder
    char name[kPathBufferSize];  // "" for the top folder
    unsigned long long writeTime;
    FolderId id;
    LONGLONG offset;  // where its record begins in the file
};

// A digest of a folder's entries that does not depend on their order.
unsigned long long AddEntryDigest(unsigned long long digest, const char* name, bool folder);

struct KeptListReader {
    HANDLE file;
    char block[64 * 1024];
    DWORD length;
    DWORD position;
    LONGLONG blockOffset;  // where `block` begins in the file
    bool failed;
    bool filesPending;            // between a folder's record and its end
    unsigned long long digest;    // the last folder's, once its files were read
};

// Called for each folder's record as the list is checked, in walk order.
typedef void (*KeptFolderVisit)(const KeptFolder& folder, void* context);

// Reads and checks the whole list in `file` (open for reading, at its
// start): its form, its trailer's counts and checksum, and that it is the
// list of `top` (the folder exactly as the walk is given it) whose head says
// `head->rules` and `head->serial`, showing `visit` (may be null) every
// folder's record meanwhile. On success fills the rest of `head`, leaves
// `reader` at the first folder's record and returns true; false for a list
// that is damaged, cut short, another folder's, over its limit, for other
// rules or another volume, and `reader` is then not to be used.
bool BeginKeptList(HANDLE file, const char* top, KeptListHead* head, KeptListReader* reader,
                   KeptFolderVisit visit = nullptr, void* context = nullptr);

// The next folder's record when it is a child of a folder at `parentLevel`
// (-1: the top folder): fills `folder` and returns true; false, reading
// nothing, when the list goes on with another folder's sibling or ends.
// The folder's files are then to be read with NextKeptFile.
bool NextKeptFolder(KeptListReader* reader, int parentLevel, KeptFolder* folder);

// The next file of the folder last read: fills `name` (a path buffer) and
// `stamp` and returns true; false after its last, and reader->digest then
// holds the folder's digest.
bool NextKeptFile(KeptListReader* reader, char* name, FileStamp* stamp);

// Passes over the rest of the last folder's files, then every folder below
// it (at `level`) with theirs.
void SkipKeptFiles(KeptListReader* reader);
void SkipKeptFoldersBelow(KeptListReader* reader, int level);

// The checksum of a byte stream, taken a word at a time whatever pieces the
// stream comes in.
struct KeptChecksum {
    unsigned long long sum;
    unsigned long long carry;  // the bytes not yet of a whole word
    int carried;
};

// Writes a list. Until KeptListDiverges it writes nothing: the list it would
// write is the old one, byte for byte, up to where it diverges.
struct KeptListWriter {
    HANDLE file;
    char block[64 * 1024];
    DWORD length;
    LONGLONG written;
    bool lazy;
    bool failed;
    bool overLimit;
    KeptChecksum checksum;
    DWORD folders;
    unsigned long long files;
};

// Starts a list in `file` (open for writing, empty) with `head` for `top`.
// With `lazy`, the head is that of the list `reader` reads, and nothing is
// written until KeptListDiverges.
void BeginKeptListWriter(HANDLE file, const char* top, const KeptListHead& head, bool lazy, KeptListWriter* writer);

// From here on the list differs from the old one: copies the old list's
// bytes before `offset` (a record's or the end's place in it), then writes
// what follows. Does nothing once diverged.
void KeptListDiverges(KeptListWriter* writer, KeptListReader* reader, LONGLONG offset);

void PutKeptFolder(KeptListWriter* writer, const KeptFolder& folder);
void PutKeptFile(KeptListWriter* writer, const char* name, const FileStamp& stamp);
void PutKeptFolderEnd(KeptListWriter* writer, unsigned long long digest);

// Writes the trailer. True when the whole list was written; false when
// nothing was (still lazy), a write failed or the list grew over its limit
// (writer->overLimit).
bool EndKeptListWriter(KeptListWriter* writer);
