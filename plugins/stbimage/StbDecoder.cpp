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

// stb_image's reads of one picture. Past the end of its input stb_image
// hands its readers zeros, and some (GIF, TGA, PSD) make a picture of them;
// these reads notice a reader asking for bytes that are not there, so that
// a file cut short fails whatever its format.
struct BoundedSource {
    const PictureInput* input;
    FILE* file;  // positioned at `position`; null for memory input
    size_t position;
    const stbi__context* context;
    bool pastEnd;
};

int ReadSource(void* user, char* data, int size)
{
    BoundedSource* source = static_cast<BoundedSource*>(user);
    const size_t wanted = size > 0 ? static_cast<size_t>(size) : 0;
    const size_t length = source->input->Length();
    const size_t left = source->pastEnd || source->position >= length ? 0 : length - source->position;
    size_t count = wanted < left ? wanted : left;
    if (source->file != nullptr) {
        count = std::fread(data, 1, count, source->file);
    } else {
        std::memcpy(data, source->input->Bytes() + source->position, count);
    }
    source->position += count;
    // stb_image fills its own buffer with as much as there is, and asks
    // again only when it needs a byte more; every other read it needs whole.
    const bool refill = data == reinterpret_cast<const char*>(source->context->buffer_start);
    if (count < wanted && (!refill || count == 0)) {
        source->pastEnd = true;
    }
    return static_cast<int>(count);
}

void SkipSource(void* user, int count)
{
    BoundedSource* source = static_cast<BoundedSource*>(user);
    // stb_image passes no negative count here.
    const size_t skip = count > 0 ? static_cast<size_t>(count) : 0;
    if (source->pastEnd || skip > source->input->Length() - source->position) {
        source->pastEnd = true;
        return;
    }
    if (source->file != nullptr && std::fseek(source->file, static_cast<long>(skip), SEEK_CUR) != 0) {
        source->pastEnd = true;
        return;
    }
    source->position += skip;
}

int SourceAtEnd(void* user)
{
    const BoundedSource* source = static_cast<const BoundedSource*>(user);
    return source->pastEnd || source->position >= source->input->Length() ? 1 : 0;
}

// A reading context over the picture, from its start; false when the
// picture cannot be read.
bool StartContext(const PictureInput& input, BoundedSource* source, stbi__context* context)
{
    *source = {&input, input.RewoundFile(), 0, context, false};
    if (source->file == nullptr && input.Bytes() == nullptr) {
        return false;
    }
    // Copied into the context.
    stbi_io_callbacks reads = {ReadSource, SkipSource, SourceAtEnd};
    stbi__start_callbacks(context, &reads, source);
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
    BoundedSource source;
    int width = 0;
    int height = 0;
    int channels = 0;
    if (!StartContext(input, &source, &context)) {
        return kReadError;
    }
    // The reason, a plain global, may still be an earlier call's.
    stbi__g_failure_reason = nullptr;
    const int known = FormatInfo(&context, format, &width, &height, &channels);
    if (source.pastEnd) {
        return kBrokenData;
    }
    if (!known) {
        return FailureCode();
    }
    bool sixteenBit = false;
    if (format == PictureFormat::kPng || format == PictureFormat::kPsd) {
        if (!StartContext(input, &source, &context)) {
            return kReadError;
        }
        sixteenBit = format == PictureFormat::kPng ? stbi__png_is16(&context) : stbi__psd_is16(&context);
    }
    if (width <= 0 || height <= 0 || channels < 1 || channels > 4) {
        return kBrokenData;
    }
    // PSD's header reader alone takes any size; its decoder does not.
    if (width > STBI_MAX_DIMENSIONS || height > STBI_MAX_DIMENSIONS) {
        return kOutOfMemory;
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
    stbi__context context;
    BoundedSource source;
    if (!StartContext(input, &source, &context)) {
        return kReadError;
    }
    stbi__g_failure_reason = nullptr;
    stbi_uc* decoded = stbi__load_and_postprocess_8bit(&context, &width, &height, &channels, 0);
    if (decoded == nullptr) {
        return source.pastEnd ? kBrokenData : FailureCode();
    }
    // The size was checked against the limits before decoding.
    if (source.pastEnd || width != shape->width || height != shape->height || channels < 1 || channels > 4) {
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
