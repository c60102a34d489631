#include "settings/OptionFile.h"

#include <windows.h>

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

int WriteOptionInt(const char* key, int value)
{
    char text[16];
    wsprintfA(text, "%d", value);
    return WritePrivateProfileStringA(kSection, key, text, g_iniPath) ? 1 : 0;
}

int WriteOption(const OptionData* option)
{
    if (option == nullptr) {
        return 1;
    }
    // Every key is attempted even after a failure, so that one bad write
    // does not keep the others from being saved.
    int ok = 1;
    if (!WritePrivateProfileStringA(kSection, "dir", option->dir, g_iniPath)) {
        ok = 0;
    }
    if (!WritePrivateProfileStringA(kSection, "plugin", option->plugin, g_iniPath)) {
        ok = 0;
    }
    if (!WriteOptionInt("size", option->size)) {
        ok = 0;
    }
    if (!WriteOptionInt("save", option->save)) {
        ok = 0;
    }
    if (!WriteOptionInt("bitmapOnly", option->bitmapOnly)) {
        ok = 0;
    }
    if (!WriteOptionInt("noRepeat", option->noRepeat)) {
        ok = 0;
    }
    if (!WriteOptionInt("eachMonitor", option->eachMonitor)) {
        ok = 0;
    }
    if (!WriteOptionInt("fit", option->fit)) {
        ok = 0;
    }
    const struct {
        const char* key;
        int value;
    } later[] = {
        {"orientation", option->orientation}, {"span", option->span},         {"interval", option->interval},
        {"onUnlock", option->onUnlock},       {"onResume", option->onResume}, {"hotkey", option->hotkey},
        {"atLogon", option->atLogon},
    };
    for (const auto& entry : later) {
        if (!WriteOptionInt(entry.key, entry.value)) {
            ok = 0;
        }
    }
    return ok;
}
