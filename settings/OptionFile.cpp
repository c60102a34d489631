#include "settings/OptionFile.h"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "util/AtomicFile.h"

namespace {

const char kSection[] = "OPTION";

// A key added after the first release: a value that is missing or not a
// whole decimal number gives `fallback`, where GetPrivateProfileInt would
// give 0 for "abc" or an empty value.
int ReadNewInt(const char* key, int fallback, const char* iniPath)
{
    char text[16] = {};
    GetPrivateProfileStringA(kSection, key, "", text, sizeof text, iniPath);
    const char* digit = text[0] == '-' || text[0] == '+' ? text + 1 : text;
    if (*digit == '\0') {
        return fallback;
    }
    long long value = 0;
    for (; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || value > 0x7FFFFFFF) {
            return fallback;
        }
        value = value * 10 + (*digit - '0');
    }
    if (value > 0x7FFFFFFF) {
        return fallback;
    }
    return text[0] == '-' ? -static_cast<int>(value) : static_cast<int>(value);
}

}  // namespace

char g_iniPath[kPathBufferSize];

int ReadOption(OptionData* option, const char* iniPath)
{
    if (option == nullptr || iniPath == nullptr) {
        return 0;
    }
    GetPrivateProfileStringA(kSection, "dir", "", option->dir, kPathBufferSize, iniPath);
    GetPrivateProfileStringA(kSection, "plugin", "", option->plugin, kPathBufferSize, iniPath);
    option->size = static_cast<int>(GetPrivateProfileIntA(kSection, "size", 0, iniPath));
    option->save = static_cast<int>(GetPrivateProfileIntA(kSection, "save", 1, iniPath));
    option->bitmapOnly = static_cast<int>(GetPrivateProfileIntA(kSection, "bitmapOnly", 0, iniPath));
    option->noRepeat = ReadNewInt("noRepeat", 1, iniPath);
    option->eachMonitor = ReadNewInt("eachMonitor", 1, iniPath);
    option->fit = ReadNewInt("fit", 0, iniPath);
    option->orientation = ReadNewInt("orientation", 0, iniPath);
    option->span = ReadNewInt("span", 0, iniPath);
    option->interval = ReadNewInt("interval", 0, iniPath);
    option->onUnlock = ReadNewInt("onUnlock", 1, iniPath);
    option->onResume = ReadNewInt("onResume", 1, iniPath);
    option->hotkey = ReadNewInt("hotkey", 0, iniPath);
    option->atLogon = ReadNewInt("atLogon", 0, iniPath);
    return 0;
}

namespace {

// A file larger than this is no option file of ours: it is not rewritten.
constexpr LONGLONG kLargestOptionFile = 1 << 20;

// The file's lines, each with its own line end, as they stand.
using Lines = std::vector<std::string>;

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

// The file at `path` split into lines; an empty list when it is missing.
// False when it cannot be read or is too large.
bool ReadLines(const char* path, Lines* lines)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    LARGE_INTEGER size = {};
    std::string text;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart <= kLargestOptionFile;
    if (ok) {
        text.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = text.empty() || (ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr) &&
                              read == text.size());
    }
    CloseHandle(file);
    for (size_t start = 0; ok && start < text.size();) {
        const size_t end = text.find('\n', start);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines->push_back(text.substr(start, next - start));
        start = next;
    }
    return ok;
}

bool WriteLines(HANDLE file, void* context)
{
    for (const std::string& line : *static_cast<const Lines*>(context)) {
        if (!WriteAll(file, line.data(), static_cast<DWORD>(line.size()))) {
            return false;
        }
    }
    return true;
}

std::string Decimal(int value)
{
    char text[16];
    wsprintfA(text, "%d", value);
    return text;
}

}  // namespace

int WriteOptionInt(const char* key, int value)
{
    try {
        Lines lines;
        if (key == nullptr || !ReadLines(g_iniPath, &lines)) {
            return 0;
        }
        SetKey(&lines, key, Decimal(value));
        return ReplaceFileAtomically(g_iniPath, WriteLines, &lines);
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
    };
    // Written whole and moved into place, so that a start at the same moment
    // reads the old settings or the new ones, and a crash leaves one of them.
    try {
        Lines lines;
        if (!ReadLines(g_iniPath, &lines)) {
            return 0;
        }
        SetKey(&lines, "dir", option->dir);
        SetKey(&lines, "plugin", option->plugin);
        for (const auto& entry : numbers) {
            SetKey(&lines, entry.key, Decimal(entry.value));
        }
        return ReplaceFileAtomically(g_iniPath, WriteLines, &lines);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
