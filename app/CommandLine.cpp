#include "app/CommandLine.h"

#include <windows.h>

namespace {

struct KnownSwitch {
    const char* name;
    StartSwitch what;
};

const KnownSwitch kKnownSwitches[] = {
    {"/change", kChangeSwitch},
    {"/settings", kSettingsSwitch},
};

// A word longer than this is no switch the program knows.
constexpr int kWordBufferSize = 64;

// One word of the command line: its first bytes, ending after a whole
// character, and whether the rest was cut.
struct Word {
    char text[kWordBufferSize];
    int length;
    bool cut;
};

bool SameAsciiText(const Word& word, const char* name)
{
    if (word.cut) {
        return false;
    }
    int i = 0;
    for (; i < word.length && name[i] != '\0'; ++i) {
        char c = word.text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != name[i]) {
            return false;
        }
    }
    return i == word.length && name[i] == '\0';
}

StartSwitch Recognise(const Word& word)
{
    for (const KnownSwitch& known : kKnownSwitches) {
        if (SameAsciiText(word, known.name)) {
            return known.what;
        }
    }
    return kUnknownSwitch;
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
    request->unknown[0] = '\0';
    if (commandLine == nullptr) {
        return;
    }
    const char* cursor = commandLine;
    Word word;
    while (NextWord(&cursor, &word)) {
        if (word.text[0] != '/') {
            continue;
        }
        const StartSwitch what = Recognise(word);
        if (what != kUnknownSwitch) {
            request->what = what;
            request->unknown[0] = '\0';
            return;
        }
        if (request->what == kNoSwitch) {
            request->what = kUnknownSwitch;
            lstrcpyA(request->unknown, word.text);
        }
    }
}
