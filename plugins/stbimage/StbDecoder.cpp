#include "plugins/stbimage/StbDecoder.h"

#include <cstring>

#include "plugins/common/SusieResult.h"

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
    // Readers refuse variants they do not read, such as a PSD document in
    // grey, without a reason.
    if (reason == nullptr) {
        return kUnknownFormat;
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

// A reading context over the picture, from its start.
bool StartContext(const PictureInput& input, stbi__context* context)
{
    if (FILE* file = input.RewoundFile()) {
        stbi__start_file(context, file);
        return true;
    }
    if (input.Bytes() == nullptr) {
        return false;
    }
    stbi__start_mem(context, input.Bytes(), static_cast<int>(input.Length()));
    return true;
}

// stb_image's public stbi_info tries every format in turn and keeps only the
// reason of the last one to fail, so the format's own reader is asked here.
int FormatInfo(stbi__context* context, PictureFormat format, int* width, int* height, int* channels)
{
    switch (format) {
    case PictureFormat::kPng:
        return stbi__png_info(context, width, height, channels);
    case PictureFormat::kJpeg:
        return stbi__jpeg_info(context, width, height, channels);
    case PictureFormat::kGif:
        return stbi__gif_info(context, width, height, channels);
    case PictureFormat::kTga:
        return stbi__tga_info(context, width, height, channels);
    case PictureFormat::kPsd:
        return stbi__psd_info(context, width, height, channels);
    default:
        return stbi__err("unknown image type", "");
    }
}

}  // namespace

int ReadShape(const PictureInput& input, PictureFormat format, PictureShape* shape)
{
    stbi__context context;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!StartContext(input, &context)) {
        return kReadError;
    }
    // The reason, a plain global, may still be an earlier call's.
    stbi__g_failure_reason = nullptr;
    if (!FormatInfo(&context, format, &width, &height, &channels)) {
        return FailureCode();
    }
    bool sixteenBit = false;
    if (format == PictureFormat::kPng || format == PictureFormat::kPsd) {
        if (!StartContext(input, &context)) {
            return kReadError;
        }
        sixteenBit = format == PictureFormat::kPng ? stbi__png_is16(&context) : stbi__psd_is16(&context);
    }
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        return kBrokenData;
    }
    *shape = {width, height, channels, sixteenBit};
    return kSuccess;
}

int Decode(const PictureInput& input, PictureShape* shape, BYTE** pixels)
{
    *pixels = nullptr;
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* decoded = nullptr;
    stbi__g_failure_reason = nullptr;
    if (FILE* file = input.RewoundFile()) {
        decoded = stbi_load_from_file(file, &width, &height, &channels, 0);
    } else if (input.Bytes() != nullptr) {
        decoded = stbi_load_from_memory(input.Bytes(), static_cast<int>(input.Length()), &width, &height,
                                        &channels, 0);
    } else {
        return kReadError;
    }
    if (decoded == nullptr) {
        return FailureCode();
    }
    // The size was checked against the limits before decoding.
    if (width != shape->width || height != shape->height || channels < 1 || channels > 4) {
        stbi_image_free(decoded);
        return kBrokenData;
    }
    shape->channels = channels;
    *pixels = decoded;
    return kSuccess;
}
void FreeDecoded(BYTE* pixels)
{
    stbi_image_free(pixels);
}
