/*
 * Reads icon images out of a program file that is mapped as data, so none of its code runs. A
 * group resource lists the images, and the id in each entry leads to a separate resource with the
 * image's bytes. ProgramIconPixels searches the list that ProgramIconImages returns.
 */
#include "tests/support/ProgramIcons.h"

#include <cstring>

namespace {

#pragma pack(push, 2)
struct GroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
// Two-byte packing keeps an entry at 14 bytes, as stored; default alignment would pad it to 16 and
// misread the entries after the first.
struct GroupEntry {
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

std::vector<uint8_t> ResourceBytes(HMODULE module, int id, LPCSTR type)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (found == nullptr) {
        return {};
    }
    // This memory belongs to the loaded module, so the bytes are copied before the caller frees
    // it.
    const uint8_t* data = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    return std::vector<uint8_t>(data, data + SizeofResource(module, found));
}

}  // namespace

std::vector<IconImage> ProgramIconImages(const std::string& exe, int id)
{
    std::vector<IconImage> images;
    HMODULE module = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr) {
        return images;
    }
    const std::vector<uint8_t> group = ResourceBytes(module, id, RT_GROUP_ICON);
    GroupHeader header = {};
    if (group.size() >= sizeof header) {
        std::memcpy(&header, group.data(), sizeof header);
        // The count is not relied on alone: 34 bytes of group data hold 6 + 2 * 14, so a count of
        // 3 still gives two images.
        for (WORD i = 0; i < header.count && sizeof header + (i + 1) * sizeof(GroupEntry) <= group.size(); ++i) {
            GroupEntry entry = {};
            std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
            IconImage image;
            image.size = entry.width == 0 ? 256 : entry.width;
            image.bitCount = entry.bitCount;
            image.bytes = ResourceBytes(module, entry.id, RT_ICON);
            images.push_back(image);
        }
    }
    FreeLibrary(module);
    return images;
}

std::vector<uint32_t> ProgramIconPixels(const std::string& exe, int id, int size)
{
    for (const IconImage& image : ProgramIconImages(exe, id)) {
        BITMAPINFOHEADER info = {};
        if (image.size != size || image.bytes.size() < sizeof info) {
            continue;
        }
        std::memcpy(&info, image.bytes.data(), sizeof info);
        const size_t count = static_cast<size_t>(size) * size;
        if (info.biSize != sizeof info || info.biBitCount != 32 || info.biWidth != size ||
            image.bytes.size() < sizeof info + count * 4) {
            return {};
        }
        // Stored bottom-up, the colour rows before the mask.
        std::vector<uint32_t> pixels(count);
        for (int y = 0; y < size; ++y) {
            // For size 16, row 0 comes from stored row 15, at byte 40 + 15 * 64 = 1000.
            std::memcpy(&pixels[static_cast<size_t>(y) * size],
                        image.bytes.data() + sizeof info + static_cast<size_t>(size - 1 - y) * size * 4,
                        static_cast<size_t>(size) * 4);
        }
        return pixels;
    }
    return {};
}
