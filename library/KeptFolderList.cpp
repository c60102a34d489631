/*
 * Reads and writes a folder tree as one stream of records: a head, then each folder with its files
 * and an end mark, then a trailer with counts and a checksum. Folders stand depth first with their
 * level, so nesting needs no closing marks. BeginKeptList checks the whole file before a caller
 * may rely on it; NextKeptFolder and NextKeptFile then go forward only, sharing the reader's block
 * and its flag for pending files. Writing runs from BeginKeptListWriter through the Put calls to
 * EndKeptListWriter. A lazy writer only counts until KeptListDiverges copies the old list's
 * unchanged start.
 */
#include "library/KeptFolderList.h"

#include <cstring>

#include "util/AtomicFile.h"

namespace {

constexpr char kMagic[16] = {'V', 'e', 'l', 'm', 'o', 'r', 'a', 'F', 'o', 'l', 'd', 'e', 'r', 's', '\r', '\n'};
// ReadHead refuses a list with another number, so a change of the record layout needs a new one
// here.
constexpr DWORD kVersion = 1;
constexpr char kFolderTag = 'D';
constexpr char kFileTag = 'F';
constexpr char kEndTag = 'E';
constexpr char kTrailerTag = 'Z';
// The walk's levels: the top folder and four below it.
constexpr int kMaxLevel = 4;
constexpr int kChecksumBytes = 8;

// Odd, so that multiplying by it modulo 2^64 maps no two words to the same result.
constexpr unsigned long long kMix = 0x9E3779B97F4A7C15ull;

unsigned long long MixWord(unsigned long long sum, unsigned long long word)
{
    sum = (sum ^ word) * kMix;
    return sum ^ (sum >> 29);
}

using Checksum = KeptChecksum;

// The result depends on the bytes alone, not on how calls cut them, since reader and writer pass
// blocks of different sizes. Up to seven bytes wait in `carry`: after a call with 5 bytes, one
// with 6 uses 3 to fill a word, mixes it and leaves 3 waiting.
void AddToChecksum(Checksum* checksum, const char* data, size_t size)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    while (size > 0 && checksum->carried != 0) {
        // The first byte goes lowest, as in a word copied whole on a little-endian machine;
        // otherwise the two loops would disagree on the same bytes.
        checksum->carry |= static_cast<unsigned long long>(*bytes++) << (8 * checksum->carried);
        --size;
        if (++checksum->carried == 8) {
            checksum->sum = MixWord(checksum->sum, checksum->carry);
            checksum->carry = 0;
            checksum->carried = 0;
        }
    }
    for (; size >= 8; size -= 8, bytes += 8) {
        unsigned long long word;
        std::memcpy(&word, bytes, 8);
        checksum->sum = MixWord(checksum->sum, word);
    }
    for (; size > 0; --size) {
        checksum->carry |= static_cast<unsigned long long>(*bytes++) << (8 * checksum->carried++);
    }
}

// Mixing in the number of waiting bytes tells a tail of zero bytes from no tail, as both leave
// `carry` at 0. The state is not changed.
unsigned long long ChecksumValue(const Checksum& checksum)
{
    return MixWord(MixWord(checksum.sum, checksum.carry), static_cast<unsigned long long>(checksum.carried));
}

// --- reading

// Makes `count` bytes (at most a few hundred) readable at the reader's
// position, adding what is read to `checksum` (may be null) up to `summed`
// bytes of the file.
bool Need(KeptListReader* reader, DWORD count, Checksum* checksum = nullptr, LONGLONG summed = 0)
{
    // `position` never passes `length`, so the unsigned difference cannot wrap.
    if (reader->length - reader->position >= count) {
        return true;
    }
    if (reader->failed) {
        return false;
    }
    // The unread rest moves to the front, so a field split between two reads becomes contiguous.
    // Pointers that Take returned before this are no longer valid. `blockOffset` grows by what was
    // dropped, which keeps blockOffset + position the same place in the file.
    const DWORD left = reader->length - reader->position;
    std::memmove(reader->block, reader->block + reader->position, left);
    reader->blockOffset += reader->position;
    reader->position = 0;
    reader->length = left;
    while (reader->length < count) {
        DWORD read = 0;
        if (!ReadFile(reader->file, reader->block + reader->length, sizeof reader->block - reader->length, &read,
                      nullptr) ||
            read == 0) {
            reader->failed = true;
            return false;
        }
        // Bytes are summed as they arrive from the file, not as they are taken, so the moved rest
        // is not counted twice. The stored checksum stays out: of a 1000-byte file read at once,
        // `summed` is 992 and only the first 992 bytes are added.
        if (checksum != nullptr) {
            const LONGLONG start = reader->blockOffset + reader->length;
            if (start < summed) {
                AddToChecksum(checksum, reader->block + reader->length,
                              static_cast<size_t>(start + read <= summed ? read : summed - start));
            }
        }
        reader->length += read;
    }
    return true;
}

// Checks nothing: a Need for at least `count` bytes must have succeeded first. The pointer holds
// until the next Need.
const char* Take(KeptListReader* reader, DWORD count)
{
    const char* at = reader->block + reader->position;
    reader->position += count;
    return at;
}

template <typename T>
T TakeValue(KeptListReader* reader)
{
    T value;
    // Fields follow names of any length and so lie unaligned; hence the copy instead of a cast.
    std::memcpy(&value, Take(reader, sizeof value), sizeof value);
    return value;
}

// A name of `length` bytes (with its length already read) into `out`.
bool TakeName(KeptListReader* reader, unsigned length, char* out, Checksum* checksum, LONGLONG summed)
{
    if (length > kMaxPathChars || !Need(reader, length, checksum, summed)) {
        return false;
    }
    std::memcpy(out, Take(reader, length), length);
    out[length] = '\0';
    // A zero inside the name would make the string shorter than its stored length, so such a name
    // is refused.
    return std::memchr(out, '\0', length) == nullptr;
}

bool ReadFolderRecord(KeptListReader* reader, KeptFolder* folder, Checksum* checksum, LONGLONG summed)
{
    // The tag was seen, not taken.
    folder->offset = reader->blockOffset + reader->position;
    if (!Need(reader, 4, checksum, summed)) {
        return false;
    }
    Take(reader, 1);
    folder->level = static_cast<unsigned char>(*Take(reader, 1));
    const unsigned length = TakeValue<unsigned short>(reader);
    // The 21 bytes after the name are the write time (8), the known flag (1) and three DWORDs of
    // identity (12).
    if (!TakeName(reader, length, folder->name, checksum, summed) || !Need(reader, 21, checksum, summed)) {
        return false;
    }
    folder->writeTime = TakeValue<unsigned long long>(reader);
    folder->id.known = *Take(reader, 1) != 0;
    folder->id.serial = TakeValue<DWORD>(reader);
    folder->id.indexHigh = TakeValue<DWORD>(reader);
    folder->id.indexLow = TakeValue<DWORD>(reader);
    // Just the top folder, level 0, has an empty name.
    return (length == 0) == (folder->level == 0);
}

// After a folder's record: its files, then its end. Returns 1 for a file,
// 0 at the end (reader->digest set), -1 when the list is broken.
int ReadFileRecord(KeptListReader* reader, char* name, FileStamp* stamp, Checksum* checksum, LONGLONG summed)
{
    if (!Need(reader, 1, checksum, summed)) {
        return -1;
    }
    // The tag is taken here, unlike a folder's, so a record that turns out broken cannot be read
    // again.
    const char tag = *Take(reader, 1);
    if (tag == kEndTag) {
        if (!Need(reader, 8, checksum, summed)) {
            return -1;
        }
        reader->digest = TakeValue<unsigned long long>(reader);
        return 0;
    }
    if (tag != kFileTag || !Need(reader, 2, checksum, summed)) {
        return -1;
    }
    const unsigned length = TakeValue<unsigned short>(reader);
    if (length == 0 || !TakeName(reader, length, name, checksum, summed) || !Need(reader, 16, checksum, summed)) {
        return -1;
    }
    stamp->size = TakeValue<unsigned long long>(reader);
    stamp->writeTime = TakeValue<unsigned long long>(reader);
    return 1;
}

// The whole list once, for its form and checksum.
bool CheckRecords(KeptListReader* reader, LONGLONG size, Checksum* running, KeptFolderVisit visit, void* context)
{
    Checksum& checksum = *running;
    const LONGLONG summed = size - kChecksumBytes;
    DWORD folders = 0;
    unsigned long long files = 0;
    int lastLevel = -1;
    for (;;) {
        if (!Need(reader, 1, &checksum, summed)) {
            return false;
        }
        const char tag = reader->block[reader->position];
        if (tag == kTrailerTag) {
            break;
        }
        KeptFolder folder;
        // The first folder must be level 0 and no later one may be. A level may rise by one at
        // most: after level 2, levels 1 to 3 pass, while 4 would lack its parent.
        if (tag != kFolderTag || !ReadFolderRecord(reader, &folder, &checksum, summed) ||
            folder.level > kMaxLevel || (lastLevel < 0) != (folder.level == 0) || folder.level > lastLevel + 1) {
            return false;
        }
        lastLevel = folder.level;
        ++folders;
        // The level is already checked, so a visitor may use it as an index. The checksum is not:
        // what the visitor gathers counts only if the whole check succeeds.
        if (visit != nullptr) {
            visit(folder, context);
        }
        char name[kPathBufferSize];
        FileStamp stamp;
        int result;
        while ((result = ReadFileRecord(reader, name, &stamp, &checksum, summed)) == 1) {
            ++files;
        }
        if (result < 0) {
            return false;
        }
    }
    if (folders == 0 || !Need(reader, 1 + 4 + 8, &checksum, summed)) {
        return false;
    }
    Take(reader, 1);
    const DWORD countedFolders = TakeValue<DWORD>(reader);
    const unsigned long long countedFiles = TakeValue<unsigned long long>(reader);
    // The checksum must end exactly at the end of the file; extra bytes after it make the list
    // invalid. Once this Need succeeds, every byte before the checksum has been summed.
    if (!Need(reader, kChecksumBytes, &checksum, summed) || reader->blockOffset + reader->position + kChecksumBytes != size) {
        return false;
    }
    const unsigned long long sum = TakeValue<unsigned long long>(reader);
    return countedFolders == folders && countedFiles == files && sum == ChecksumValue(checksum);
}

bool ReadHead(KeptListReader* reader, const char* top, KeptListHead* head, Checksum* checksum, LONGLONG summed)
{
    constexpr DWORD kFixed = sizeof kMagic + 4 + 8 + 4 + 4 + 8 + 2;
    // The order of these tests is the order of the fields in the file, as each one takes its
    // bytes. `rules` and `serial` come in as the expected values; the other two members of `head`
    // are set only on success.
    if (!Need(reader, kFixed, checksum, summed) || std::memcmp(Take(reader, sizeof kMagic), kMagic, sizeof kMagic) != 0 ||
        TakeValue<DWORD>(reader) != kVersion || TakeValue<unsigned long long>(reader) != head->rules ||
        TakeValue<DWORD>(reader) != head->serial) {
        return false;
    }
    const DWORD flags = TakeValue<DWORD>(reader);
    const unsigned long long lastFullWalk = TakeValue<unsigned long long>(reader);
    const unsigned length = TakeValue<unsigned short>(reader);
    char kept[kPathBufferSize];
    if (flags > 1 || !TakeName(reader, length, kept, checksum, summed) || std::strcmp(kept, top) != 0) {
        return false;
    }
    head->distrusted = flags != 0;
    head->lastFullWalk = lastFullWalk;
    return true;
}

void Rewind(KeptListReader* reader, HANDLE file)
{
    // Resets the reader's state alone. The handle's file pointer must already stand at the start,
    // or `blockOffset` would be wrong.
    reader->file = file;
    reader->length = 0;
    reader->position = 0;
    reader->blockOffset = 0;
    reader->failed = false;
    reader->filesPending = false;
    reader->digest = 0;
}

// --- writing

void Flush(KeptListWriter* writer)
{
    // After a failure the bytes are dropped but the block is still emptied, so callers can go on
    // putting records without checking; EndKeptListWriter reports the failure.
    if (writer->length == 0 || writer->failed) {
        writer->length = 0;
        return;
    }
    AddToChecksum(&writer->checksum, writer->block, writer->length);
    writer->written += writer->length;
    if (writer->written > kMaxKeptListBytes) {
        writer->overLimit = true;
        writer->failed = true;
    } else if (!WriteAll(writer->file, writer->block, writer->length)) {
        writer->failed = true;
    }
    writer->length = 0;
}

void Put(KeptListWriter* writer, const void* data, DWORD size)
{
    // One item must fit into an empty block, since a flush makes no more room than that.
    if (sizeof writer->block - writer->length < size) {
        Flush(writer);
    }
    std::memcpy(writer->block + writer->length, data, size);
    writer->length += size;
}

template <typename T>
void PutValue(KeptListWriter* writer, T value)
{
    // The type of `value` sets the width in the file, so callers cast to exactly what the reader
    // takes: a level is one byte, a name's length two.
    Put(writer, &value, sizeof value);
}

void PutName(KeptListWriter* writer, const char* name)
{
    const unsigned short length = static_cast<unsigned short>(std::strlen(name));
    PutValue(writer, length);
    Put(writer, name, length);
}

}  // namespace

unsigned long long AddEntryDigest(unsigned long long digest, const char* name, bool folder)
{
    unsigned long long hash = folder ? 0x84222325cbf29ce4ull : 0xcbf29ce484222325ull;
    for (const char* c = name; *c != '\0'; ++c) {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001b3ull;
    }
    // A wrapping sum does not depend on the order in which a directory lists its entries: "a" then
    // "b" gives the same digest as "b" then "a". Folders and files start from different values, so
    // a file replaced by a folder of its name changes it.
    return digest + MixWord(hash, kMix);
}

// Goes through the file twice: once to check it, once to stand before the top folder's record.
// `file` must stand at its start and stay open while the reader is used. On failure `head` is
// unchanged.
bool BeginKeptList(HANDLE file, const char* top, KeptListHead* head, KeptListReader* reader, KeptFolderVisit visit,
                   void* context)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > kMaxKeptListBytes || size.QuadPart <= kChecksumBytes) {
        return false;
    }
    Rewind(reader, file);
    Checksum checksum = {};
    KeptListHead read = *head;
    if (!ReadHead(reader, top, &read, &checksum, size.QuadPart - kChecksumBytes) ||
        !CheckRecords(reader, size.QuadPart, &checksum, visit, context)) {
        return false;
    }
    const LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
        return false;
    }
    Rewind(reader, file);
    if (!ReadHead(reader, top, &read, nullptr, 0)) {
        return false;
    }
    *head = read;
    return true;
}

// Takes the next record only if it is a direct child of `parentLevel` (-1 for the top folder);
// otherwise it stays for a caller further up. With levels 0, 1, 2, 1, the loop below the first
// level 1 takes the 2, stops at the next 1, and the loop below level 0 takes that.
bool NextKeptFolder(KeptListReader* reader, int parentLevel, KeptFolder* folder)
{
    // The current folder's files must be read or skipped first, as they stand before its
    // sub-folders.
    if (reader->filesPending || !Need(reader, 2) || reader->block[reader->position] != kFolderTag ||
        static_cast<unsigned char>(reader->block[reader->position + 1]) != parentLevel + 1) {
        return false;
    }
    if (!ReadFolderRecord(reader, folder, nullptr, 0)) {
        reader->failed = true;
        return false;
    }
    reader->filesPending = true;
    return true;
}

bool NextKeptFile(KeptListReader* reader, char* name, FileStamp* stamp)
{
    if (!reader->filesPending) {
        return false;
    }
    const int result = ReadFileRecord(reader, name, stamp, nullptr, 0);
    // At the end mark `digest` holds this folder's value, and it stays until the next folder's end
    // is read.
    if (result <= 0) {
        reader->filesPending = false;
        reader->failed = reader->failed || result < 0;
    }
    return result > 0;
}

void SkipKeptFiles(KeptListReader* reader)
{
    char name[kPathBufferSize];
    FileStamp stamp;
    while (NextKeptFile(reader, name, &stamp)) {
    }
}

// Passes over what is left of a folder whose record was taken: its remaining files and everything
// beneath. The checked levels bound the recursion.
void SkipKeptFoldersBelow(KeptListReader* reader, int level)
{
    SkipKeptFiles(reader);
    KeptFolder folder;
    while (NextKeptFolder(reader, level, &folder)) {
        SkipKeptFoldersBelow(reader, folder.level);
    }
}

void BeginKeptListWriter(HANDLE file, const char* top, const KeptListHead& head, bool lazy, KeptListWriter* writer)
{
    writer->file = file;
    writer->length = 0;
    writer->written = 0;
    writer->lazy = lazy;
    // Without a file the writer starts out failed: every Put is accepted and dropped.
    writer->failed = file == INVALID_HANDLE_VALUE;
    writer->overLimit = false;
    writer->checksum = Checksum{};
    writer->folders = 0;
    writer->files = 0;
    // No head is written yet; if the lists diverge, it comes with the bytes copied from the old
    // one. So `head` must equal the old head when `lazy` is set.
    if (lazy) {
        return;
    }
    Put(writer, kMagic, sizeof kMagic);
    PutValue(writer, kVersion);
    PutValue(writer, head.rules);
    PutValue(writer, head.serial);
    PutValue(writer, static_cast<DWORD>(head.distrusted ? 1 : 0));
    PutValue(writer, head.lastFullWalk);
    PutName(writer, top);
}

// Makes up for the records skipped while lazy by copying the old list up to `offset`, where the
// first differing folder begins. It must come before that folder is put. Later calls do nothing.
void KeptListDiverges(KeptListWriter* writer, KeptListReader* reader, LONGLONG offset)
{
    if (!writer->lazy) {
        return;
    }
    writer->lazy = false;
    if (writer->failed) {
        return;
    }
    // The old list's bytes are read again through a handle of their own,
    // leaving the reader where it is.
    HANDLE old = INVALID_HANDLE_VALUE;
    if (!DuplicateHandle(GetCurrentProcess(), reader->file, GetCurrentProcess(), &old, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
        writer->failed = true;
        return;
    }
    // A duplicate shares the file pointer: it is put back after the copy.
    LARGE_INTEGER zero = {};
    LARGE_INTEGER resume;
    // The pointer stands past the reader's position, because blocks are read ahead; `resume` is
    // where the reader's next ReadFile must go on.
    bool copied = SetFilePointerEx(old, zero, &resume, FILE_CURRENT) && SetFilePointerEx(old, zero, nullptr, FILE_BEGIN);
    LONGLONG left = offset;
    while (copied && left > 0) {
        const DWORD want = static_cast<DWORD>(left < static_cast<LONGLONG>(sizeof writer->block)
                                                  ? left
                                                  : static_cast<LONGLONG>(sizeof writer->block));
        DWORD read = 0;
        copied = ReadFile(old, writer->block, want, &read, nullptr) && read == want;
        if (copied) {
            // The writer's own block is the copy buffer, free because nothing is put into it while
            // lazy. Flush thereby also adds the copied bytes to the checksum and the size.
            writer->length = read;
            Flush(writer);
            copied = !writer->failed;
            left -= read;
        }
    }
    // Done even when the copy failed, as the walk still reads from the old list.
    if (!SetFilePointerEx(old, resume, nullptr, FILE_BEGIN)) {
        copied = false;
    }
    CloseHandle(old);
    writer->failed = writer->failed || !copied;
}

void PutKeptFolder(KeptListWriter* writer, const KeptFolder& folder)
{
    // Counted while lazy too, so the trailer's totals include the folders that arrive by copying.
    ++writer->folders;
    if (writer->lazy) {
        return;
    }
    PutValue(writer, kFolderTag);
    PutValue(writer, static_cast<unsigned char>(folder.level));
    PutName(writer, folder.name);
    PutValue(writer, folder.writeTime);
    PutValue(writer, static_cast<unsigned char>(folder.id.known ? 1 : 0));
    PutValue(writer, folder.id.serial);
    PutValue(writer, folder.id.indexHigh);
    PutValue(writer, folder.id.indexLow);
}

void PutKeptFile(KeptListWriter* writer, const char* name, const FileStamp& stamp)
{
    ++writer->files;
    if (writer->lazy) {
        return;
    }
    PutValue(writer, kFileTag);
    PutName(writer, name);
    PutValue(writer, stamp.size);
    PutValue(writer, stamp.writeTime);
}

void PutKeptFolderEnd(KeptListWriter* writer, unsigned long long digest)
{
    if (writer->lazy) {
        return;
    }
    PutValue(writer, kEndTag);
    PutValue(writer, digest);
}

bool EndKeptListWriter(KeptListWriter* writer)
{
    // Still lazy means that nothing differed: the old list stays and there is nothing to replace
    // it with.
    if (writer->lazy) {
        return false;
    }
    PutValue(writer, kTrailerTag);
    PutValue(writer, writer->folders);
    PutValue(writer, writer->files);
    // Flush is what feeds the checksum, so it must run before the value is taken. The sum then
    // goes straight to the file, outside its own range.
    Flush(writer);
    const unsigned long long sum = ChecksumValue(writer->checksum);
    return !writer->failed && WriteAll(writer->file, &sum, sizeof sum);
}
