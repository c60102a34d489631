/*
 * Makes small test pictures and turns them into image files held in memory as strings of bytes. A
 * picture is a row-by-row list of pixels, red in bits 16 to 23, green in 8 to 15 and blue in 0 to
 * 7, and the encoders here unpack that layout into the byte order their format wants. PNG and JPEG
 * come from stb_image_write, other containers from WIC, and TIFF, ICO, GIF and the Exif segment
 * are written byte by byte with Append16 and Append32. Errors are reported through gtest
 * expectations, so a failed encoder still returns a string, possibly empty, and the calling test
 * goes on.
 */
#include "tests/wic/TestPictures.h"

#include <wincodec.h>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace {

// Appends the low 16 bits of the value and drops the rest. With `motorola` the high byte comes
// first: 274 (0x0112) becomes 01 12, otherwise 12 01.
void Append16(std::string* bytes, uint32_t value, bool motorola = false)
{
    if (motorola) {
        *bytes += static_cast<char>(value >> 8 & 0xFF);
        *bytes += static_cast<char>(value & 0xFF);
    } else {
        *bytes += static_cast<char>(value & 0xFF);
        *bytes += static_cast<char>(value >> 8 & 0xFF);
    }
}

// The order of the two halves has to follow the byte order as well: 8 becomes 00 00 00 08 with
// `motorola`, and 08 00 00 00 without.
void Append32(std::string* bytes, uint32_t value, bool motorola = false)
{
    if (motorola) {
        Append16(bytes, value >> 16, true);
        Append16(bytes, value & 0xFFFF, true);
    } else {
        Append16(bytes, value & 0xFFFF);
        Append16(bytes, value >> 16);
    }
}

// Unpacks the pixels without padding between rows, so a row takes width * channels bytes, the
// stride handed to stb. One channel gives a byte per pixel, any other count gives RGB triples, so
// the result fits that stride for 1 and 3.
std::vector<uint8_t> Channels(const Picture& picture, int channels)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t rgb : picture.pixels) {
        if (channels == 1) {
            bytes.push_back(static_cast<uint8_t>(rgb >> 8));
        } else {
            bytes.push_back(static_cast<uint8_t>(rgb >> 16));
            bytes.push_back(static_cast<uint8_t>(rgb >> 8));
            bytes.push_back(static_cast<uint8_t>(rgb));
        }
    }
    return bytes;
}

// The write callback for stb, whose context is the std::string to fill. It appends, because stb
// may deliver one file in several pieces.
void AppendWritten(void* context, void* data, int size)
{
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Holds one COM reference and gives it back at the end of the scope. `object` is open so that its
// address can serve as the out parameter of a creating call; it stays null when that call was not
// reached, and then nothing is released.
template <typename T>
struct Released {
    T* object = nullptr;
    ~Released()
    {
        if (object != nullptr) {
            object->Release();
        }
    }
};

}  // namespace

Picture AsymmetricPicture(int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red depends on the column, green on the row, blue on both: pixel (1, 2) is 57, 92,
            // 187, or 0x395CBB. The three values fit their bytes up to 7 columns and 6 rows; in
            // larger pictures they run into the neighbouring bits.
            picture.pixels.push_back(static_cast<uint32_t>(20 + 37 * x) << 16 | static_cast<uint32_t>(10 + 41 * y) << 8 |
                                     static_cast<uint32_t>(200 - 7 * x - 3 * y));
        }
    }
    return picture;
}

// Needs at least two columns and two rows, as it divides by width - 1 and height - 1. That divisor
// makes the last column reach exactly 255: with 64 columns, column 32 has red 32 * 255 / 63 = 129.
// Blue stays at 0x80.
Picture GradientPicture(int width, int height)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.pixels.push_back(static_cast<uint32_t>(x * 255 / (width - 1)) << 16 |
                                     static_cast<uint32_t>(y * 255 / (height - 1)) << 8 | 0x80);
        }
    }
    return picture;
}

Picture BlockPicture(int columns, int rows, int block)
{
    static const uint32_t kColours[] = {0xE00000, 0x00C000, 0x0000E0, 0xE0E000, 0x00E0E0, 0xE000E0,
                                        0xFFFFFF, 0x000000, 0x808080, 0xF08000, 0x0080F0, 0x80F000};
    Picture picture;
    picture.width = columns * block;
    picture.height = rows * block;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Blocks are numbered row by row and the number picks the colour. With 3 columns of
            // 16-pixel blocks, pixel (20, 17) lies in block 1 * 3 + 1 = 4 and gets 0x00E0E0. From
            // the thirteenth block on the colours repeat.
            picture.pixels.push_back(kColours[((y / block) * columns + x / block) % 12]);
        }
    }
    return picture;
}

namespace {

// Needs COM initialised on the calling thread. It is separate from EncodeWithWic so that the
// interfaces held here are released on return, before the caller's CoUninitialize.
std::string EncodeOnComThread(const GUID& container, const Picture& picture)
{
    Released<IWICImagingFactory> factory;
    Released<IStream> stream;
    Released<IWICBitmapEncoder> encoder;
    Released<IWICBitmapFrameEncode> frame;
    Released<IPropertyBag2> options;
    std::vector<uint8_t> bgr;
    // The 24bppBGR format has blue first in memory, so the low byte of the pixel goes first. Rows
    // follow one another without padding, which the stride of three bytes per pixel relies on.
    for (const uint32_t rgb : picture.pixels) {
        bgr.push_back(static_cast<uint8_t>(rgb));
        bgr.push_back(static_cast<uint8_t>(rgb >> 8));
        bgr.push_back(static_cast<uint8_t>(rgb >> 16));
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    const UINT stride = static_cast<UINT>(picture.width) * 3;
    // The chain stops at the first failure, so no step uses an interface that an earlier one did
    // not deliver. SetPixelFormat may replace the requested format by one the encoder supports;
    // the comparison catches that, since the bytes prepared above would then be misread. The frame
    // has to be committed before the encoder.
    const bool ok =
        SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory.object))) &&
        SUCCEEDED(CreateStreamOnHGlobal(nullptr, TRUE, &stream.object)) &&
        SUCCEEDED(factory.object->CreateEncoder(container, nullptr, &encoder.object)) &&
        SUCCEEDED(encoder.object->Initialize(stream.object, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder.object->CreateNewFrame(&frame.object, &options.object)) &&
        SUCCEEDED(frame.object->Initialize(options.object)) &&
        SUCCEEDED(frame.object->SetSize(static_cast<UINT>(picture.width), static_cast<UINT>(picture.height))) &&
        SUCCEEDED(frame.object->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) &&
        SUCCEEDED(frame.object->WritePixels(static_cast<UINT>(picture.height), stride,
                                            stride * static_cast<UINT>(picture.height), bgr.data())) &&
        SUCCEEDED(frame.object->Commit()) && SUCCEEDED(encoder.object->Commit());
    // An expectation rather than an assertion, because gtest's ASSERT macros cannot be used in a
    // function that returns a value. On failure the empty string is returned.
    EXPECT_TRUE(ok) << "WIC encoding";
    std::string bytes;
    STATSTG status = {};
    HGLOBAL memory = nullptr;
    // The length comes from the stream, as the memory block behind it can be larger than what was
    // written. STATFLAG_NONAME spares a name that would have to be freed.
    if (ok && SUCCEEDED(stream.object->Stat(&status, STATFLAG_NONAME)) &&
        SUCCEEDED(GetHGlobalFromStream(stream.object, &memory))) {
        // Copied out here because the stream was created to free its memory on release, which
        // happens when this function returns.
        bytes.assign(static_cast<const char*>(GlobalLock(memory)), static_cast<size_t>(status.cbSize.QuadPart));
        GlobalUnlock(memory);
    }
    return bytes;
}

}  // namespace

std::string EncodeWithWic(const GUID& container, const Picture& picture)
{
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    std::string bytes = EncodeOnComThread(container, picture);
    // S_FALSE, COM already up in this model, also counts as success and needs its CoUninitialize.
    // If the thread is in the other model the call fails and took no reference, so there is none
    // to give back, and encoding uses the COM that is already there.
    if (SUCCEEDED(initialised)) {
        CoUninitialize();
    }
    return bytes;
}

std::string StbPng(const Picture& picture, int channels)
{
    const std::vector<uint8_t> bytes = Channels(picture, channels);
    std::string png;
    EXPECT_TRUE(stbi_write_png_to_func(AppendWritten, &png, picture.width, picture.height, channels, bytes.data(),
                                       picture.width * channels));
    return png;
}

std::string StbJpeg(const Picture& picture)
{
    const std::vector<uint8_t> bytes = Channels(picture, 3);
    std::string jpeg;
    EXPECT_TRUE(stbi_write_jpg_to_func(AppendWritten, &jpeg, picture.width, picture.height, 3, bytes.data(), 95));
    return jpeg;
}

// `alpha` needs at least one value per pixel, as it is read with the pixel's index. The colours
// are stored as given, not multiplied by alpha.
std::string PngWithAlpha(const Picture& picture, const std::vector<uint8_t>& alpha)
{
    std::vector<uint8_t> bytes;
    for (size_t index = 0; index < picture.pixels.size(); ++index) {
        const uint32_t rgb = picture.pixels[index];
        bytes.insert(bytes.end(), {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb), alpha[index]});
    }
    std::string png;
    EXPECT_TRUE(stbi_write_png_to_func(AppendWritten, &png, picture.width, picture.height, 4, bytes.data(),
                                       picture.width * 4));
    return png;
}

// Lays the file out as header, directory, the three bit depths, then the pixels as one strip. A
// `width` of 0 takes both sizes from the picture and ignores `height`.
std::string TiffBytes(const Picture& picture, int orientation, uint32_t width, uint32_t height)
{
    if (width == 0) {
        width = static_cast<uint32_t>(picture.width);
        height = static_cast<uint32_t>(picture.height);
    }
    const uint32_t entries = orientation != 0 ? 11 : 10;
    // The offsets follow from the eight-byte header, a two-byte count, twelve bytes an entry and
    // the four-byte link to a next directory. Ten entries put the bit depths at 134 and the pixels
    // at 140; the orientation entry moves them to 146 and 152.
    const uint32_t directoryEnd = 8 + 2 + entries * 12 + 4;
    const uint32_t bitsAt = directoryEnd;
    const uint32_t pixelsAt = bitsAt + 6;
    // Counts the pixels present, not the declared size, so a file can claim 40000 x 40000 and
    // carry none.
    const uint32_t pixelBytes = static_cast<uint32_t>(picture.pixels.size()) * 3;
    struct Entry {
        uint16_t tag;
        uint16_t type;  // 3 SHORT, 4 LONG
        uint32_t count;
        uint32_t value;
    };
    // A value of up to four bytes sits in the entry itself. The three SHORT bit depths take six,
    // so their entry holds the offset `bitsAt` instead.
    std::vector<Entry> directory = {
        {256, 4, 1, width},     {257, 4, 1, height},  {258, 3, 3, bitsAt},       {259, 3, 1, 1},
        {262, 3, 1, 2},         {273, 4, 1, pixelsAt}, {277, 3, 1, 3},           {278, 4, 1, height},
        {279, 4, 1, pixelBytes}, {284, 3, 1, 1},
    };
    if (orientation != 0) {
        // TIFF wants its entries in ascending tag order: index 6 is the place between 273 and 277.
        directory.insert(directory.begin() + 6, Entry{274, 3, 1, static_cast<uint32_t>(orientation)});
    }
    std::string bytes = "II";
    Append16(&bytes, 42);
    Append32(&bytes, 8);
    Append16(&bytes, entries);
    for (const Entry& entry : directory) {
        Append16(&bytes, entry.tag);
        Append16(&bytes, entry.type);
        Append32(&bytes, entry.count);
        // A single SHORT fills the first two bytes of the four-byte value field, and zeros fill
        // the rest.
        if (entry.type == 3 && entry.count == 1) {
            Append16(&bytes, entry.value);
            Append16(&bytes, 0);
        } else {
            Append32(&bytes, entry.value);
        }
    }
    Append32(&bytes, 0);
    for (int channel = 0; channel < 3; ++channel) {
        Append16(&bytes, 8);
    }
    for (const uint8_t value : Channels(picture, 3)) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// The sides are stored in one byte each, so they can be at most 256, which wraps to the 0 that the
// format reads as 256.
std::string IcoBytes(const Picture& picture)
{
    // The mask has one bit per pixel, its rows padded to 32 bits: a width of 6 takes 4 bytes, a
    // width of 33 takes 8. A 6 x 4 picture thus has 40 + 96 + 16 = 152 image bytes.
    const uint32_t maskRow = (static_cast<uint32_t>(picture.width) + 31) / 32 * 4;
    const uint32_t imageBytes = 40 + static_cast<uint32_t>(picture.pixels.size()) * 4 +
                                maskRow * static_cast<uint32_t>(picture.height);
    std::string bytes;
    Append16(&bytes, 0);
    Append16(&bytes, 1);  // an icon
    Append16(&bytes, 1);  // one image
    bytes += static_cast<char>(picture.width);
    bytes += static_cast<char>(picture.height);
    bytes += '\0';  // no palette
    bytes += '\0';
    Append16(&bytes, 1);   // planes
    Append16(&bytes, 32);  // bits per pixel
    Append32(&bytes, imageBytes);
    Append32(&bytes, 6 + 16);
    // The image: a DIB header counting the colour and the mask rows.
    Append32(&bytes, 40);
    Append32(&bytes, static_cast<uint32_t>(picture.width));
    Append32(&bytes, static_cast<uint32_t>(picture.height) * 2);
    Append16(&bytes, 1);
    Append16(&bytes, 32);
    // The fields so far take 16 bytes; these 24 complete the 40 that the header announces.
    for (int field = 0; field < 6; ++field) {
        Append32(&bytes, 0);
    }
    // DIB rows run from the bottom up. Written low byte first, a pixel becomes blue, green, red
    // and then alpha 255.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; ++x) {
            Append32(&bytes, 0xFF000000 | picture.at(x, y));
        }
    }
    // Zero mask bits leave the pixels showing.
    bytes.append(maskRow * static_cast<uint32_t>(picture.height), '\0');
    return bytes;
}

std::string GifBytes(const Picture& picture, int transparentIndex)
{
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    // Looks each colour up in the palette so far and adds it if new. The pixels FF8040, FF8040,
    // 20C0E0, 000000 give the indices 0, 0, 1, 2, which is how a caller knows what to pass as
    // `transparentIndex`.
    for (const uint32_t rgb : picture.pixels) {
        size_t index = 0;
        while (index < palette.size() && palette[index] != rgb) {
            ++index;
        }
        if (index == palette.size()) {
            palette.push_back(rgb);
        }
        indices.push_back(static_cast<uint8_t>(index));
    }
    EXPECT_LE(palette.size(), 256u);
    // The header below promises 256 entries, so the palette is filled up with black.
    palette.resize(256, 0);

    std::string bytes = "GIF89a";
    Append16(&bytes, static_cast<uint32_t>(picture.width));
    Append16(&bytes, static_cast<uint32_t>(picture.height));
    bytes += '\xF7';  // a global palette of 256 entries
    bytes += '\0';
    bytes += '\0';
    for (const uint32_t rgb : palette) {
        bytes += static_cast<char>(rgb >> 16);
        bytes += static_cast<char>(rgb >> 8);
        bytes += static_cast<char>(rgb);
    }
    // This extension applies to the image after it, so it has to precede the image descriptor. Its
    // zero bytes are appended apart, because += with a literal stops at the first zero.
    if (transparentIndex >= 0) {
        bytes += "\x21\xF9\x04\x01";
        Append16(&bytes, 0);
        bytes += static_cast<char>(transparentIndex);
        bytes += '\0';
    }
    bytes += '\x2C';
    Append32(&bytes, 0);
    Append16(&bytes, static_cast<uint32_t>(picture.width));
    Append16(&bytes, static_cast<uint32_t>(picture.height));
    bytes += '\0';
    // LZW with 9-bit codes only: a clear code before the table would grow
    // past them, so every other code is a pixel.
    const uint32_t kClear = 256;
    const uint32_t kEnd = 257;
    std::string packed;
    uint32_t bits = 0;
    int bitCount = 0;
    // Packs 9-bit codes with the lowest bit first. After the clear code 256 the byte 00 goes out
    // and a single 1 bit waits; the index 0 after it yields the byte 01 and leaves two bits.
    const auto put = [&](uint32_t code) {
        bits |= code << bitCount;
        bitCount += 9;
        while (bitCount >= 8) {
            packed += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    for (size_t index = 0; index < indices.size(); ++index) {
        // A decoder adds a table entry for each code after the first one following a clear. In 250
        // pixels that makes 249, from 258 to 506, still below 512, where codes would widen to 10
        // bits.
        if (index % 250 == 0) {
            put(kClear);
        }
        put(indices[index]);
    }
    put(kEnd);
    // Sends out the last bits, with zeros above them.
    if (bitCount > 0) {
        packed += static_cast<char>(bits & 0xFF);
    }
    bytes += '\x08';  // the minimum code size
    // Image data goes in blocks of at most 255 bytes behind a length byte, and the zero length
    // after the loop ends them: 600 bytes become 255, 255 and 90.
    for (size_t at = 0; at < packed.size(); at += 255) {
        const std::string block = packed.substr(at, 255);
        bytes += static_cast<char>(block.size());
        bytes += block;
    }
    bytes += '\0';
    bytes += ';';
    return bytes;
}

// Expects `jpeg` to begin with its two-byte start marker; the segment goes in behind that and the
// rest follows unchanged.
std::string WithExifOrientation(const std::string& jpeg, int orientation, bool motorola)
{
    std::string tiff = motorola ? "MM" : "II";
    Append16(&tiff, 42, motorola);
    Append32(&tiff, 8, motorola);
    Append16(&tiff, 1, motorola);  // one entry
    Append16(&tiff, 274, motorola);
    Append16(&tiff, 3, motorola);
    Append32(&tiff, 1, motorola);
    // The SHORT has to stand first in its four-byte field. Big-endian orientation 6 is 00 06 00
    // 00; written as one 32-bit number it would be 00 00 00 06 and read as 0.
    Append16(&tiff, static_cast<uint32_t>(orientation), motorola);
    Append16(&tiff, 0, motorola);
    Append32(&tiff, 0, motorola);  // no next directory
    std::string segment = "\xFF\xE1";
    // The length counts its own two bytes, the six of the Exif mark and the 26 of the TIFF
    // structure: 34. JPEG lengths are big-endian whichever order the TIFF part uses.
    Append16(&segment, static_cast<uint32_t>(2 + 6 + tiff.size()), true);
    // The explicit size keeps the two zero bytes, at which the literal would otherwise end.
    segment.append("Exif\0\0", 6);
    return jpeg.substr(0, 2) + segment + tiff + jpeg.substr(2);
}
