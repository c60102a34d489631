/*
 * Fills an RGB buffer with three gradients plus pseudo-random grain and has stb_image_write encode
 * it straight into an open file through a callback.
 */
#include "bench/PhotoJpeg.h"

#include <cstdio>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

void AppendBytes(void* context, void* data, int size)
{
    std::fwrite(data, 1, static_cast<size_t>(size), static_cast<FILE*>(context));
}

}  // namespace

bool MakePhotoJpeg(const std::string& path, int width, int height)
{
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    unsigned noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int grain = static_cast<int>((noise >> 16) & 15);
            unsigned char* pixel = &rgb[(static_cast<size_t>(y) * width + x) * 3];
            // The mask wraps sums past 255: at x 7999 of 8000 the gradient is 254, and a grain of
            // 15 makes 269, stored as 13.
            pixel[0] = static_cast<unsigned char>((x * 255 / width + grain) & 255);
            pixel[1] = static_cast<unsigned char>((y * 255 / height + grain) & 255);
            pixel[2] = static_cast<unsigned char>(((x + y) * 127 / height + grain) & 255);
        }
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const int written = stbi_write_jpg_to_func(AppendBytes, file, width, height, 3, rgb.data(), 90);
    // Closing comes first so that the file is closed even when encoding failed, and a failed last
    // flush counts as a failure too.
    return std::fclose(file) == 0 && written != 0;
}
