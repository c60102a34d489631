// The wallpaper style values under HKCU\Control Panel\Desktop, which every
// program in the prefix shares.
#pragma once

#include <string>

// The string value `name`, or "(none)" when it is missing.
std::string DesktopValue(const char* name);

// Sets the string value `name`; a null `value` removes it.
void SetDesktopValue(const char* name, const char* value);

// Puts TileWallpaper and WallpaperStyle back as they were, or removes them
// when they were missing, when it goes away.
class StyleKeeper {
public:
    StyleKeeper();
    ~StyleKeeper();
    StyleKeeper(const StyleKeeper&) = delete;
    StyleKeeper& operator=(const StyleKeeper&) = delete;

private:
    std::string tile_;
    std::string style_;
};
