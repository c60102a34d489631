#include "settings/OptionFile.h"

#include <windows.h>

namespace {

const char kSection[] = "OPTION";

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
    return ok;
}
