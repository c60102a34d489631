#include "app/PictureMemory.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/FolderFile.h"
#include "susie/SusiePluginManager.h"
#include "util/AtomicFile.h"
#include "util/DirectoryWalk.h"
#include "util/ExtensionFilter.h"
#include "util/FileLock.h"
#include "util/MultibyteText.h"

bool g_pictureMemoryOff = false;
DWORD g_memoryCheckpointMs = kMemoryCheckpointMs;

namespace {

// The file, all numbers little-endian:
//   magic (8 bytes), the folder key (u32 length, bytes),
//   the plug-ins in load order (u32 count; each u16 path length, path, u64
//   file size, u64 write time),
//   the pictures in walk order (u32 count; each u64 file size, u64 write
//   time, i32 width, i32 height, u8 reader, u8 measured, u16 name length,
//   the name relative to the folder),
//   the FNV-1a hash of every byte before it (u32) and the end mark.
// The hash tells a damaged file from a whole one; the end mark, a cut one.
const char kMagic[8] = {'V', 'l', 'm', 'P', 'i', 'c', 's', '1'};
const char kEndMark[4] = {'E', 'N', 'D', '.'};
// Far above any real library (some eight million pictures); the file is read
// a block at a time into blocks of its entries, so no block of its size is
// needed.
constexpr LONGLONG kMaxMemoryBytes = 512ll << 20;
constexpr int kEntryHeadBytes = 28;
constexpr int kTrailerBytes = 8;
constexpr DWORD kInBytes = 64 * 1024;
constexpr SIZE_T kBlockBytes = 64 * 1024;

// An entry's reader: a plug-in's place in the file's list, or one of these.
constexpr BYTE kBitmapReader = 255;
constexpr BYTE kNoReader = 254;
constexpr int kMaxPlugins = 254;

// Set in an entry's measured byte of the file read once the run used it, or
// met its name and learnt the picture anew.
constexpr BYTE kReusedBit = 0x80;
constexpr BYTE kMetBit = 0x40;
// Set in the measured byte of an entry measured in this run, whose reader is
// a place in the walk's plug-ins rather than the file's.
constexpr BYTE kFreshBit = 0x20;
constexpr BYTE kRunBits = kReusedBit | kMetBit | kFreshBit;

struct MemoryState {
    bool read;  // the file is read, the walk's plug-ins not yet known
    bool open;
    bool broken;   // memory ran out while learning: nothing is written
    bool changed;  // the file no longer says what the run learnt
    char path[kPathBufferSize];
    char folderKey[kPathBufferSize];
    char walkDir[kPathBufferSize];
    char extList[kPathBufferSize];
    int walkDirLength;
    int prefixLength;  // of a walked path, before its name in the folder
    // The entries of the file read, packed into blocks of the heap.
    std::vector<BYTE*> blocks;
    SIZE_T blockUsed;
    BYTE** entries;
    int entryCount;
    int reused;
    int cursor;  // the entry after the one found last
    int* table;  // entry positions by name hash, made at the first miss
    DWORD tableMask;
    // The file's plug-ins as it names them, until the walk's are known.
    bool parsed;
    std::vector<std::string> filePlugins;
    std::vector<FileStamp> filePluginStamps;
    // The plug-ins of the walk, and how the file's ones map to them.
    std::vector<CSusiePlugin*> plugins;
    std::vector<FileStamp> pluginStamps;
    std::vector<int> fileToCurrent;  // -1: not loaded now
    std::vector<bool> readerHolds;
    bool noReaderHolds;
    // What the run learnt, in walk order.
    std::vector<const BYTE*> learnt;
    // Checkpoints: when the last one ended, and whether the run learnt
    // anything since; none when the file names answers that a run without
    // plug-ins could not write again.
    DWORD checkpointAt;
    DWORD checkpointGap;
    bool unsaved;
    bool pluginAnswers;
    SIZE_T freshBytes;  // of the entries measured in this run
};

MemoryState g_memory = {};

DWORD HashBytes(DWORD hash, const void* data, SIZE_T size)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    for (SIZE_T i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

constexpr DWORD kHashStart = 2166136261u;

bool SameStamp(const FileStamp& a, const FileStamp& b)
{
    return a.size == b.size && a.writeTime == b.writeTime;
}

bool StampOf(const char* path, FileStamp* stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) {
        return false;
    }
    stamp->size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp->writeTime = (static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                       data.ftLastWriteTime.dwLowDateTime;
    return true;
}

// Reads the file's fields in order, a block at a time, hashing what it
// reads, never past the body's end.
struct FieldReader {
    HANDLE file;
    BYTE* buffer;  // kInBytes
    DWORD kept;
    DWORD at;
    LONGLONG left;  // bytes of the body not yet in the buffer
    DWORD hash;

    bool Take(void* out, SIZE_T size)
    {
        BYTE* to = static_cast<BYTE*>(out);
        while (size > 0) {
            if (at == kept && !Fill()) {
                return false;
            }
            const SIZE_T part = size < kept - at ? size : kept - at;
            std::memcpy(to, buffer + at, part);
            hash = HashBytes(hash, buffer + at, part);
            at += static_cast<DWORD>(part);
            to += part;
            size -= part;
        }
        return true;
    }
    bool Fill()
    {
        if (left <= 0) {
            return false;
        }
        const DWORD want = left < kInBytes ? static_cast<DWORD>(left) : kInBytes;
        DWORD read = 0;
        if (!ReadFile(file, buffer, want, &read, nullptr) || read != want) {
            return false;
        }
        left -= want;
        kept = want;
        at = 0;
        return true;
    }
    bool AtEnd() const { return at == kept && left == 0; }
};

// A decoded entry of the file's form, at `entry`.
struct EntryView {
    FileStamp stamp;
    LONG width;
    LONG height;
    BYTE reader;
    BYTE measured;
    WORD nameLength;
    const char* name;
};

EntryView ViewEntry(const BYTE* entry)
{
    EntryView view;
    std::memcpy(&view.stamp.size, entry, 8);
    std::memcpy(&view.stamp.writeTime, entry + 8, 8);
    std::memcpy(&view.width, entry + 16, 4);
    std::memcpy(&view.height, entry + 20, 4);
    view.reader = entry[24];
    view.measured = entry[25] & static_cast<BYTE>(~kRunBits);
    std::memcpy(&view.nameLength, entry + 26, 2);
    view.name = reinterpret_cast<const char*>(entry + kEntryHeadBytes);
    return view;
}

// Room for an entry of `bytes` in the blocks, or null when memory ran out.
BYTE* EntryRoom(SIZE_T bytes)
{
    MemoryState& m = g_memory;
    if (m.blocks.empty() || kBlockBytes - m.blockUsed < bytes) {
        BYTE* block = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, kBlockBytes));
        if (block == nullptr) {
            return nullptr;
        }
        try {
            m.blocks.push_back(block);
        } catch (const std::bad_alloc&) {
            HeapFree(GetProcessHeap(), 0, block);
            return nullptr;
        }
        m.blockUsed = 0;
    }
    BYTE* room = m.blocks.back() + m.blockUsed;
    m.blockUsed += bytes;
    return room;
}

// Reads the file of `fileBytes` bytes through `reader` and keeps its
// entries; false when it is not a memory of this folder, whole and well
// formed, or memory ran out.
bool ParseMemory(FieldReader& reader, LONGLONG fileBytes, std::vector<std::string>* pluginPaths,
                 std::vector<FileStamp>* pluginStamps)
{
    MemoryState& m = g_memory;
    char magic[sizeof kMagic];
    if (fileBytes < static_cast<LONGLONG>(sizeof kMagic + kTrailerBytes) || !reader.Take(magic, sizeof magic) ||
        std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
        return false;
    }
    DWORD keyLength = 0;
    char key[kPathBufferSize];
    if (!reader.Take(&keyLength, 4) || keyLength != static_cast<DWORD>(lstrlenA(m.folderKey)) ||
        !reader.Take(key, keyLength) || std::memcmp(key, m.folderKey, keyLength) != 0) {
        return false;
    }
    DWORD pluginCount = 0;
    if (!reader.Take(&pluginCount, 4) || pluginCount > kMaxPlugins) {
        return false;
    }
    for (DWORD i = 0; i < pluginCount; ++i) {
        WORD length = 0;
        char path[kPathBufferSize];
        FileStamp stamp = {};
        if (!reader.Take(&length, 2) || length == 0 || length > kMaxPathChars || !reader.Take(path, length) ||
            !reader.Take(&stamp.size, 8) || !reader.Take(&stamp.writeTime, 8)) {
            return false;
        }
        pluginPaths->push_back(std::string(path, length));
        pluginStamps->push_back(stamp);
    }
    DWORD count = 0;
    if (!reader.Take(&count, 4) || count > fileBytes / kEntryHeadBytes) {
        return false;
    }
    m.entries = static_cast<BYTE**>(HeapAlloc(GetProcessHeap(), 0, (count + 1) * sizeof(BYTE*)));
    if (m.entries == nullptr) {
        return false;
    }
    for (DWORD i = 0; i < count; ++i) {
        BYTE head[kEntryHeadBytes];
        if (!reader.Take(head, kEntryHeadBytes)) {
            return false;
        }
        const EntryView view = ViewEntry(head);
        if ((view.reader >= pluginCount && view.reader != kNoReader && view.reader != kBitmapReader) ||
            head[25] > 1 || view.nameLength == 0 || view.nameLength > kMaxPathChars) {
            return false;
        }
        BYTE* entry = EntryRoom(kEntryHeadBytes + view.nameLength);
        if (entry == nullptr || !reader.Take(entry + kEntryHeadBytes, view.nameLength)) {
            return false;
        }
        std::memcpy(entry, head, kEntryHeadBytes);
        m.entries[i] = entry;
        m.entryCount = static_cast<int>(i + 1);
        m.pluginAnswers = m.pluginAnswers || view.reader < kNoReader;
    }
    const DWORD hash = reader.hash;
    if (!reader.AtEnd()) {
        return false;
    }
    BYTE trailer[kTrailerBytes];
    reader.left += kTrailerBytes;
    return reader.Take(trailer, kTrailerBytes) && reader.AtEnd() &&
           std::memcmp(trailer, &hash, 4) == 0 && std::memcmp(trailer + 4, kEndMark, sizeof kEndMark) == 0;
}

// Which answers of the file still hold for the walk's plug-ins.
void MatchPlugins(const std::vector<std::string>& paths, const std::vector<FileStamp>& stamps)
{
    MemoryState& m = g_memory;
    std::vector<int> currentToFile(m.plugins.size(), -1);
    m.fileToCurrent.assign(paths.size(), -1);
    for (size_t k = 0; k < paths.size(); ++k) {
        for (size_t c = 0; c < m.plugins.size(); ++c) {
            if (currentToFile[c] < 0 && paths[k] == m.plugins[c]->path && SameStamp(stamps[k], m.pluginStamps[c]) &&
                m.plugins[c]->faulted == 0) {
                m.fileToCurrent[k] = static_cast<int>(c);
                currentToFile[c] = static_cast<int>(k);
                break;
            }
        }
    }
    // A plug-in's answer holds when every one loaded before it now was asked
    // before it then, and refused the file.
    m.readerHolds.assign(paths.size(), false);
    for (size_t k = 0; k < paths.size(); ++k) {
        const int c = m.fileToCurrent[k];
        bool holds = c >= 0;
        for (int j = 0; holds && j < c; ++j) {
            holds = currentToFile[static_cast<size_t>(j)] >= 0 && currentToFile[static_cast<size_t>(j)] < static_cast<int>(k);
        }
        m.readerHolds[k] = holds;
    }
    m.noReaderHolds = true;
    for (int k : currentToFile) {
        m.noReaderHolds = m.noReaderHolds && k >= 0;
    }
}

void ForgetEntries()
{
    MemoryState& m = g_memory;
    for (BYTE* block : m.blocks) {
        HeapFree(GetProcessHeap(), 0, block);
    }
    std::vector<BYTE*>().swap(m.blocks);
    if (m.entries != nullptr) {
        HeapFree(GetProcessHeap(), 0, m.entries);
    }
    m.entries = nullptr;
    m.entryCount = 0;
    m.pluginAnswers = false;
}

bool LoadMemoryLocked(void* overLimit)
{
    MemoryState& m = g_memory;
    HANDLE file = CreateFileA(m.path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size = {};
    BYTE* buffer = static_cast<BYTE*>(HeapAlloc(GetProcessHeap(), 0, kInBytes));
    const bool sized = GetFileSizeEx(file, &size) != 0;
    *static_cast<bool*>(overLimit) = sized && size.QuadPart > kMaxMemoryBytes;
    if (buffer != nullptr && sized && size.QuadPart > 0) {
        FieldReader reader = {file, buffer, 0, 0, size.QuadPart - kTrailerBytes, kHashStart};
        try {
            m.parsed = size.QuadPart <= kMaxMemoryBytes &&
                       ParseMemory(reader, size.QuadPart, &m.filePlugins, &m.filePluginStamps);
        } catch (const std::bad_alloc&) {
            m.parsed = false;
        }
        m.changed = !m.parsed;
    }
    if (buffer != nullptr) {
        HeapFree(GetProcessHeap(), 0, buffer);
    }
    CloseHandle(file);
    return true;
}

void LoadMemory()
{
    MemoryState& m = g_memory;
    // Inside the file's lock, as every reader of the program's files: a
    // writer never finds it held by this read.
    bool overLimit = false;
    WithFileLock(m.path, LoadMemoryLocked, &overLimit);
    if (overLimit) {
        NoteFolderFileOverLimit(m.path);
    }
    if (!m.parsed) {
        ForgetEntries();
        m.filePlugins.clear();
        m.filePluginStamps.clear();
    }
}

DWORD HashName(const char* name, int length)
{
    return HashBytes(kHashStart, name, static_cast<SIZE_T>(length));
}

bool EntryNamed(int index, const char* name, int length)
{
    const EntryView view = ViewEntry(g_memory.entries[index]);
    return view.nameLength == length && std::memcmp(view.name, name, static_cast<size_t>(length)) == 0;
}

bool MakeTable()
{
    MemoryState& m = g_memory;
    DWORD buckets = 2;
    while (buckets < static_cast<DWORD>(m.entryCount) * 2) {
        buckets *= 2;
    }
    m.table = static_cast<int*>(HeapAlloc(GetProcessHeap(), 0, buckets * sizeof(int)));
    if (m.table == nullptr) {
        return false;
    }
    FillMemory(m.table, buckets * sizeof(int), 0xFF);
    m.tableMask = buckets - 1;
    for (int i = 0; i < m.entryCount; ++i) {
        const EntryView view = ViewEntry(m.entries[i]);
        DWORD at = HashName(view.name, view.nameLength) & m.tableMask;
        while (m.table[at] >= 0) {
            at = (at + 1) & m.tableMask;
        }
        m.table[at] = i;
    }
    return true;
}

// The entry named `name`, or -1. The file lists its pictures in the order
// of the walk that wrote it, which the next walk keeps while the folder is
// unchanged: the entry after the one found last, and the one after that (a
// file gone), are tried before the table.
int FindEntry(const char* name, int length)
{
    MemoryState& m = g_memory;
    int found = -1;
    for (int ahead = 0; ahead < 2 && found < 0; ++ahead) {
        if (m.cursor + ahead < m.entryCount && EntryNamed(m.cursor + ahead, name, length)) {
            found = m.cursor + ahead;
        }
    }
    if (found < 0 && m.entryCount > 0 && (m.table != nullptr || MakeTable())) {
        for (DWORD at = HashName(name, length) & m.tableMask; m.table[at] >= 0; at = (at + 1) & m.tableMask) {
            if (EntryNamed(m.table[at], name, length)) {
                found = m.table[at];
                break;
            }
        }
    }
    if (found >= 0) {
        m.cursor = found + 1;
    }
    return found;
}

bool AnswerHolds(BYTE reader)
{
    if (reader == kBitmapReader) {
        return true;
    }
    if (reader == kNoReader) {
        return g_memory.noReaderHolds;
    }
    return g_memory.readerHolds[reader];
}

PictureAnswer AnswerOf(const EntryView& view)
{
    PictureAnswer answer = {view.reader == kBitmapReader, nullptr, view.measured != 0, SIZE{view.width, view.height}};
    if (view.reader < kNoReader) {
        answer.plugin = g_memory.plugins[static_cast<size_t>(g_memory.fileToCurrent[view.reader])];
    }
    return answer;
}

// The plug-in's place in the walk's load order, as a reader; kNoReader when
// it is none of them.
BYTE ReaderOf(const PictureAnswer& answer)
{
    if (answer.bitmap) {
        return kBitmapReader;
    }
    for (size_t c = 0; c < g_memory.plugins.size() && answer.plugin != nullptr; ++c) {
        if (g_memory.plugins[c] == answer.plugin) {
            return static_cast<BYTE>(c);
        }
    }
    return kNoReader;
}

void Remember(const char* name, int length, const FileStamp& stamp, const PictureAnswer& answer)
{
    MemoryState& m = g_memory;
    const BYTE reader = ReaderOf(answer);
    // An answer of a plug-in the file could not name is not kept.
    if (reader == kNoReader && answer.plugin != nullptr) {
        return;
    }
    const LONG width = answer.measured ? answer.size.cx : 0;
    const LONG height = answer.measured ? answer.size.cy : 0;
    const BYTE measured = answer.measured ? 1 : 0;
    const WORD nameLength = static_cast<WORD>(length);
    try {
        BYTE* entry = EntryRoom(kEntryHeadBytes + static_cast<SIZE_T>(length));
        if (entry == nullptr) {
            m.broken = true;
            return;
        }
        std::memcpy(entry, &stamp.size, 8);
        std::memcpy(entry + 8, &stamp.writeTime, 8);
        std::memcpy(entry + 16, &width, 4);
        std::memcpy(entry + 20, &height, 4);
        entry[24] = reader;
        entry[25] = static_cast<BYTE>(measured | kFreshBit);
        std::memcpy(entry + 26, &nameLength, 2);
        std::memcpy(entry + kEntryHeadBytes, name, static_cast<size_t>(length));
        m.learnt.push_back(entry);
        m.freshBytes += kEntryHeadBytes + static_cast<SIZE_T>(length);
    } catch (const std::bad_alloc&) {
        m.broken = true;
    }
}

// The name of the walked file at `path` in the memory's folder, or null.
const char* NameInFolder(const char* path, int* length)
{
    const MemoryState& m = g_memory;
    const int pathLength = lstrlenA(path);
    if (pathLength <= m.prefixLength || std::memcmp(path, m.walkDir, static_cast<size_t>(m.walkDirLength)) != 0 ||
        (m.prefixLength > m.walkDirLength && path[m.walkDirLength] != '\\')) {
        return nullptr;
    }
    *length = pathLength - m.prefixLength;
    return path + m.prefixLength;
}

// Writes the new file through a buffer, hashing what it writes.
struct MemoryOut {
    HANDLE file;
    char* start;
    char* at;
    DWORD hash;
};

constexpr int kOutBytes = 64 * 1024;

bool FlushOut(MemoryOut& out)
{
    const DWORD size = static_cast<DWORD>(out.at - out.start);
    out.at = out.start;
    return WriteAll(out.file, out.start, size);
}

bool Put(MemoryOut& out, const void* data, SIZE_T size, bool hashed = true)
{
    if (out.at - out.start + static_cast<ptrdiff_t>(size) > kOutBytes && !FlushOut(out)) {
        return false;
    }
    std::memcpy(out.at, data, size);
    if (hashed) {
        out.hash = HashBytes(out.hash, data, size);
    }
    out.at += size;
    return true;
}

bool PutNumber(MemoryOut& out, DWORD value, SIZE_T size)
{
    return Put(out, &value, size);
}

// The walk's plug-ins that the new file lists: those that did not fault, by
// their place in load order; -1 for the others.
std::vector<int> WrittenPlaces()
{
    std::vector<int> places;
    int next = 0;
    for (CSusiePlugin* plugin : g_memory.plugins) {
        places.push_back(plugin->faulted == 0 ? next++ : -1);
    }
    return places;
}

// The entry as the new file writes it, with its reader renumbered; false
// when its reader is not written.
bool RewriteEntry(const BYTE* entry, const std::vector<int>& places, BYTE* head)
{
    std::memcpy(head, entry, kEntryHeadBytes);
    head[25] &= static_cast<BYTE>(~kRunBits);
    const BYTE reader = entry[24];
    if (reader >= kNoReader) {
        return true;
    }
    const int current = (entry[25] & kFreshBit) == 0 ? g_memory.fileToCurrent[reader] : reader;
    if (current < 0 || places[static_cast<size_t>(current)] < 0) {
        return false;
    }
    head[24] = static_cast<BYTE>(places[static_cast<size_t>(current)]);
    return true;
}

bool WriteMemory(HANDLE file, void* context)
{
    const MemoryState& m = g_memory;
    MemoryOut out = {file, static_cast<char*>(context), static_cast<char*>(context), kHashStart};
    const std::vector<int> places = WrittenPlaces();
    const DWORD keyLength = static_cast<DWORD>(lstrlenA(m.folderKey));
    if (keyLength > static_cast<DWORD>(kMaxPathChars) || !Put(out, kMagic, sizeof kMagic) || !PutNumber(out, keyLength, 4) || !Put(out, m.folderKey, keyLength)) {
        return false;
    }
    DWORD pluginCount = 0;
    for (int place : places) {
        pluginCount += place >= 0 ? 1 : 0;
    }
    if (!PutNumber(out, pluginCount, 4)) {
        return false;
    }
    for (size_t c = 0; c < m.plugins.size(); ++c) {
        if (places[c] < 0) {
            continue;
        }
        const char* path = m.plugins[c]->path;
        const DWORD length = static_cast<DWORD>(lstrlenA(path));
        if (!PutNumber(out, length, 2) || !Put(out, path, length) || !Put(out, &m.pluginStamps[c].size, 8) ||
            !Put(out, &m.pluginStamps[c].writeTime, 8)) {
            return false;
        }
    }
    DWORD count = 0;
    BYTE head[kEntryHeadBytes];
    for (const BYTE* entry : m.learnt) {
        count += RewriteEntry(entry, places, head) ? 1 : 0;
    }
    if (!PutNumber(out, count, 4)) {
        return false;
    }
    for (const BYTE* entry : m.learnt) {
        if (!RewriteEntry(entry, places, head)) {
            continue;
        }
        WORD nameLength = 0;
        std::memcpy(&nameLength, head + 26, 2);
        if (!Put(out, head, kEntryHeadBytes) || !Put(out, entry + kEntryHeadBytes, nameLength)) {
            return false;
        }
    }
    const DWORD hash = out.hash;
    return Put(out, &hash, 4, false) && Put(out, kEndMark, sizeof kEndMark, false) && FlushOut(out);
}

SIZE_T NewFileBytes()
{
    SIZE_T bytes = sizeof kMagic + 4 + kMaxPathChars + 4 + 8 + g_memory.freshBytes;
    bytes += g_memory.plugins.size() * (2 + kMaxPathChars + 16);
    for (const BYTE* entry : g_memory.learnt) {
        if ((entry[25] & kFreshBit) == 0) {
            bytes += kEntryHeadBytes + ViewEntry(entry).nameLength;
        }
    }
    return bytes + kTrailerBytes;
}

// Whether the entry of the file read is of a picture the run did not meet
// that may still be there: a walk with another extension list (no plug-ins,
// or a plug-in removed) does not list it.
bool Unlisted(int index)
{
    const MemoryState& m = g_memory;
    const BYTE* entry = m.entries[index];
    if ((entry[25] & kRunBits) != 0) {
        return false;
    }
    const EntryView view = ViewEntry(entry);
    char name[kPathBufferSize];
    lstrcpynA(name, view.name, view.nameLength + 1);
    const int separator = FindLastSeparator(lstrlenA(name), name);
    return MatchExtension(name + separator, m.extList) == 0;
}

bool AnyUnlisted()
{
    const MemoryState& m = g_memory;
    for (int i = 0; i < m.entryCount && m.reused != m.entryCount; ++i) {
        if (Unlisted(i)) {
            return true;
        }
    }
    return false;
}

// Adds to what the run learnt the pictures of the file it did not meet whose
// answers still hold for its plug-ins, after those it met: with `listedToo`
// also those the walk may still meet, else only those it does not list.
bool CarryUnmet(bool listedToo)
{
    MemoryState& m = g_memory;
    try {
        for (int i = 0; i < m.entryCount && m.reused != m.entryCount; ++i) {
            const BYTE* entry = m.entries[i];
            if ((entry[25] & kRunBits) == 0 && AnswerHolds(entry[24]) && (listedToo || Unlisted(i))) {
                m.learnt.push_back(entry);
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int SaveMemory()
{
    // A memory that would be too large to read back is not kept at all.
    if (NewFileBytes() > kMaxMemoryBytes) {
        NoteFolderFileOverLimit(g_memory.path);
        return 0;
    }
    char* buffer = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kOutBytes));
    if (buffer == nullptr) {
        return 0;
    }
    // Lost to a power failure, the memory is only learnt again.
    const int written = ReplaceFileAtomically(g_memory.path, WriteMemory, buffer, false);
    HeapFree(GetProcessHeap(), 0, buffer);
    return written;
}

// Now and then while the walk learns, what it learnt so far is written with
// the pictures it has not met yet, so that a run ended before its close (by
// the companion's bound, a logoff, a crash) keeps its progress. A checkpoint
// takes at most a tenth of the walk, however large the file grows.
void CheckpointIfDue()
{
    MemoryState& m = g_memory;
    if (!m.unsaved || m.broken || (m.plugins.empty() && m.pluginAnswers) ||
        GetTickCount() - m.checkpointAt < m.checkpointGap) {
        return;
    }
    const DWORD start = GetTickCount();
    const size_t walked = m.learnt.size();
    if (CarryUnmet(true)) {
        SaveMemory();
    }
    m.learnt.resize(walked);
    m.checkpointAt = GetTickCount();
    const DWORD took = m.checkpointAt - start;
    m.checkpointGap = took * 10 > g_memoryCheckpointMs ? took * 10 : g_memoryCheckpointMs;
    m.unsaved = false;
}

void FreeMemory()
{
    MemoryState& m = g_memory;
    ForgetEntries();
    if (m.table != nullptr) {
        HeapFree(GetProcessHeap(), 0, m.table);
    }
    // The vectors give their storage back, so that the memory costs nothing
    // between runs.
    std::vector<std::string>().swap(m.filePlugins);
    std::vector<FileStamp>().swap(m.filePluginStamps);
    std::vector<CSusiePlugin*>().swap(m.plugins);
    std::vector<FileStamp>().swap(m.pluginStamps);
    std::vector<int>().swap(m.fileToCurrent);
    std::vector<bool>().swap(m.readerHolds);
    std::vector<const BYTE*>().swap(m.learnt);
    m = MemoryState{};
}

bool ReadMemory(const char* dataDir, const char* walkDir)
{
    MemoryState& m = g_memory;
    if (MakePictureMemoryPath(dataDir, walkDir, m.path) == 0) {
        return false;
    }
    MakeFolderKey(walkDir, m.folderKey);
    CopyPath(walkDir, m.walkDir);
    m.walkDirLength = lstrlenA(m.walkDir);
    m.prefixLength = m.walkDirLength + (EndsWithSeparator(m.walkDir) ? 0 : 1);
    try {
        LoadMemory();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool BindMemory(const char* extList, CSusiePluginManager* manager)
{
    MemoryState& m = g_memory;
    CopyPath(extList, m.extList);
    try {
        for (int i = 0; manager != nullptr && manager->GetAt(i) != nullptr; ++i) {
            CSusiePlugin* plugin = manager->GetAt(i);
            FileStamp stamp = {~0ull, ~0ull};
            StampOf(plugin->path, &stamp);
            m.plugins.push_back(plugin);
            m.pluginStamps.push_back(stamp);
        }
        // More plug-ins than a reader can name are not remembered at all.
        if (m.plugins.size() > static_cast<size_t>(kMaxPlugins)) {
            return false;
        }
        if (m.parsed) {
            MatchPlugins(m.filePlugins, m.filePluginStamps);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::vector<std::string>().swap(m.filePlugins);
    std::vector<FileStamp>().swap(m.filePluginStamps);
    return true;
}

}  // namespace

int MakePictureMemoryPath(const char* dataDir, const char* walkDir, char* out)
{
    return MakeFolderFilePath(dataDir, walkDir, "pictures-", ".dat", out);
}

int ReadPictureMemory(const char* dataDir, const char* walkDir)
{
    FreeMemory();
    if (g_pictureMemoryOff || dataDir == nullptr || walkDir == nullptr) {
        return 0;
    }
    if (!ReadMemory(dataDir, walkDir)) {
        FreeMemory();
        return 0;
    }
    g_memory.read = true;
    return 1;
}

int BindPictureMemory(const char* extList, CSusiePluginManager* manager)
{
    if (!g_memory.read || g_memory.open) {
        return 0;
    }
    if (extList == nullptr || !BindMemory(extList, manager)) {
        FreeMemory();
        return 0;
    }
    g_memory.open = true;
    g_memory.checkpointAt = GetTickCount();
    g_memory.checkpointGap = g_memoryCheckpointMs;
    return 1;
}

int OpenPictureMemory(const char* dataDir, const char* walkDir, const char* extList, CSusiePluginManager* manager)
{
    return ReadPictureMemory(dataDir, walkDir) && BindPictureMemory(extList, manager) ? 1 : 0;
}

int LearnWalkedPicture(const char* path, CSusiePluginManager* manager, PictureAnswer* answer)
{
    MemoryState& m = g_memory;
    FileStamp stamp;
    int length = 0;
    const char* name = m.open && !m.broken && GetWalkedFileStamp(&stamp) ? NameInFolder(path, &length) : nullptr;
    if (name == nullptr) {
        return LearnPicture(path, manager, answer);
    }
    const int found = FindEntry(name, length);
    if (found >= 0) {
        const EntryView view = ViewEntry(m.entries[found]);
        if (SameStamp(view.stamp, stamp) && AnswerHolds(view.reader)) {
            try {
                m.learnt.push_back(m.entries[found]);
            } catch (const std::bad_alloc&) {
                m.broken = true;
            }
            ++m.reused;
            m.entries[found][25] |= kReusedBit;
            *answer = AnswerOf(view);
            return 1;
        }
    }
    if (found >= 0) {
        m.entries[found][25] |= kMetBit;
    }
    m.changed = true;
    if (LearnPicture(path, manager, answer) == 0) {
        return 0;
    }
    Remember(name, length, stamp, *answer);
    m.unsaved = true;
    CheckpointIfDue();
    return 1;
}

int ClosePictureMemory()
{
    MemoryState& m = g_memory;
    int written = 0;
    if (m.open && !m.broken) {
        bool faulted = false;
        for (CSusiePlugin* plugin : m.plugins) {
            faulted = faulted || plugin->faulted != 0;
        }
        // A run without plug-ins, or one that learnt nothing, keeps the file
        // as it is rather than lose what its walk could not see; any other
        // writes what it learnt, so that the next run need not ask again.
        const bool kept = AnyUnlisted() && (m.plugins.empty() || !(m.changed || faulted));
        if (!kept && (m.changed || faulted || m.reused != m.entryCount) && CarryUnmet(false)) {
            written = SaveMemory();
        }
    }
    FreeMemory();
    return written;
}
