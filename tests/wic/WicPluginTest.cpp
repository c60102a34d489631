/*
 * Loads the built wic plug-in and calls its Susie entry points as a host would, with pictures from
 * TestPictures as input and as the expected result. The helpers compare pictures, turn them
 * upright, record progress and run plug-in calls on threads of their own. Pointers are passed as
 * DWORD and LONG, so the tests rely on a 32-bit build. Most tests stay within the process and use
 * temporary files or memory, while the last one runs a probe program twice and changes Wine's
 * registry settings for it in between.
 */
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"
#include "tests/wic/PluginCalls.h"
#include "tests/wic/TestPictures.h"

namespace {

// The results the tests expect from getPictureInfo and getPicture, where 0 means success.
constexpr int kCancelled = 1;
constexpr int kUnknownFormat = 2;
constexpr int kBrokenData = 3;
constexpr int kOutOfMemory = 4;
constexpr int kReadError = 6;

// Passes the head of a file as a pointer in the data word. Shorter input is filled with zeros, so
// that the plug-in finds kSusieHeadSize readable bytes; an empty string thus becomes a head of
// zeros.
int IsSupportedHead(SpiModule& plugin, const std::string& bytes)
{
    std::string head = bytes.substr(0, kSusieHeadSize);
    head.resize(kSusieHeadSize, '\0');
    return plugin.isSupported("picture", reinterpret_cast<DWORD>(head.data()));
}

// A failed assertion leaves just this helper, at the first differing pixel, so one wrong picture
// gives one message and the calling test carries on.
void ExpectSamePicture(const Picture& actual, const Picture& expected, const std::string& what)
{
    ASSERT_EQ(actual.width, expected.width) << what;
    ASSERT_EQ(actual.height, expected.height) << what;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            ASSERT_EQ(Rgb(actual.at(x, y)), Rgb(expected.at(x, y))) << what << " at " << x << "," << y;
        }
    }
}

// The upright picture that a stored one with EXIF orientation `orientation`
// shows: each upright pixel (u, v) taken from the stored picture, as the
// orientation's description of where the stored first row and column lie.
Picture Upright(const Picture& stored, int orientation)
{
    const int w = stored.width;
    const int h = stored.height;
    Picture upright;
    // From 5 on the stored rows become columns, so the sides change places.
    const bool swaps = orientation >= 5;
    upright.width = swaps ? h : w;
    upright.height = swaps ? w : h;
    for (int v = 0; v < upright.height; ++v) {
        for (int u = 0; u < upright.width; ++u) {
            int x = u;
            int y = v;
            // Orientation 6 on a 5 x 3 picture gives one of 3 x 5. Its corner (0, 0) comes from
            // the stored (0, 2), bottom left, and its corner (2, 0) from the stored (0, 0): a
            // quarter turn clockwise. Orientation 1 keeps x = u and y = v.
            switch (orientation) {
            case 2: x = w - 1 - u, y = v; break;
            case 3: x = w - 1 - u, y = h - 1 - v; break;
            case 4: x = u, y = h - 1 - v; break;
            case 5: x = v, y = u; break;
            case 6: x = v, y = h - 1 - u; break;
            case 7: x = w - 1 - v, y = h - 1 - u; break;
            case 8: x = w - 1 - v, y = u; break;
            default: break;
            }
            upright.pixels.push_back(stored.at(x, y));
        }
    }
    return upright;
}

// The largest difference in a single colour channel, not a sum: 106070 and 0F6272 are 2 apart.
// Bits above the 24 of the colour are ignored.
int Distance(uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        largest = std::max(largest, difference < 0 ? -difference : difference);
    }
    return largest;
}

// What RecordProgress saw, and when it should ask to stop. The default of -1 lets the decoding run
// to its end.
struct Progress {
    std::vector<int> done;
    int total = 0;
    int stopAt = -1;  // asks to stop from this count of rows on
};

// `data` carries the address of a Progress, which has to live until the plug-in call returns. A
// result other than 0 asks the plug-in to stop; the count is recorded before that, so the stopping
// call is in the list too.
int WINAPI RecordProgress(int done, int total, LONG data)
{
    Progress* progress = reinterpret_cast<Progress*>(data);
    progress->done.push_back(done);
    progress->total = total;
    return progress->stopAt >= 0 && done >= progress->stopAt ? 1 : 0;
}

}  // namespace

TEST(WicPlugin, PluginInfoListsInstalledDecodersButNoBitmap)
{
    SpiModule wic(BuiltPlugin("wic"));
    char text[128] = {};
    // The result is the number of characters without the terminating zero, 4 for "00IN".
    EXPECT_EQ(wic.getPluginInfo(0, text, sizeof text), 4);
    EXPECT_STREQ(text, "00IN");
    EXPECT_GT(wic.getPluginInfo(1, text, sizeof text), 0);

    const std::vector<std::string> infos = wic.Infos();
    ASSERT_EQ(infos.size() % 2, 0u) << "filter and description pairs";
    std::vector<std::string> extensions;
    // Counts the extensions as the host's list would hold them, each with a semicolon after it.
    size_t listCharacters = 0;
    for (size_t index = 0; index < infos.size(); index += 2) {
        const std::string& filter = infos[index];
        EXPECT_FALSE(infos[index + 1].empty()) << filter;
        EXPECT_LE(filter.size(), 127u);
        size_t start = 0;
        // Walks through the patterns of one filter. At the last one `end` is npos, and substr
        // clips the oversized count to the rest of the text.
        for (;;) {
            const size_t end = filter.find(';', start);
            const std::string pattern = filter.substr(start, end - start);
            ASSERT_EQ(pattern.substr(0, 2), "*.") << filter;
            const std::string extension = pattern.substr(2);
            EXPECT_FALSE(extension.empty()) << filter;
            for (const char c : extension) {
                EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << filter;
            }
            // Checked before the extension is added, so a repetition is found within one filter as
            // well as between two.
            EXPECT_EQ(std::count(extensions.begin(), extensions.end(), extension), 0) << extension << " twice";
            extensions.push_back(extension);
            listCharacters += extension.size() + 1;
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
    }
    // Wine's decoders: PNG, JPEG, GIF, TIFF and ICO among them.
    for (const char* expected : {"png", "jpg", "jpeg", "gif", "tif", "tiff", "ico"}) {
        EXPECT_EQ(std::count(extensions.begin(), extensions.end(), expected), 1) << expected;
    }
    for (const char* bitmap : {"bmp", "dib", "rle"}) {
        EXPECT_EQ(std::count(extensions.begin(), extensions.end(), bitmap), 0) << bitmap;
    }
    EXPECT_LE(listCharacters, 128u) << "the plug-in's share of the host's extension list";
    // The filters and descriptions follow the two texts asked for above, so this is the first
    // index past the end, which has to give 0.
    EXPECT_EQ(wic.getPluginInfo(static_cast<int>(infos.size()) + 2, text, sizeof text), 0);
}

// Judges by the first bytes alone: the GIF here is a signature followed by zeros, which no decoder
// could turn into a picture, and still counts as supported.
TEST(WicPlugin, IsSupportedMatchesDecoderPatternsAndNeverBitmaps)
{
    SpiModule wic(BuiltPlugin("wic"));
    const Picture picture = AsymmetricPicture(5, 3);
    struct Case {
        const char* what;
        std::string bytes;
        int supported;
    };
    const Case cases[] = {
        {"PNG", StbPng(picture), 1},
        {"JPEG", StbJpeg(picture), 1},
        {"TIFF", EncodeWithWic(GUID_ContainerFormatTiff, picture), 1},
        {"GIF", "GIF89a" + std::string(20, '\0'), 1},
        {"ICO", IcoBytes(picture), 1},
        {"bitmap", std::string("BM") + std::string(60, '\0'), 0},
        // No WebP decoder in Wine.
        {"WebP", std::string("RIFF\x24\0\0\0WEBPVP8 ", 16) + std::string(40, '\0'), 0},
        {"text", "just some text", 0},
        {"zeros", std::string(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSupportedHead(wic, c.bytes), c.supported) << c.what;
    }
}

// The data word can hold a file handle instead of a pointer to the head, and the plug-in then has
// to read the file itself.
TEST(WicPlugin, IsSupportedReadsAFileHandleAndKeepsItsPosition)
{
    SpiModule wic(BuiltPlugin("wic"));
    TempDir dir("wic-handle");
    const std::string png = StbPng(AsymmetricPicture(4, 4));
    WriteBytes(dir / "a.png", png);
    WriteBytes(dir / "a.txt", "not a picture at all");
    for (const auto& file : {std::make_pair(std::string("a.png"), 1), std::make_pair(std::string("a.txt"), 0)}) {
        HANDLE handle = CreateFileA((dir / file.first).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        // Small values are taken as handles and larger ones as addresses, so the test means
        // something only with a handle in this range.
        ASSERT_LE(reinterpret_cast<ULONG_PTR>(handle), 0xFFFFu) << "a handle Susie hosts pass as the data word";
        EXPECT_EQ(wic.isSupported(file.first.c_str(), static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(handle))),
                  file.second)
            << file.first;
        // Moving by 0 from the current position just reports it. The host may go on reading from
        // this handle, so it has to stand at the start again.
        EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_CURRENT), 0u) << file.first;
        CloseHandle(handle);
    }
}

// Checks the reported size and the decoded pixels of lossless formats. The icon comes out with 32
// bits; the GIF has no transparent entry here and stays at 24.
TEST(WicPlugin, ReadsTiffIcoAndGifPixelForPixel)
{
    SpiModule wic(BuiltPlugin("wic"));
    TempDir dir("wic-formats");
    const Picture picture = AsymmetricPicture(6, 4);
    struct Case {
        const char* name;
        std::string bytes;
        UINT bitCount;  // 32 where the format carries alpha
    };
    const Case cases[] = {
        {"wic.tif", EncodeWithWic(GUID_ContainerFormatTiff, picture), 24},
        {"own.tif", TiffBytes(picture, 0), 24},
        {"wic.png", EncodeWithWic(GUID_ContainerFormatPng, picture), 24},
        {"grey.png", StbPng(picture, 1), 24},
        {"icon.ico", IcoBytes(picture), 32},
        {"palette.gif", GifBytes(picture), 24},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        SusiePictureInfo info = {};
        ASSERT_EQ(wic.getPictureInfo((dir / c.name).c_str(), 0, 0, &info), 0) << c.name;
        EXPECT_EQ(info.width, picture.width) << c.name;
        EXPECT_EQ(info.height, picture.height) << c.name;
        Picture decoded;
        UINT bitCount = 0;
        ASSERT_EQ(wic.Decode(dir / c.name, 0, &decoded, &bitCount), 0) << c.name;
        EXPECT_EQ(bitCount, c.bitCount) << c.name;
        Picture expected = picture;
        // The grey file kept the green of each pixel, so that value is expected in all three
        // channels: a green of 51 gives 333333.
        if (std::string(c.name) == "grey.png") {
            for (uint32_t& rgb : expected.pixels) {
                const uint32_t grey = rgb >> 8 & 0xFF;
                rgb = grey << 16 | grey << 8 | grey;
            }
        }
        ExpectSamePicture(decoded, expected, c.name);
    }
}

TEST(WicPlugin, TransparentPixelsComeOutOverBlack)
{
    SpiModule wic(BuiltPlugin("wic"));
    Picture picture;
    picture.width = 4;
    picture.height = 1;
    picture.pixels = {0xFF8040, 0xFF8040, 0x20C0E0, 0x000000};
    // One pixel opaque, one fully transparent in the same colour, one about half transparent, and
    // an opaque black one.
    const std::string png = PngWithAlpha(picture, {255, 0, 128, 255});
    Picture decoded;
    UINT bitCount = 0;
    ASSERT_EQ(wic.DecodeMemory(png, &decoded, &bitCount), 0);
    EXPECT_EQ(bitCount, 32u);
    ASSERT_EQ(decoded.pixels.size(), 4u);
    EXPECT_EQ(Rgb(decoded.pixels[0]), "FF8040");
    EXPECT_EQ(Rgb(decoded.pixels[1]), "000000");
    // Alpha 128 over black leaves 128/255 of each channel: 20C0E0 becomes about 16, 96, 112, or
    // 106070. A difference of 1 leaves room for rounding.
    EXPECT_LE(Distance(decoded.pixels[2], 0x106070), 1) << Rgb(decoded.pixels[2]);
    EXPECT_EQ(Rgb(decoded.pixels[3]), "000000");

    // A GIF whose palette entry 1, 20C0E0, is transparent.
    const std::string gif = GifBytes(picture, 1);
    ASSERT_EQ(wic.DecodeMemory(gif, &decoded, &bitCount), 0);
    EXPECT_EQ(bitCount, 32u);
    ASSERT_EQ(decoded.pixels.size(), 4u);
    EXPECT_EQ(Rgb(decoded.pixels[0]), "FF8040");
    // The second pixel was transparent in the PNG but shares palette entry 0 with the first, so
    // here it keeps its colour and the third one goes black.
    EXPECT_EQ(Rgb(decoded.pixels[1]), "FF8040");
    EXPECT_EQ(Rgb(decoded.pixels[2]), "000000");
    EXPECT_EQ(Rgb(decoded.pixels[3]), "000000");
}

// TIFF is compared pixel for pixel, JPEG by its colour blocks. Neither picture is square, so
// orientations that swap the sides also show in the reported size.
TEST(WicPlugin, AppliesExifOrientation)
{
    SpiModule wic(BuiltPlugin("wic"));
    TempDir dir("wic-orientation");
    const Picture stored = AsymmetricPicture(5, 3);
    const Picture blocks = BlockPicture(3, 2, 16);
    // Encoded once; the loops put an Exif segment for each orientation and byte order into this
    // same file.
    const std::string jpeg = EncodeWithWic(GUID_ContainerFormatJpeg, blocks);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const std::string tiff = dir / ("o" + std::to_string(orientation) + ".tif");
        WriteBytes(tiff, TiffBytes(stored, orientation));
        const Picture upright = Upright(stored, orientation);
        SusiePictureInfo info = {};
        // The info has to give the size after turning, as a host may lay out its window from it
        // before it decodes.
        ASSERT_EQ(wic.getPictureInfo(tiff.c_str(), 0, 0, &info), 0);
        EXPECT_EQ(info.width, upright.width) << orientation;
        EXPECT_EQ(info.height, upright.height) << orientation;
        Picture decoded;
        ASSERT_EQ(wic.Decode(tiff, 0, &decoded), 0) << orientation;
        ExpectSamePicture(decoded, upright, "TIFF orientation " + std::to_string(orientation));

        // JPEG blocks, compared at their centres; both byte orders of Exif.
        for (const bool motorola : {false, true}) {
            const std::string what = "JPEG orientation " + std::to_string(orientation) + (motorola ? " MM" : " II");
            const Picture expected = Upright(blocks, orientation);
            Picture photo;
            ASSERT_EQ(wic.DecodeMemory(WithExifOrientation(jpeg, orientation, motorola), &photo), 0) << what;
            ASSERT_EQ(photo.width, expected.width) << what;
            ASSERT_EQ(photo.height, expected.height) << what;
            // The centres, at 8, 24 and 40, keep clear of the block edges, where JPEG mixes
            // neighbouring colours. The six colours used differ from one another by 224 in some
            // channel, so a tolerance of 24 cannot take one for another.
            for (int y = 8; y < expected.height; y += 16) {
                for (int x = 8; x < expected.width; x += 16) {
                    EXPECT_LE(Distance(photo.at(x, y), expected.at(x, y)), 24)
                        << what << " at " << x << "," << y << ": " << Rgb(photo.at(x, y));
                }
            }
        }
    }
}

TEST(WicPlugin, FileAtAnOffsetAndMemoryGiveTheSamePicture)
{
    SpiModule wic(BuiltPlugin("wic"));
    TempDir dir("wic-input");
    // A Japanese path whose 表 ends in the byte of '\'.
    MakeDir(dir / "写真");
    const Picture picture = AsymmetricPicture(7, 5);
    for (const std::string& bytes : {EncodeWithWic(GUID_ContainerFormatTiff, picture), StbPng(picture)}) {
        // The picture starts 333 bytes into the file, as inside an archive. For a file the second
        // argument of the calls below is that offset; for memory it is the length, and the flag 1
        // tells them apart.
        const std::string packed = std::string(333, 'x') + bytes;
        WriteBytes(dir / "写真\\表.bin", packed);
        SusiePictureInfo info = {};
        ASSERT_EQ(wic.getPictureInfo((dir / "写真\\表.bin").c_str(), 333, 0, &info), 0);
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(info.height, 5);
        // Cleared, so that the values from the file cannot pass for those from memory.
        info = {};
        ASSERT_EQ(wic.getPictureInfo(bytes.data(), static_cast<LONG>(bytes.size()), 1, &info), 0);
        EXPECT_EQ(info.width, 7);
        EXPECT_EQ(info.height, 5);

        Picture fromFile;
        ASSERT_EQ(wic.Decode(dir / "写真\\表.bin", 333, &fromFile), 0);
        ExpectSamePicture(fromFile, picture, "file at offset 333");
        Picture fromMemory;
        ASSERT_EQ(wic.DecodeMemory(bytes, &fromMemory), 0);
        ExpectSamePicture(fromMemory, picture, "memory");
        Picture fromStart;
        // Starting at 0 has to fail, which shows that the successes above came from honouring the
        // offset.
        EXPECT_NE(wic.Decode(dir / "写真\\表.bin", 0, &fromStart), 0) << "the bytes before the picture are not one";
    }
}

// Asks for the info, the decoding from a file and the decoding from memory, which must agree on
// the refusal. The bitmap is a valid file from WIC's own encoder and is still to be refused.
TEST(WicPlugin, RefusesWhatNoInstalledDecoderReads)
{
    SpiModule wic(BuiltPlugin("wic"));
    TempDir dir("wic-refused");
    // The explicit length of 16 keeps the zero bytes inside the literal.
    const std::string webp = std::string("RIFF\x24\0\0\0WEBPVP8 ", 16) + std::string(40, '\0');
    struct Case {
        const char* name;
        std::string bytes;
        int result;
    };
    const Case cases[] = {
        {"a.webp", webp, kUnknownFormat},
        {"a.bmp", EncodeWithWic(GUID_ContainerFormatBmp, AsymmetricPicture(3, 3)), kUnknownFormat},
        {"a.txt", "plain text", kUnknownFormat},
    };
    for (const Case& c : cases) {
        WriteBytes(dir / c.name, c.bytes);
        SusiePictureInfo info = {};
        EXPECT_EQ(wic.getPictureInfo((dir / c.name).c_str(), 0, 0, &info), c.result) << c.name;
        Picture picture;
        EXPECT_EQ(wic.Decode(dir / c.name, 0, &picture), c.result) << c.name;
        EXPECT_EQ(wic.DecodeMemory(c.bytes, &picture), c.result) << c.name;
    }
    SusiePictureInfo info = {};
    EXPECT_EQ(wic.getPictureInfo((dir / "missing.png").c_str(), 0, 0, &info), kReadError);
    // The file exists from the loop above, so the result -1 is due to the input kind 2 and not to
    // a failed open.
    HLOCAL handles[2] = {};
    EXPECT_EQ(wic.getPicture((dir / "a.webp").c_str(), 0, 2, &handles[0], &handles[1], nullptr, 0), -1)
        << "an input kind Susie does not define";
}

TEST(WicPlugin, RefusesSizesBeyond32BitArithmeticBeforeAllocating)
{
    SpiModule wic(BuiltPlugin("wic"));
    TempDir dir("wic-huge");
    // Without pixels the file stays tiny while its directory declares the full size. An attempt to
    // read rows would come to nothing, so the expected result has to come from checking the size.
    const Picture none;
    // 40000 x 40000 at 3 bytes a pixel is 4.8 GB.
    WriteBytes(dir / "huge.tif", TiffBytes(none, 0, 40000, 40000));
    // A value that is neither null nor a real handle, so that even writing null to it would be
    // noticed. The 4,800,000,000 bytes of the picture would wrap to 505,032,704 in 32 bits, a size
    // that an allocation might well grant.
    HLOCAL info = reinterpret_cast<HLOCAL>(1);
    HLOCAL pixels = reinterpret_cast<HLOCAL>(1);
    EXPECT_EQ(wic.getPicture((dir / "huge.tif").c_str(), 0, 0, &info, &pixels, nullptr, 0), kOutOfMemory);
    EXPECT_EQ(info, reinterpret_cast<HLOCAL>(1)) << "left unchanged";
    EXPECT_EQ(pixels, reinterpret_cast<HLOCAL>(1));
}

// Both sides zero, then each one alone. A size check that divides or multiplies could take these
// for too large, so the result has to be kBrokenData and not kOutOfMemory.
TEST(WicPlugin, PictureOfNoPixelsIsBrokenNotTooLarge)
{
    SpiModule wic(BuiltPlugin("wic"));
    // Wine's GIF decoder gives such frames; its TIFF decoder refuses them.
    for (const auto& size : {std::make_pair(0, 0), std::make_pair(7, 0), std::make_pair(0, 7)}) {
        Picture none;
        none.width = size.first;
        none.height = size.second;
        // With no pixels the image data consists of the end code alone, and the palette is black
        // throughout.
        const std::string gif = GifBytes(none);
        const std::string name = std::to_string(size.first) + " x " + std::to_string(size.second);
        SusiePictureInfo info = {};
        EXPECT_EQ(wic.getPictureInfo(gif.data(), static_cast<LONG>(gif.size()), 1, &info), kBrokenData) << name;
        Picture picture;
        EXPECT_EQ(wic.DecodeMemory(gif, &picture), kBrokenData) << name;
    }
}

TEST(WicPlugin, ProgressCallbackSeesTheRowsAndCanStop)
{
    SpiModule wic(BuiltPlugin("wic"));
    // Tall enough that the rows are reported in several steps.
    const std::string png = StbPng(AsymmetricPicture(10, 300));
    Progress full;
    HLOCAL info = nullptr;
    HLOCAL pixels = nullptr;
    ASSERT_EQ(wic.getPicture(png.data(), static_cast<LONG>(png.size()), 1, &info, &pixels, RecordProgress,
                             reinterpret_cast<LONG>(&full)),
              0);
    ReadDib(info, pixels, nullptr);
    ASSERT_GE(full.done.size(), 3u);
    // The reports have to begin with 0, before the first row, and end with the total. In between
    // they may repeat a count but not fall back.
    EXPECT_EQ(full.done.front(), 0);
    EXPECT_EQ(full.done.back(), full.total);
    EXPECT_TRUE(std::is_sorted(full.done.begin(), full.done.end()));

    // Stops at the first report, in the middle and at the last one. Even when the rows are
    // complete, a stop has to count as cancelled and leave no handles for the host to free.
    for (const int stopAt : {0, 100, full.total}) {
        Progress stopping;
        stopping.stopAt = stopAt;
        info = nullptr;
        pixels = nullptr;
        EXPECT_EQ(wic.getPicture(png.data(), static_cast<LONG>(png.size()), 1, &info, &pixels, RecordProgress,
                                 reinterpret_cast<LONG>(&stopping)),
                  kCancelled)
            << stopAt;
        EXPECT_EQ(info, nullptr);
        EXPECT_EQ(pixels, nullptr);
    }
}

namespace {

// One host thread: COM as the host set it up, two plug-in calls around the
// host's own CoUninitialize, and what the thread's COM is afterwards.
struct HostThread {
    // Borrowed from the test, which waits in RunOnThread until the thread is done with them.
    SpiModule* plugin;
    const std::string* png;
    bool hostCom;
    DWORD hostModel;
    // -2 is none of the results the tests expect, so a call that did not happen shows up as a
    // failure.
    int first = -2;
    int second = -2;
    HRESULT probe = E_FAIL;  // a host's CoInitializeEx in the single-threaded model afterwards
};

DWORD WINAPI RunHostThread(void* parameter)
{
    HostThread* thread = static_cast<HostThread*>(parameter);
    // E_FAIL stands for a host without COM and, like a real failure, skips the CoUninitialize
    // below.
    const HRESULT hostInitialised = thread->hostCom ? CoInitializeEx(nullptr, thread->hostModel) : E_FAIL;
    Picture picture;
    thread->first = thread->plugin->DecodeMemory(*thread->png, &picture);
    if (SUCCEEDED(hostInitialised)) {
        CoUninitialize();
    }
    // The host's reference is gone by now, so this call works only if the plug-in does not depend
    // on it.
    thread->second = thread->plugin->DecodeMemory(*thread->png, &picture);
    // The answer tells the state of the thread: S_OK if COM was down, S_FALSE if it was up in this
    // model, RPC_E_CHANGED_MODE if it was up in the other. S_FALSE also took a reference, which is
    // given back below.
    thread->probe = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(thread->probe)) {
        CoUninitialize();
    }
    return 0;
}

// Three plug-in calls, then one CoUninitialize: what a host's CoInitializeEx
// answers then.
DWORD WINAPI UninitialiseOnceAfterCalls(void* parameter)
{
    HostThread* thread = static_cast<HostThread*>(parameter);
    Picture picture;
    thread->first = 0;
    for (int call = 0; call < 3; ++call) {
        const int result = thread->plugin->DecodeMemory(*thread->png, &picture);
        // Keeps the last failure; 0 remains if the three calls succeed.
        thread->first = result != 0 ? result : thread->first;
    }
    // This thread has not called CoInitializeEx itself, so what ends here is the reference the
    // plug-in left behind. Had it taken one per call, two would remain and the probe would answer
    // S_FALSE.
    CoUninitialize();
    thread->probe = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (SUCCEEDED(thread->probe)) {
        CoUninitialize();
    }
    return 0;
}

// COM is set up per thread, so a fresh thread gives each case a clean start and leaves the test's
// own thread alone. The wait ends after two minutes, so that a hanging call fails the test instead
// of blocking it.
void RunOnThread(LPTHREAD_START_ROUTINE body, HostThread* thread)
{
    HANDLE handle = CreateThread(nullptr, 0, body, thread, 0, nullptr);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(handle, 120000), WAIT_OBJECT_0);
    CloseHandle(handle);
}

}  // namespace

// Each case decodes before and after the host's CoUninitialize. The probe then has to find COM
// still up, and in the model the host chose; without a host's choice it is to be single-threaded.
TEST(WicPlugin, KeepsComUpOnTheCallingThreadInTheHostsModel)
{
    SpiModule wic(BuiltPlugin("wic"));
    const std::string png = StbPng(AsymmetricPicture(3, 2));
    struct Case {
        const char* name;
        bool hostCom;
        DWORD hostModel;
        HRESULT probe;  // S_FALSE: still single-threaded; RPC_E_CHANGED_MODE: still multithreaded
    };
    const Case cases[] = {
        {"thread without COM", false, 0, S_FALSE},
        {"single-threaded host", true, COINIT_APARTMENTTHREADED, S_FALSE},
        {"multithreaded host", true, COINIT_MULTITHREADED, RPC_E_CHANGED_MODE},
    };
    for (const Case& c : cases) {
        // The results not listed here keep their defaults from HostThread.
        HostThread thread{&wic, &png, c.hostCom, c.hostModel};
        RunOnThread(RunHostThread, &thread);
        EXPECT_EQ(thread.first, 0) << c.name;
        EXPECT_EQ(thread.second, 0) << c.name << ": after the host's CoUninitialize";
        EXPECT_EQ(thread.probe, c.probe) << c.name;
    }

    // One reference a thread, however many calls: one CoUninitialize ends it.
    HostThread thread{&wic, &png, false, 0};
    RunOnThread(UninitialiseOnceAfterCalls, &thread);
    EXPECT_EQ(thread.first, 0);
    // S_OK means that the single CoUninitialize took COM down on that thread.
    EXPECT_EQ(thread.probe, S_OK);
}

// A cut file may be refused or decoded completely, but a partial picture must not pass as a
// success.
TEST(WicPlugin, CutFilesFailOrGiveTheWholePicture)
{
    SpiModule wic(BuiltPlugin("wic"));
    const Picture picture = AsymmetricPicture(9, 7);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"PNG", StbPng(picture)},
        {"JPEG", StbJpeg(picture)},
        {"TIFF", EncodeWithWic(GUID_ContainerFormatTiff, picture)},
        {"ICO", IcoBytes(picture)},
    };
    for (const Case& c : cases) {
        Picture whole;
        ASSERT_EQ(wic.DecodeMemory(c.bytes, &whole), 0) << c.name;
        // Steps grow with the length: 1 to 8 one by one, then 10, 12, 14, 16, 19 and so on. That
        // covers the headers closely without trying each length of the pixel data.
        for (size_t length = 1; length < c.bytes.size(); length += 1 + length / 8) {
            const std::string what = std::string(c.name) + " cut to " + std::to_string(length);
            const std::string cut = c.bytes.substr(0, length);
            SusiePictureInfo info = {};
            const int infoResult = wic.getPictureInfo(cut.data(), static_cast<LONG>(cut.size()), 1, &info);
            // The info may succeed where decoding fails, since the size stands near the start of a
            // file. If it succeeds, the size has to be the right one.
            if (infoResult == 0) {
                EXPECT_EQ(info.width, picture.width) << what;
                EXPECT_EQ(info.height, picture.height) << what;
            } else {
                EXPECT_TRUE(infoResult == kUnknownFormat || infoResult == kBrokenData) << what << ": " << infoResult;
            }
            HLOCAL handles[2] = {};
            const int result = wic.getPicture(cut.data(), static_cast<LONG>(cut.size()), 1, &handles[0],
                                              &handles[1], nullptr, 0);
            if (result == 0) {
                UINT bitCount = 0;
                // Compared with the decoded whole file rather than the source picture, because
                // JPEG changes the colours.
                ExpectSamePicture(ReadDib(handles[0], handles[1], &bitCount), whole, what + ": a partial picture");
            } else {
                EXPECT_TRUE(result == kUnknownFormat || result == kBrokenData) << what << ": " << result;
                // On failure the handles have to stay null, as the host would otherwise free or
                // show something it was not given.
                EXPECT_EQ(handles[0], nullptr) << what;
                EXPECT_EQ(handles[1], nullptr) << what;
            }
        }
    }
}

// Runs the probe first with WIC, as a reference, then with WIC switched off for that program
// alone, and compares what it prints.
TEST(WicPlugin, WithoutWicLoadsAnswersPluginInfoAndAcceptsNothing)
{
    // Both paths are quoted, as they may contain spaces.
    const std::string probe = "\"" + TestProgramDir() + "\\without_wic_probe.exe\" \"" + BuiltPlugin("wic") + "\"";
    const auto lines = [](std::string out) {
        out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
        return out;
    };
    // Wine's per-program DLL settings: only the probe goes without WIC, as on
    // a Windows XP that never had it.
    const char* const kProbeSettings = "Software\\Wine\\AppDefaults\\without_wic_probe.exe";
    // Removes settings that an interrupted earlier run may have left, which would spoil the
    // reference run.
    RegDeleteTreeA(HKEY_CURRENT_USER, kProbeSettings);

    const ChildResult with = RunChild(probe);
    ASSERT_TRUE(with.started);
    EXPECT_NE(lines(with.out).find("factory yes\nloaded yes\n"), std::string::npos) << with.out;
    EXPECT_NE(lines(with.out).find("supported 1\n"), std::string::npos) << with.out;

    HKEY overrides = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, (std::string(kProbeSettings) + "\\DllOverrides").c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &overrides, nullptr),
              ERROR_SUCCESS);
    // An empty load order: the DLL is never loaded.
    RegSetValueExA(overrides, "windowscodecs", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
    RegCloseKey(overrides);
    const ChildResult without = RunChild(probe);
    // Removed right after the run and before its results are checked, as a failed assertion would
    // leave the test with the setting still in place.
    RegDeleteTreeA(HKEY_CURRENT_USER, kProbeSettings);
    ASSERT_TRUE(without.started);
    EXPECT_EQ(without.exitCode, 0u);
    // The version and the description are what they are with WIC.
    const std::string withOut = lines(with.out);
    const size_t texts = withOut.find("info 0: ");
    ASSERT_NE(texts, std::string::npos) << with.out;
    // Cuts out the text from "info 0: " up to "info 2: ", that is the version and the description,
    // to expect the same from the run without WIC.
    const std::string versionAndDescription =
        withOut.substr(texts, withOut.find("info 2: ", texts) - texts);
    EXPECT_EQ(versionAndDescription.substr(0, 14), "info 0: 4 00IN");
    // The whole output is compared, so an additional line would fail the test too: no factory, no
    // filters and nothing supported, yet the plug-in loads.
    EXPECT_EQ(lines(without.out),
              "factory no\n"
              "loaded yes\n" +
                  versionAndDescription +
                  "info 2: 0 \n"
                  "supported 0\n"
                  "picture info 2\n");
}
