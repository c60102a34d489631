#include "plugins/stbimage/StbDecoder.h"

#include <cstring>

#include "plugins/stbimage/ResultCodes.h"

// stb_image's own warnings stay quiet: it comes from a system directory.
// Its failure text is a plain global, as thread-local storage would pull
// in the threads library.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_THREAD_LOCALS
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_GIF
#define STBI_ONLY_TGA
#define STBI_ONLY_PSD
#include <stb_image.h>

namespace {

// stb_image's reasons for pictures whose kind it does not read, as
// distinct from broken ones.
const char* const kUnsupported[] = {
    "only 8-bit", "no header height", "1/2/4/8/16-bit only", "bad bits_per_channel", "wrong version",
    "wrong channel count", "unsupported bit depth", "wrong color format",
};

int FailureCode()
{
    const char* reason = stbi_failure_reason();
    if (reason == nullptr) {
        return kBrokenData;
    }
    if (std::strcmp(reason, "outofmem") == 0 || std::strcmp(reason, "too large") == 0) {
        return kOutOfMemory;
    }
    for (const char* unsupported : kUnsupported) {
        if (std::strcmp(reason, unsupported) == 0) {
            return kUnknownFormat;
        }
    }
    return kBrokenData;
}

int MemoryLength(const PictureInput& input)
{
    return static_cast<int>(input.Length());
}

}  // namespace

int ReadShape(const PictureInput& input, PictureShape* shape)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    bool sixteenBit = false;
    if (FILE* file = input.RewoundFile()) {
        if (!stbi_info_from_file(file, &width, &height, &channels)) {
            return FailureCode();
        }
        sixteenBit = stbi_is_16_bit_from_file(file) != 0;
    } else if (input.Bytes() != nullptr) {
        if (!stbi_info_from_memory(input.Bytes(), MemoryLength(input), &width, &height, &channels)) {
            return FailureCode();
        }
        sixteenBit = stbi_is_16_bit_from_memory(input.Bytes(), MemoryLength(input)) != 0;
    } else {
        return kReadError;
    }
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        return kBrokenData;
    }
    *shape = {width, height, channels, sixteenBit};
    return kSuccess;
}

int Decode(const PictureInput& input, const PictureShape& shape, BYTE** pixels)
{
    *pixels = nullptr;
    int width = 0;
    int height = 0;
    int stored = 0;
    stbi_uc* decoded = nullptr;
    if (FILE* file = input.RewoundFile()) {
        decoded = stbi_load_from_file(file, &width, &height, &stored, shape.channels);
    } else if (input.Bytes() != nullptr) {
        decoded = stbi_load_from_memory(input.Bytes(), MemoryLength(input), &width, &height, &stored,
                                        shape.channels);
    } else {
        return kReadError;
    }
    if (decoded == nullptr) {
        return FailureCode();
    }
    // The header read before promised this size; the DIB is made for it.
    if (width != shape.width || height != shape.height) {
        stbi_image_free(decoded);
        return kBrokenData;
    }
    *pixels = decoded;
    return kSuccess;
}

void FreeDecoded(BYTE* pixels)
{
    stbi_image_free(pixels);
}
