#include "app/RoundFile.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "app/FolderFile.h"
#include "app/WallpaperList.h"
#include "util/AtomicFile.h"
#include "util/FileLock.h"
#include "util/MultibyteText.h"

namespace {

// Far above any real library (about ten million pictures), and still a block
// of keys that a 32-bit process can hold.
constexpr LONGLONG kMaxRoundFileBytes = 192ll << 20;
constexpr int kHexDigits = 16;

// Line kinds of the round file. Every line ends in CRLF and the last one is
// kEnd, so that a file cut short is told from a whole one. Fields are
// separated by tabs, which no file name holds. The second version names each
// picture shown by its key alone, 16 hex digits a line in ascending order;
// the first, still read, by its path, size and write time.
const char kHeader[] = "Velmora round 2";
const char kOldHeader[] = "Velmora round 1";
const char kFolder[] = "folder";
const char kLast[] = "last";
const char kShown[] = "shown";
const char kEnd[] = "end";

DWORD Load32(const unsigned char* bytes)
{
    DWORD word;
    std::memcpy(&word, bytes, 4);
    return word;
}

// MurmurHash64B (Austin Appleby, public domain): two 32-bit lanes, quick in a
// 32-bit process.
ULONGLONG Murmur64B(const char* text, int length, ULONGLONG seed)
{
    constexpr DWORD m = 0x5BD1E995u;
    const auto mix = [](DWORD k) {
        k *= m;
        k ^= k >> 24;
        return k * m;
    };
    DWORD h1 = static_cast<DWORD>(seed) ^ static_cast<DWORD>(length);
    DWORD h2 = static_cast<DWORD>(seed >> 32);
    const unsigned char* data = reinterpret_cast<const unsigned char*>(text);
    for (; length >= 8; data += 8, length -= 8) {
        h1 = h1 * m ^ mix(Load32(data));
        h2 = h2 * m ^ mix(Load32(data + 4));
    }
    if (length >= 4) {
        h1 = h1 * m ^ mix(Load32(data));
        data += 4;
        length -= 4;
    }
    if (length > 0) {
        DWORD tail = 0;
        for (int i = length - 1; i >= 0; --i) {
            tail = tail << 8 | data[i];
        }
        h2 = (h2 ^ tail) * m;
    }
    h1 = (h1 ^ h2 >> 18) * m;
    h2 = (h2 ^ h1 >> 22) * m;
    h1 = (h1 ^ h2 >> 17) * m;
    h2 = (h2 ^ h1 >> 19) * m;
    return static_cast<ULONGLONG>(h1) << 32 | h2;
}

bool ParseHex(const char* text, int length, ULONGLONG* value)
{
    if (length <= 0 || length > kHexDigits) {
        return false;
    }
    ULONGLONG result = 0;
    for (int digits = 0; digits < length; ++digits) {
        const char c = text[digits];
        int nibble = -1;
        if (c >= '0' && c <= '9') {
            nibble = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            nibble = c - 'A' + 10;
        }
        if (nibble < 0) {
            return false;
        }
        result = result << 4 | static_cast<ULONGLONG>(nibble);
    }
    *value = result;
    return true;
}

// Cuts the line at `line` into at most `most` tab-separated fields, each
// zero-terminated in place, with their lengths, and points `next` past its
// CRLF. Returns the number of fields; most + 1 when there are more; 0 when
// the line does not end in CRLF within `end` or holds a zero byte or a line
// feed of its own.
int SplitLine(char* line, char* end, char** fields, int* lengths, int most, char** next)
{
    int count = 0;
    char* field = line;
    for (char* c = line; c < end; ++c) {
        // Tab, CR, LF and NUL are the only bytes below a space that matter;
        // no second byte of a two-byte character is one of them.
        if (static_cast<unsigned char>(*c) >= 0x20 || (*c != '\t' && *c != '\r' && *c != '\n' && *c != '\0')) {
            continue;
        }
        if (*c == '\n' || *c == '\0' || (*c == '\r' && (c + 1 == end || c[1] != '\n'))) {
            return 0;
        }
        if (count == most) {
            return most + 1;
        }
        fields[count] = field;
        lengths[count++] = static_cast<int>(c - field);
        field = c + 1;
        if (*c == '\r') {
            *c = '\0';
            *next = c + 2;
            return count;
        }
        *c = '\0';
    }
    return 0;
}

bool IsKind(const char* field, int length, const char* kind, int kindLength)
{
    return length == kindLength && std::memcmp(field, kind, static_cast<size_t>(length)) == 0;
}

bool IsPathField(int length)
{
    return length > 0 && length <= kMaxPathChars;
}

// The longest line either version writes.
constexpr int kLineBytes = 8 + kMaxPathChars + 2 * (kHexDigits + 1) + 2;
// The file is read, and written, through a buffer of this size.
constexpr int kBlockBytes = 64 * 1024;

// Hands out the lines of a file read a block at a time, so that a round of
// millions of pictures needs no block of its size.
struct LineReader {
    HANDLE file;
    char* buffer;  // kBlockBytes
    DWORD kept;    // bytes in the buffer
    DWORD at;      // where the next line starts
    bool atEnd;    // the file has no more bytes

    // The next line with its CRLF, of at most kLineBytes; false at the end
    // of the file or when the next line is longer or cut off.
    bool Next(char** line, char** end)
    {
        for (;;) {
            char* const start = buffer + at;
            for (char* c = start; c + 1 < buffer + kept; ++c) {
                if (c[0] == '\r' && c[1] == '\n') {
                    *line = start;
                    *end = c + 2;
                    at = static_cast<DWORD>(c + 2 - buffer);
                    return true;
                }
                if (c - start >= kLineBytes) {
                    return false;
                }
            }
            if (atEnd) {
                return false;
            }
            std::memmove(buffer, start, kept - at);
            kept -= at;
            at = 0;
            DWORD read = 0;
            if (!ReadFile(file, buffer + kept, kBlockBytes - kept, &read, nullptr)) {
                return false;
            }
            atEnd = read == 0;
            kept += read;
        }
    }
};

// Reads the round's lines into its last picture and the keys of the pictures
// shown, ascending; false when it is not a round file of this folder, whole
// and well formed, or memory ran out.
bool ParseRound(LineReader& reader, const char* folderKey, std::vector<ULONGLONG>* keys, char* last)
{
    bool folderSeen = false;
    bool oldVersion = false;
    char* line = nullptr;
    char* lineEnd = nullptr;
    for (int number = 0; reader.Next(&line, &lineEnd); ++number) {
        char* fields[4];
        int lengths[4];
        char* next = nullptr;
        const int fieldCount = SplitLine(line, lineEnd, fields, lengths, 4, &next);
        ULONGLONG key = 0;
        FileStamp stamp;
        if (fieldCount == 0) {
            return false;
        }
        if (number == 0) {
            oldVersion = fieldCount == 1 && IsKind(fields[0], lengths[0], kOldHeader, sizeof kOldHeader - 1);
            if (!oldVersion && (fieldCount != 1 || !IsKind(fields[0], lengths[0], kHeader, sizeof kHeader - 1))) {
                return false;
            }
        } else if (!oldVersion && fieldCount == 1 && lengths[0] == kHexDigits && ParseHex(fields[0], kHexDigits, &key)) {
            if (!keys->empty() && key <= keys->back()) {
                return false;
            }
            keys->push_back(key);
        } else if (oldVersion && fieldCount == 4 && IsKind(fields[0], lengths[0], kShown, sizeof kShown - 1) &&
                   IsPathField(lengths[1]) && ParseHex(fields[2], lengths[2], &stamp.size) &&
                   ParseHex(fields[3], lengths[3], &stamp.writeTime)) {
            keys->push_back(RoundPictureKey(fields[1], stamp));
        } else if (fieldCount == 2 && IsKind(fields[0], lengths[0], kFolder, sizeof kFolder - 1) && !folderSeen) {
            if (std::strcmp(fields[1], folderKey) != 0) {
                return false;
            }
            folderSeen = true;
        } else if (fieldCount == 2 && IsKind(fields[0], lengths[0], kLast, sizeof kLast - 1) &&
                   IsPathField(lengths[1])) {
            lstrcpyA(last, fields[1]);
        } else if (fieldCount == 1 && IsKind(fields[0], lengths[0], kEnd, sizeof kEnd - 1)) {
            // Nothing may follow the end line.
            if (reader.Next(&line, &lineEnd) || reader.at != reader.kept || !folderSeen) {
                return false;
            }
            if (oldVersion) {
                std::sort(keys->begin(), keys->end());
            }
            return true;
        } else {
            return false;
        }
    }
    return false;
}

// Marks every candidate of first..end-1 listed with a stamp whose key is
// among `keys`.
void MarkShown(const std::vector<ULONGLONG>& keys, int first, int end, unsigned char* flags, unsigned char shownFlag)
{
    for (int i = first; i < end && !keys.empty(); ++i) {
        FileStamp stamp;
        if (GetWallpaperStampAt(i, &stamp) &&
            std::binary_search(keys.begin(), keys.end(), RoundPictureKey(GetWallpaperAt(i), stamp))) {
            flags[i] |= shownFlag;
        }
    }
}

void AppendText(char*& out, const char* text)
{
    const size_t length = std::strlen(text);
    std::memcpy(out, text, length);
    out += length;
}

void AppendLine(char*& out, const char* kind, const char* path)
{
    AppendText(out, kind);
    if (path != nullptr) {
        *out++ = '\t';
        AppendText(out, path);
    }
    AppendText(out, "\r\n");
}

struct RoundOut {
    HANDLE file;
    char* start;
    char* at;
};

bool FlushOut(RoundOut& out)
{
    const DWORD size = static_cast<DWORD>(out.at - out.start);
    out.at = out.start;
    return WriteAll(out.file, out.start, size);
}

// Room for one more line of any length.
bool MakeRoom(RoundOut& out)
{
    return out.at - out.start <= kBlockBytes - kLineBytes || FlushOut(out);
}

struct RoundText {
    char* buffer;  // kBlockBytes
    const char* folderKey;
    const char* last;
    const std::vector<ULONGLONG>* keys;  // ascending, each once
};

bool WriteRoundText(HANDLE file, void* context)
{
    const RoundText* text = static_cast<const RoundText*>(context);
    RoundOut out = {file, text->buffer, text->buffer};
    AppendLine(out.at, kHeader, nullptr);
    AppendLine(out.at, kFolder, text->folderKey);
    if (text->last[0] != '\0') {
        AppendLine(out.at, kLast, text->last);
    }
    for (ULONGLONG key : *text->keys) {
        if (!MakeRoom(out)) {
            return false;
        }
        for (int shift = (kHexDigits - 1) * 4; shift >= 0; shift -= 4) {
            *out.at++ = "0123456789ABCDEF"[(key >> shift) & 0xF];
        }
        AppendText(out.at, "\r\n");
    }
    if (!MakeRoom(out)) {
        return false;
    }
    AppendLine(out.at, kEnd, nullptr);
    return FlushOut(out);
}

}  // namespace

ULONGLONG RoundPictureKey(const char* path, const FileStamp& stamp)
{
    const ULONGLONG seed = stamp.writeTime ^ (stamp.size * 0x9E3779B97F4A7C15ull);
    return Murmur64B(path, static_cast<int>(std::strlen(path)), seed);
}

int MakeRoundPath(const char* dataDir, const char* walkDir, char* out)
{
    return MakeFolderFilePath(dataDir, walkDir, "round-", ".txt", out);
}

namespace {

struct RoundRead {
    const char* path;
    const char* folderKey;
    int first;
    int end;
    unsigned char* flags;
    unsigned char shownFlag;
    char* last;
    bool overLimit;
};

bool ReadRoundLocked(void* context)
{
    RoundRead* round = static_cast<RoundRead*>(context);
    HANDLE file = CreateFileA(round->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    LARGE_INTEGER size;
    char* buffer = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kBlockBytes));
    const bool sized = GetFileSizeEx(file, &size) != 0;
    round->overLimit = sized && size.QuadPart > kMaxRoundFileBytes;
    if (buffer != nullptr && sized && !round->overLimit) {
        LineReader reader = {file, buffer, 0, 0, false};
        char read[kPathBufferSize] = {};
        try {
            std::vector<ULONGLONG> keys;
            // The second version's lines take 18 bytes each.
            keys.reserve(static_cast<size_t>(size.QuadPart / (kHexDigits + 2)));
            if (ParseRound(reader, round->folderKey, &keys, read)) {
                lstrcpyA(round->last, read);
                MarkShown(keys, round->first, round->end, round->flags, round->shownFlag);
            }
        } catch (const std::bad_alloc&) {
            // A new round.
        }
    }
    if (buffer != nullptr) {
        HeapFree(GetProcessHeap(), 0, buffer);
    }
    CloseHandle(file);
    return true;
}

}  // namespace

void ReadRoundFile(const char* path, const char* folderKey, int first, int end, unsigned char* flags,
                   unsigned char shownFlag, char* last)
{
    // Inside the file's lock, as every reader of the program's files: a
    // writer never finds it held by this read.
    RoundRead round = {path,  folderKey, first < 0 ? 0 : first, end > GetWallpaperCount() ? GetWallpaperCount() : end,
                       flags, shownFlag, last, false};
    WithFileLock(path, ReadRoundLocked, &round);
    if (round.overLimit) {
        NoteFolderFileOverLimit(path);
    }
}

int WriteRoundFile(const char* path, const char* folderKey, const char* last, int first, int end,
                   const unsigned char* flags, unsigned char shownFlag)
{
    std::vector<ULONGLONG> keys;
    end = end > GetWallpaperCount() ? GetWallpaperCount() : end;
    try {
        for (int i = first < 0 ? 0 : first; i < end; ++i) {
            FileStamp stamp;
            if ((flags[i] & shownFlag) != 0 && GetWallpaperStampAt(i, &stamp)) {
                keys.push_back(RoundPictureKey(GetWallpaperAt(i), stamp));
            }
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    char* buffer = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, kBlockBytes));
    if (buffer == nullptr) {
        return 0;
    }
    RoundText text = {buffer, folderKey, last, &keys};
    // A round file lost to a power failure only starts a new round.
    const int written = ReplaceFileAtomically(path, WriteRoundText, &text, false);
    HeapFree(GetProcessHeap(), 0, buffer);
    return written;
}
