#include "settings/OptionFile.h"

#include <windows.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "util/AtomicFile.h"
#include "util/CodePageText.h"
#include "util/SmallFile.h"
#include "util/Utf16Text.h"

namespace {

const char kSection[] = "OPTION";

// The key of a folder's setting: `base` for the first folder, base + "2" ..
// for the others.
void SlotKey(const char* base, int slot, char* key, int size)
{
    if (slot == 0) {
        lstrcpynA(key, base, size);
    } else {
        wsprintfA(key, "%s%d", base, slot + 1);
    }
}

}  // namespace

char g_iniPath[kPathBufferSize];
const char kDefaultSkip[] = "@eaDir;#recycle;#snapshot;$RECYCLE.BIN;System Volume Information;.*";

namespace {

// A file larger than this is no option file of ours: it is neither read nor
// rewritten.
constexpr DWORD kLargestOptionFile = 16 << 20;

// The file's lines, each with its own line end, as they stand.
using Lines = std::vector<std::string>;

// The file as it is stored: in the ANSI code page, as the profile functions
// make a new one, or in UTF-16 or UTF-8 after a byte-order mark, as editors
// save it "as Unicode" or "as UTF-8", whose lines are held in UTF-8 and
// which is written back as it came.
struct OptionText {
    Lines lines;
    bool utf16 = false;
    bool littleEndian = true;
    bool utf8 = false;
};

const char kUtf8Mark[] = "\xEF\xBB\xBF";

// A setting's value, given in the ANSI code page, as the file's lines hold it.
std::string ValueIn(const OptionText& text, const char* value)
{
    std::wstring wide;
    std::string converted;
    if ((text.utf16 || text.utf8) && FromCodePage(CP_ACP, value, std::strlen(value), &wide) &&
        ToCodePage(CP_UTF8, wide, &converted, false)) {
        return converted;
    }
    return value;
}

bool SameAsciiText(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return i == a.size() && b[i] == '\0';
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool IsSectionLine(const std::string& line)
{
    const std::string text = Trimmed(line);
    return !text.empty() && text[0] == '[';
}

bool IsSection(const std::string& line, const char* name)
{
    const std::string text = Trimmed(line);
    const size_t close = text.find(']');
    return IsSectionLine(text) && close != std::string::npos && SameAsciiText(Trimmed(text.substr(1, close - 1)), name);
}

// The name of a "name=value" line, or an empty text for any other line.
std::string KeyOf(const std::string& line)
{
    const std::string text = Trimmed(line);
    const size_t equals = text.find('=');
    if (text.empty() || text[0] == ';' || equals == std::string::npos) {
        return std::string();
    }
    return Trimmed(text.substr(0, equals));
}

void EndLine(std::string* line)
{
    if (line->empty() || line->back() != '\n') {
        *line += "\r\n";
    }
}

std::string EndingOf(const std::string& line)
{
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
        return "\r\n";
    }
    return !line.empty() && line.back() == '\n' ? "\n" : "\r\n";
}

// As WritePrivateProfileString does: the key's line in the first section of
// that name takes the value in place, under the name as the file spells it;
// a missing key follows the section's last line that is not blank; a missing
// section goes at the end of the file.
void SetKey(Lines* lines, const char* key, const std::string& value)
{
    size_t section = 0;
    while (section < lines->size() && !IsSection((*lines)[section], kSection)) {
        ++section;
    }
    if (section == lines->size()) {
        if (!lines->empty()) {
            EndLine(&lines->back());
        }
        lines->push_back(std::string("[") + kSection + "]\r\n");
    }
    size_t end = section + 1;
    while (end < lines->size() && !IsSectionLine((*lines)[end])) {
        ++end;
    }
    size_t after = section + 1;
    for (size_t i = section + 1; i < end; ++i) {
        std::string& line = (*lines)[i];
        const std::string name = KeyOf(line);
        if (!name.empty() && SameAsciiText(name, key)) {
            line = name + "=" + value + EndingOf(line);
            return;
        }
        if (!Trimmed(line).empty()) {
            after = i + 1;
        }
    }
    EndLine(&(*lines)[after - 1]);
    lines->insert(lines->begin() + static_cast<ptrdiff_t>(after), std::string(key) + "=" + value + "\r\n");
}

// Splits `text` into its lines.
void SplitLines(const std::string& text, Lines* lines)
{
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines->push_back(text.substr(start, next - start));
        start = next;
    }
}

// The UTF-16 file's text in UTF-8; false when UTF-8 cannot hold it as it is
// (an odd number of bytes, half a surrogate pair), and it is not rewritten.
bool FromUtf16(const std::string& bytes, bool littleEndian, std::string* text)
{
    std::wstring wide;
    std::wstring again;
    text->clear();
    return DecodeUtf16(bytes, littleEndian, &wide) && ToCodePage(CP_UTF8, wide, text, false) &&
           FromCodePage(CP_UTF8, text->data(), text->size(), &again) && again == wide;
}

// The file at `path` split into lines (see OptionText); an empty list when
// it is missing. kSmallFileRead or kSmallFileMissing when `option` holds
// it; any other result when it cannot be read, is too large or its UTF-16
// cannot be held. May throw std::bad_alloc.
SmallFileResult ReadLines(const char* path, OptionText* option)
{
    std::string bytes;
    const SmallFileResult read = ReadSmallFile(path, kLargestOptionFile, &bytes);
    if (read != kSmallFileRead) {
        return read;
    }
    option->utf16 = HasUtf16Mark(bytes, &option->littleEndian);
    option->utf8 = !option->utf16 && bytes.compare(0, 3, kUtf8Mark) == 0;
    if (option->utf16) {
        std::string text;
        if (!FromUtf16(bytes, option->littleEndian, &text)) {
            return kSmallFileUnusable;
        }
        SplitLines(text, &option->lines);
    } else {
        SplitLines(option->utf8 ? bytes.substr(3) : bytes, &option->lines);
    }
    return kSmallFileRead;
}

// The bytes of the file: its lines, in UTF-16 again for a UTF-16 file.
// False when they cannot be made. May throw std::bad_alloc.
bool FileBytes(const OptionText& option, std::string* bytes)
{
    std::string text;
    for (const std::string& line : option.lines) {
        text += line;
    }
    if (option.utf8) {
        *bytes = kUtf8Mark + text;
        return true;
    }
    if (!option.utf16) {
        bytes->swap(text);
        return true;
    }
    std::wstring wide;
    if (!FromCodePage(CP_UTF8, text.data(), text.size(), &wide)) {
        return false;
    }
    bytes->clear();
    EncodeUtf16(wide, option.littleEndian, bytes);
    return true;
}

bool HasKey(const Lines& lines, const char* key)
{
    bool inSection = false;
    for (const std::string& line : lines) {
        if (IsSectionLine(line)) {
            inSection = IsSection(line, kSection);
        } else if (inSection && SameAsciiText(KeyOf(line), key)) {
            return true;
        }
    }
    return false;
}

// A key added with several folders is written where its value is not the
// default or the file has it already, so that a file of one folder saved
// again stays as it was.
void SetNewKey(Lines* lines, const char* key, const std::string& value, bool isDefault)
{
    if (!isDefault || HasKey(*lines, key)) {
        SetKey(lines, key, value);
    }
}

// Writes `text` over the option file, whole and atomically.
int ReplaceOptionFile(const OptionText& text)
{
    std::string bytes;
    return FileBytes(text, &bytes) ? ReplaceFileAtomically(g_iniPath, WriteTextToFile, &bytes) : 0;
}

std::string Decimal(int value)
{
    char text[16];
    wsprintfA(text, "%d", value);
    return text;
}

bool Readable(SmallFileResult read)
{
    return read == kSmallFileRead || read == kSmallFileMissing;
}

// The value of `key` as GetPrivateProfileString gives it: from the first
// line of that name in the first section OPTION, blanks around it and one
// pair of quotes dropped; false when there is none.
bool FindValue(const Lines& lines, const char* key, std::string* value)
{
    size_t line = 0;
    while (line < lines.size() && !IsSection(lines[line], kSection)) {
        ++line;
    }
    for (++line; line < lines.size() && !IsSectionLine(lines[line]); ++line) {
        const std::string name = KeyOf(lines[line]);
        if (!name.empty() && SameAsciiText(name, key)) {
            const std::string text = Trimmed(lines[line]);
            *value = Trimmed(text.substr(text.find('=') + 1));
            if (value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
                value->back() == value->front()) {
                *value = value->substr(1, value->size() - 2);
            }
            return true;
        }
    }
    return false;
}

// A value of a file in Unicode, as the ANSI code page spells it; a character
// that code page lacks takes its stand-in, as the profile functions give it.
void ToAnsiCodePage(const OptionText& text, std::string* value)
{
    std::wstring wide;
    std::string ansi;
    if ((text.utf16 || text.utf8) && FromCodePage(CP_UTF8, value->data(), value->size(), &wide) &&
        ToCodePage(CP_ACP, wide, &ansi, false)) {
        value->swap(ansi);
    }
}

// A folder as the ANSI code page spells it, cut to 260 bytes after a whole
// character.
void ReadText(const OptionText& text, const char* key, char* field)
{
    std::string value;
    field[0] = '\0';
    if (!FindValue(text.lines, key, &value)) {
        return;
    }
    ToAnsiCodePage(text, &value);
    lstrcpynA(field, value.c_str(), kPathBufferSize);
    CutToWholeCharacters(field);
}

// As ReadText, into a field of `size` bytes, with `fallback` for a key that
// is not there.
void ReadListText(const OptionText& text, const char* key, const char* fallback, char* field, int size)
{
    std::string value;
    if (!FindValue(text.lines, key, &value)) {
        lstrcpynA(field, fallback, size);
        return;
    }
    ToAnsiCodePage(text, &value);
    // Cut after the last whole character that fits.
    size_t end = 0;
    for (size_t next = 0; next < value.size(); end = next) {
        next += IsDBCSLeadByte(static_cast<BYTE>(value[next])) && next + 1 < value.size() ? 2 : 1;
        if (next > static_cast<size_t>(size - 1)) {
            break;
        }
    }
    lstrcpynA(field, value.c_str(), static_cast<int>(end) + 1);
}

// A key of the first release, read as GetPrivateProfileInt does: a missing
// or empty value gives `fallback`, else the decimal number it begins with
// (0 for none).
int ReadFirstInt(const OptionText& text, const char* key, int fallback)
{
    std::string value;
    if (!FindValue(text.lines, key, &value) || value.empty()) {
        return fallback;
    }
    size_t i = value[0] == '-' || value[0] == '+' ? 1 : 0;
    unsigned int number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + static_cast<unsigned int>(value[i] - '0');
    }
    return static_cast<int>(value[0] == '-' ? 0u - number : number);
}

// A key added after the first release: a value that is missing or not a
// whole decimal number gives `fallback`, where GetPrivateProfileInt would
// give 0 for "abc" or an empty value.
int ReadNewInt(const OptionText& text, const char* key, int fallback)
{
    std::string value;
    if (!FindValue(text.lines, key, &value)) {
        return fallback;
    }
    const char* digit = value.c_str();
    const bool negative = *digit == '-';
    if (*digit == '-' || *digit == '+') {
        ++digit;
    }
    if (*digit == '\0') {
        return fallback;
    }
    long long number = 0;
    for (; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || number > 0x7FFFFFFF) {
            return fallback;
        }
        number = number * 10 + (*digit - '0');
    }
    if (number > 0x7FFFFFFF) {
        return fallback;
    }
    return negative ? -static_cast<int>(number) : static_cast<int>(number);
}

void FillOption(const OptionText& text, OptionData* option)
{
    ReadText(text, "dir", option->dir);
    ReadText(text, "plugin", option->plugin);
    option->size = ReadFirstInt(text, "size", 0);
    option->save = ReadFirstInt(text, "save", 1);
    option->bitmapOnly = ReadFirstInt(text, "bitmapOnly", 0);
    option->noRepeat = ReadNewInt(text, "noRepeat", 1);
    option->eachMonitor = ReadNewInt(text, "eachMonitor", 1);
    option->fit = ReadNewInt(text, "fit", 0);
    option->orientation = ReadNewInt(text, "orientation", 0);
    option->span = ReadNewInt(text, "span", 0);
    option->interval = ReadNewInt(text, "interval", 0);
    option->onUnlock = ReadNewInt(text, "onUnlock", 1);
    option->onResume = ReadNewInt(text, "onResume", 1);
    option->hotkey = ReadNewInt(text, "hotkey", 0);
    option->atLogon = ReadNewInt(text, "atLogon", 0);
    option->holdFullScreen = ReadNewInt(text, "holdFullScreen", 1);
    option->holdOnBattery = ReadNewInt(text, "holdOnBattery", 0);
    ReadText(text, "favorites", option->favorites);
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        char key[16];
        if (slot > 0) {
            SlotKey("dir", slot, key, sizeof key);
            ReadText(text, key, FolderOf(option, slot));
        }
        SlotKey("levels", slot, key, sizeof key);
        option->levels[slot] = ReadNewInt(text, key, 5);
        SlotKey("monitors", slot, key, sizeof key);
        ReadListText(text, key, "", option->monitors[slot], kMonitorListSize);
    }
    option->folderWeight = ReadNewInt(text, "folderWeight", 0);
    // Present but empty is a list of no names: every folder is walked.
    ReadListText(text, "skip", kDefaultSkip, option->skip, kSkipListSize);
    option->skipHidden = ReadNewInt(text, "skipHidden", 1);
}

}  // namespace

int ReadOption(OptionData* option, const char* iniPath)
{
    if (option == nullptr || iniPath == nullptr) {
        return 0;
    }
    SmallFileResult read = kSmallFileUnusable;
    try {
        OptionText text;
        read = ReadLines(iniPath, &text);
        if (Readable(read)) {
            FillOption(text, option);
        }
    } catch (const std::bad_alloc&) {
        read = kSmallFileUnreadable;
    }
    if (!Readable(read)) {
        FillOption(OptionText(), option);
    }
    return read == kSmallFileUnreadable ? 0 : 1;
}

int WriteOptionInt(const char* key, int value)
{
    try {
        OptionText text;
        if (key == nullptr || !Readable(ReadLines(g_iniPath, &text))) {
            return 0;
        }
        SetKey(&text.lines, key, Decimal(value));
        return ReplaceOptionFile(text);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int WriteOptionText(const char* key, const char* value)
{
    try {
        OptionText text;
        if (key == nullptr || value == nullptr || !Readable(ReadLines(g_iniPath, &text))) {
            return 0;
        }
        SetKey(&text.lines, key, ValueIn(text, value));
        return ReplaceOptionFile(text);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int WriteOption(const OptionData* option)
{
    if (option == nullptr) {
        return 1;
    }
    const struct {
        const char* key;
        int value;
    } numbers[] = {
        {"size", option->size},
        {"save", option->save},
        {"bitmapOnly", option->bitmapOnly},
        {"noRepeat", option->noRepeat},
        {"eachMonitor", option->eachMonitor},
        {"fit", option->fit},
        {"orientation", option->orientation},
        {"span", option->span},
        {"interval", option->interval},
        {"onUnlock", option->onUnlock},
        {"onResume", option->onResume},
        {"hotkey", option->hotkey},
        {"atLogon", option->atLogon},
        {"holdFullScreen", option->holdFullScreen},
        {"holdOnBattery", option->holdOnBattery},
    };
    // Written whole and moved into place, so that a start at the same moment
    // reads the old settings or the new ones, and a crash leaves one of them.
    try {
        OptionText text;
        if (!Readable(ReadLines(g_iniPath, &text))) {
            return 0;
        }
        SetKey(&text.lines, "dir", ValueIn(text, option->dir));
        SetKey(&text.lines, "plugin", ValueIn(text, option->plugin));
        for (const auto& entry : numbers) {
            SetKey(&text.lines, entry.key, Decimal(entry.value));
        }
        SetKey(&text.lines, "favorites", ValueIn(text, option->favorites));
        for (int slot = 0; slot < kMaxFolders; ++slot) {
            const bool given = FolderOf(option, slot)[0] != '\0';
            char key[16];
            if (slot > 0) {
                SlotKey("dir", slot, key, sizeof key);
                SetNewKey(&text.lines, key, ValueIn(text, FolderOf(option, slot)), !given);
            }
            SlotKey("levels", slot, key, sizeof key);
            SetNewKey(&text.lines, key, Decimal(option->levels[slot]), !given || option->levels[slot] == 5);
            SlotKey("monitors", slot, key, sizeof key);
            SetNewKey(&text.lines, key, option->monitors[slot], !given || option->monitors[slot][0] == '\0');
        }
        SetNewKey(&text.lines, "folderWeight", Decimal(option->folderWeight), option->folderWeight == 0);
        SetNewKey(&text.lines, "skip", ValueIn(text, option->skip), std::strcmp(option->skip, kDefaultSkip) == 0);
        SetNewKey(&text.lines, "skipHidden", Decimal(option->skipHidden), option->skipHidden == 1);
        return ReplaceOptionFile(text);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
