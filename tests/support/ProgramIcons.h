// The icons of a built program, read from the file itself.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// One image of an icon group: its size as the group lists it (256 for 0)
// and its resource bytes.
struct IconImage {
    int size = 0;
    int bitCount = 0;
    std::vector<uint8_t> bytes;
};

// The images of icon group `id` of the program `exe`, in the group's order;
// empty when it has no such group.
std::vector<IconImage> ProgramIconImages(const std::string& exe, int id);

// The pixels of the `size` image of group `id` as 0xAARRGGBB, top row
// first; empty when the group has no 32-bit bitmap image of that size.
std::vector<uint32_t> ProgramIconPixels(const std::string& exe, int id, int size);
