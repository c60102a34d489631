#include "app/SetAsidePictures.h"

#include <windows.h>

#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/WallpaperList.h"
#include "util/AtomicFile.h"
#include "util/CodePageText.h"
#include "util/MultibyteText.h"
#include "util/SmallFile.h"
#include "util/Utf16Text.h"

const char kSetAsideListUnreadable[] =
    "今後使わない壁紙の一覧(never.txt)を読み込めませんでした\r\n"
    "他のプログラムが使用中の可能性があります。壁紙は変更せず終了します";

namespace {

const char kListName[] = "never.txt";
constexpr DWORD kMaxListBytes = 4u << 20;

enum ListEncoding { kAnsiList, kUtf8List, kUtf16LeList, kUtf16BeList };

struct ListText {
    std::wstring text;
    ListEncoding encoding;
    bool byteOrderMark;
};

std::unordered_set<std::wstring> g_setAside;
// The hashes of g_setAside's keys: most candidates of a walk are told apart
// by them without a string made for each.
std::unordered_set<unsigned long long> g_setAsideHashes;
// For each key, the hash of the ASCII characters of its file name: two names
// the ANSI code page spells that are the same but for case have the same
// ASCII characters but for case, so a walked name whose hash is not here
// is no picture set aside, known without converting its path.
std::unordered_set<unsigned long long> g_nameHashes;

constexpr unsigned long long kHashStart = 14695981039346656037ull;

unsigned long long AddToHash(unsigned long long hash, unsigned c)
{
    if (c >= 'a' && c <= 'z') {
        c = c - 'a' + 'A';
    }
    return (hash ^ c) * 1099511628211ull;
}

unsigned long long NameHashOf(const std::wstring& key)
{
    const size_t separator = key.find_last_of(L'\\');
    unsigned long long hash = kHashStart;
    for (size_t i = separator == std::wstring::npos ? 0 : separator + 1; i < key.size(); ++i) {
        if (key[i] < 0x80) {
            hash = AddToHash(hash, key[i]);
        }
    }
    return hash;
}

// NameHashOf of a walked name in the ANSI code page; false when it holds a
// '~', which a short name has: only its long name can tell.
bool WalkedNameHash(const char* name, unsigned long long* hash)
{
    *hash = kHashStart;
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            if (c == '~') {
                return false;
            }
            *hash = AddToHash(*hash, c);
        } else if (IsDBCSLeadByte(c) && p[1] != '\0') {
            ++p;
        }
    }
    return true;
}

unsigned long long HashOf(const wchar_t* key, size_t length)
{
    unsigned long long hash = kHashStart;
    for (size_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned short>(key[i])) * 1099511628211ull;
    }
    return hash;
}

bool HasHighBytes(const std::string& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return true;
        }
    }
    return false;
}

// May throw std::bad_alloc.
bool Decode(const std::string& bytes, ListText* list)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    list->byteOrderMark = true;
    bool little = false;
    if (HasUtf16Mark(bytes, &little)) {
        list->encoding = little ? kUtf16LeList : kUtf16BeList;
        if (!DecodeUtf16(bytes, little, &list->text)) {
            return false;
        }
    } else if (bytes.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        list->encoding = kUtf8List;
        if (!FromCodePage(CP_UTF8, bytes.data() + 3, bytes.size() - 3, &list->text)) {
            return false;
        }
    } else {
        list->byteOrderMark = false;
        // Text in the code page is hardly ever valid UTF-8 unless it is ASCII,
        // which both spell alike; editors save UTF-8 without a mark.
        if (HasHighBytes(bytes) && FromCodePage(CP_UTF8, bytes.data(), bytes.size(), &list->text)) {
            list->encoding = kUtf8List;
        } else {
            list->encoding = kAnsiList;
            if (!FromCodePage(CP_ACP, bytes.data(), bytes.size(), &list->text)) {
                return false;
            }
        }
    }
    return list->text.find(L'\0') == std::wstring::npos;
}

// 1 read (`list` holds it), 0 no file (`list` empty), -1 damaged or too
// large, kListUnreadable when it is there but cannot be read now.
constexpr int kListUnreadable = -2;

int ReadList(const char* dataDir, ListText* list)
{
    list->text.clear();
    list->encoding = kUtf8List;
    list->byteOrderMark = true;
    char path[kPathBufferSize];
    if (JoinPath(dataDir, kListName, path) == 0) {
        return -1;
    }
    std::string bytes;
    const SmallFileResult read = ReadSmallFile(path, kMaxListBytes, &bytes);
    if (read == kSmallFileMissing) {
        return 0;
    }
    if (read == kSmallFileUnreadable) {
        return kListUnreadable;
    }
    if (read != kSmallFileRead) {
        return -1;
    }
    try {
        return Decode(bytes, list) ? 1 : -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// Replaces `path` by the long name of the file it names, when that exists.
// May throw std::bad_alloc.
void ToLongName(std::wstring* path)
{
    const DWORD needed = GetLongPathNameW(path->c_str(), nullptr, 0);
    if (needed == 0) {
        return;
    }
    std::vector<wchar_t> buffer(needed);
    const DWORD length = GetLongPathNameW(path->c_str(), buffer.data(), needed);
    if (length > 0 && length < needed) {
        path->assign(buffer.data(), length);
    }
}

// The form in which two spellings of one file compare equal. May throw
// std::bad_alloc.
std::wstring KeyOf(std::wstring path)
{
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    // Only a short name has a '~' in it; a long name is taken as it is.
    if (path.find(L'~') != std::wstring::npos) {
        ToLongName(&path);
    }
    if (!path.empty()) {
        CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
    }
    return path;
}

// KeyOf for a path of the walk, into `key` (kPathBufferSize characters): its
// length, or -1 when the path holds a '~' (it may be a short name, which only
// the file system makes long) or does not convert.
int QuickKeyOf(const char* path, wchar_t* key)
{
    int length = 0;
    bool ascii = true;
    for (; path[length] != '\0' && length < kPathBufferSize - 1; ++length) {
        const unsigned char c = static_cast<unsigned char>(path[length]);
        ascii = ascii && c < 0x80;
        key[length] = c == '/' ? L'\\' : (c >= 'a' && c <= 'z' ? static_cast<wchar_t>(c - 'a' + 'A') : c);
    }
    if (path[length] != '\0') {
        return -1;
    }
    if (!ascii) {
        length = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, length, key, kPathBufferSize - 1);
        if (length <= 0) {
            return -1;
        }
        for (int i = 0; i < length; ++i) {
            if (key[i] == L'/') {
                key[i] = L'\\';
            }
        }
        CharUpperBuffW(key, static_cast<DWORD>(length));
    }
    for (int i = 0; i < length; ++i) {
        if (key[i] == L'~') {
            return -1;
        }
    }
    return length;
}

// The paths of the list, as written, each by its key. May throw std::bad_alloc.
void CollectKeys(const std::wstring& text, std::unordered_set<std::wstring>* keys)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos) {
            end = text.size();
        }
        std::wstring line = text.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ' || line.back() == L'\t')) {
            line.pop_back();
        }
        if (line.size() >= 2 && line.front() == L'"' && line.back() == L'"') {
            line = line.substr(1, line.size() - 2);
        }
        if (!line.empty()) {
            keys->insert(KeyOf(line));
        }
    }
}

// The long name of the file `picture` names, in UTF-16; empty when the
// text is no path in the code page. May throw std::bad_alloc.
std::wstring LongNameOf(const char* picture)
{
    std::wstring wide;
    if (!FromCodePage(CP_ACP, picture, lstrlenA(picture), &wide) || wide.empty()) {
        return std::wstring();
    }
    ToLongName(&wide);
    return wide;
}

// The bytes of `list` in its own encoding, or UTF-8 with a byte-order mark
// where the code page cannot spell it. May throw std::bad_alloc.
bool Encode(const ListText& list, std::string* bytes)
{
    bytes->clear();
    if (list.encoding == kUtf16LeList || list.encoding == kUtf16BeList) {
        EncodeUtf16(list.text, list.encoding == kUtf16LeList, bytes);
        return true;
    }
    if (list.encoding == kAnsiList && ToCodePage(CP_ACP, list.text, bytes, true)) {
        return true;
    }
    bytes->clear();
    if (list.byteOrderMark || list.encoding == kAnsiList) {
        bytes->append("\xEF\xBB\xBF");
    }
    return ToCodePage(CP_UTF8, list.text, bytes, false);
}

}  // namespace

int LoadSetAsidePictures(const char* dataDir)
{
    ForgetSetAsidePictures();
    ListText list;
    const int read = ReadList(dataDir, &list);
    if (read == kListUnreadable) {
        return -1;
    }
    if (read <= 0) {
        return 0;
    }
    try {
        CollectKeys(list.text, &g_setAside);
        for (const std::wstring& key : g_setAside) {
            g_setAsideHashes.insert(HashOf(key.data(), key.size()));
            g_nameHashes.insert(NameHashOf(key));
        }
    } catch (const std::bad_alloc&) {
        ForgetSetAsidePictures();
    }
    return static_cast<int>(g_setAside.size());
}

void ForgetSetAsidePictures()
{
    g_setAside.clear();
    g_setAsideHashes.clear();
    g_nameHashes.clear();
}

bool IsSetAside(const char* path)
{
    if (g_setAside.empty()) {
        return false;
    }
    try {
        wchar_t key[kPathBufferSize];
        const int length = QuickKeyOf(path, key);
        if (length >= 0) {
            return g_setAsideHashes.count(HashOf(key, static_cast<size_t>(length))) != 0 &&
                   g_setAside.count(std::wstring(key, static_cast<size_t>(length))) != 0;
        }
        std::wstring wide;
        return FromCodePage(CP_ACP, path, lstrlenA(path), &wide) && g_setAside.count(KeyOf(wide)) != 0;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int AddWallpaperNotSetAside(const char* dir, const char* fileName, CSusiePluginManager* manager)
{
    unsigned long long nameHash = 0;
    if (!g_setAside.empty() && (!WalkedNameHash(fileName, &nameHash) || g_nameHashes.count(nameHash) != 0)) {
        char path[kPathBufferSize];
        if (JoinPath(dir, fileName, path) != 0 && IsSetAside(path)) {
            return 0;
        }
    }
    return AddWallpaper(dir, fileName, manager);
}

int SetPictureAside(const char* dataDir, const char* picture)
{
    char path[kPathBufferSize];
    ListText list;
    if (JoinPath(dataDir, kListName, path) == 0) {
        return 0;
    }
    const int read = ReadList(dataDir, &list);
    if (read == kListUnreadable) {
        return -1;
    }
    if (read < 0) {
        return 0;
    }
    try {
        const std::wstring name = LongNameOf(picture);
        if (name.empty()) {
            return 0;
        }
        std::unordered_set<std::wstring> keys;
        CollectKeys(list.text, &keys);
        if (keys.count(KeyOf(name)) != 0) {
            return 1;
        }
        if (!list.text.empty() && list.text.back() != L'\n') {
            list.text += L"\r\n";
        }
        list.text += name;
        list.text += L"\r\n";
        std::string bytes;
        if (!Encode(list, &bytes)) {
            return 0;
        }
        // Names that the code page spells in bytes that are UTF-8 too (ﾃｽ is
        // C3 BD, UTF-8's ý) would make a list without a mark read back as
        // other names: the mark decides then.
        ListText again;
        if (!Decode(bytes, &again) || again.text != list.text) {
            list.encoding = kUtf8List;
            list.byteOrderMark = true;
            if (!Encode(list, &bytes)) {
                return 0;
            }
        }
        // A list too large to be read again would set nothing aside.
        if (bytes.size() > kMaxListBytes) {
            return 0;
        }
        // The user's own list: it must outlast a power failure.
        return ReplaceFileAtomically(path, WriteTextToFile, &bytes);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CountSetAsidePictures(const char* dataDir)
{
    ListText list;
    const int read = ReadList(dataDir, &list);
    if (read <= 0) {
        return read < 0 ? -1 : 0;
    }
    try {
        std::unordered_set<std::wstring> keys;
        CollectKeys(list.text, &keys);
        return static_cast<int>(keys.size());
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

int ClearSetAsidePictures(const char* dataDir)
{
    char path[kPathBufferSize];
    if (JoinPath(dataDir, kListName, path) == 0) {
        return 0;
    }
    return DeleteFileA(path) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND ? 1 : 0;
}
