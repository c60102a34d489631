/*
 * Reads, writes and restores string values of the current user's desktop key, with the text
 * "(none)" standing for a missing value on its way from DesktopValue through StyleKeeper's members
 * to Restore.
 */
#include "tests/desktop/DesktopStyle.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

const char kDesktopKey[] = "Control Panel\\Desktop";
const char kNone[] = "(none)";

void Restore(const char* name, const std::string& value)
{
    SetDesktopValue(name, value == kNone ? nullptr : value.c_str());
}

}  // namespace

std::string DesktopValue(const char* name)
{
    char value[64] = {};
    DWORD size = sizeof value - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, kDesktopKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return kNone;
    }
    return value;
}

void SetDesktopValue(const char* name, const char* value)
{
    HKEY key = nullptr;
    // RegCreateKeyExA opens the key if it exists and creates it otherwise; a failed ASSERT_EQ
    // leaves this function only, so the caller runs on.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value == nullptr) {
        RegDeleteValueA(key, name);
    } else {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), lstrlenA(value) + 1);
    }
    RegCloseKey(key);
}

StyleKeeper::StyleKeeper() : tile_(DesktopValue("TileWallpaper")), style_(DesktopValue("WallpaperStyle")) {}

StyleKeeper::~StyleKeeper()
{
    Restore("TileWallpaper", tile_);
    Restore("WallpaperStyle", style_);
}
