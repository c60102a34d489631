#include "app/CommandLine.h"

#include <windows.h>

namespace {

struct KnownSwitch {
    const char* name;
    StartSwitch what;
    bool takesEntry;  // may be followed by :N, the monitor
};

const KnownSwitch kKnownSwitches[] = {
    {"/change", kChangeSwitch, false},     {"/previous", kPreviousSwitch, false},
    {"/never", kNeverSwitch, true},        {"/settings", kSettingsSwitch, false},
    {"/open", kOpenSwitch, true},          {"/show", kShowSwitch, true},
    {"/favorite", kFavoriteSwitch, true},  {"/recycle", kRecycleSwitch, true},
};

const char kDialogPrefix[] = "/dialog:";
const char kQuietSwitch[] = "/quiet";
constexpr int kMaxEntry = 999;

// A word longer than this is no switch the program knows.
constexpr int kWordBufferSize = 64;

// One word of the command line: its first bytes, ending after a whole
// character, and whether the rest was cut.
struct Word {
    char text[kWordBufferSize];
    int length;
    bool cut;
};

// The length of `name` when the word begins with it, ignoring ASCII case;
// -1 when it does not.
int PrefixLength(const Word& word, const char* name)
{
    int i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= word.length) {
            return -1;
        }
        char c = word.text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != name[i]) {
            return -1;
        }
    }
    return i;
}

// N of "<name>:N": 1 to kMaxEntry in decimal digits alone; 0 otherwise.
int EntryNumber(const Word& word, const char* name)
{
    int start = PrefixLength(word, name);
    if (start < 0 || start >= word.length || word.text[start] != ':') {
        return 0;
    }
    ++start;
    if (start == word.length || word.length - start > 3) {
        return 0;
    }
    int number = 0;
    for (int i = start; i < word.length; ++i) {
        if (word.text[i] < '0' || word.text[i] > '9') {
            return 0;
        }
        number = number * 10 + (word.text[i] - '0');
    }
    return number <= kMaxEntry ? number : 0;
}

// H of "/dialog:H": decimal digits alone, at most 32 bits; false otherwise.
bool HandleNumber(const Word& word, unsigned long* handle)
{
    const int start = PrefixLength(word, kDialogPrefix);
    if (start < 0 || start == word.length || word.length - start > 10) {
        return false;
    }
    unsigned long long number = 0;
    for (int i = start; i < word.length; ++i) {
        if (word.text[i] < '0' || word.text[i] > '9') {
            return false;
        }
        number = number * 10 + static_cast<unsigned>(word.text[i] - '0');
    }
    *handle = static_cast<unsigned long>(number);
    return number <= 0xFFFFFFFFull;
}

StartSwitch Recognise(const Word& word, int* entry, unsigned long* handle)
{
    *entry = 1;
    *handle = 0;
    if (word.cut) {
        return kUnknownSwitch;
    }
    for (const KnownSwitch& known : kKnownSwitches) {
        if (PrefixLength(word, known.name) == word.length) {
            return known.what;
        }
        const int number = known.takesEntry ? EntryNumber(word, known.name) : 0;
        if (number > 0) {
            *entry = number;
            return known.what;
        }
    }
    return HandleNumber(word, handle) ? kDialogSwitch : kUnknownSwitch;
}

// Reads the next word from `*cursor`, its quotes dropped; false at the end.
// A second byte of a two-byte character is never a space, tab or quote in
// the code pages the program runs with, so whole characters are taken.
bool NextWord(const char** cursor, Word* word)
{
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    if (*p == '\0') {
        *cursor = p;
        return false;
    }
    word->length = 0;
    word->cut = false;
    bool quoted = false;
    while (*p != '\0' && (quoted || (*p != ' ' && *p != '\t'))) {
        if (*p == '"') {
            quoted = !quoted;
            ++p;
            continue;
        }
        const char* next = CharNextA(p);
        const int bytes = static_cast<int>(next - p);
        if (word->cut || word->length + bytes >= kWordBufferSize) {
            word->cut = true;
        } else {
            for (int i = 0; i < bytes; ++i) {
                word->text[word->length++] = p[i];
            }
        }
        p = next;
    }
    word->text[word->length] = '\0';
    *cursor = p;
    return true;
}

}  // namespace

void ParseCommandLine(const char* commandLine, StartRequest* request)
{
    request->what = kNoSwitch;
    request->entry = 1;
    request->handle = 0;
    request->unknown[0] = '\0';
    request->quiet = false;
    if (commandLine == nullptr) {
        return;
    }
    const char* cursor = commandLine;
    Word word;
    bool decided = false;
    while (NextWord(&cursor, &word)) {
        if (word.text[0] != '/') {
            continue;
        }
        if (!word.cut && PrefixLength(word, kQuietSwitch) == word.length) {
            request->quiet = true;
            continue;
        }
        if (decided) {
            continue;
        }
        int entry = 1;
        unsigned long handle = 0;
        const StartSwitch what = Recognise(word, &entry, &handle);
        if (what != kUnknownSwitch) {
            request->what = what;
            request->entry = entry;
            request->handle = handle;
            request->unknown[0] = '\0';
            decided = true;
            continue;
        }
        if (request->what == kNoSwitch) {
            request->what = kUnknownSwitch;
            lstrcpyA(request->unknown, word.text);
        }
    }
    if (request->quiet && request->what == kNoSwitch) {
        request->what = kChangeSwitch;
    }
}
