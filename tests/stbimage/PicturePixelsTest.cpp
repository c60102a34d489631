// Every variant of every format decoded through the DLL and compared, pixel
// by pixel, with what make-samples.py put into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/stbimage/StbImageSpi.h"
#include "tests/support/TestFiles.h"

namespace {

void ExpectPictures(const std::vector<std::string>& files, int tolerance)
{
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        int result = -2;
        const Rgb shown = DecodeBytes(ReadBytes(SamplePath(file)), &result);
        ASSERT_EQ(result, 0);
        const Rgb expected = ExpectedPicture(file);
        EXPECT_EQ(shown.width, expected.width);
        EXPECT_EQ(shown.height, expected.height);
        EXPECT_LE(MaxDifference(shown, expected), tolerance);

        // GetPictureInfo tells the same size.
        SusiePictureInfo info = {};
        ASSERT_EQ(Spi().getPictureInfo(SamplePath(file).c_str(), 0, 0, &info), 0);
        EXPECT_EQ(info.width, expected.width);
        EXPECT_EQ(info.height, expected.height);
        EXPECT_EQ(info.colorDepth, 24);
        EXPECT_EQ(info.hInfo, nullptr);
    }
}

}  // namespace

TEST(PicturePixels, Png)
{
    ExpectPictures({"png-rgb8.png", "png-rgba8.png", "png-grey8.png", "png-greyalpha8.png", "png-interlaced.png",
                    "png-rgb8-key.png", "png-palette8.png", "png-palette4-alpha.png", "png-grey1.png",
                    "png-grey2.png", "png-rgb16.png", "png-rgba16.png", "png-grey16.png"},
                   0);
}

TEST(PicturePixels, Tga)
{
    ExpectPictures({"tga-rgb24.tga", "tga-rgba32-topdown.tga", "tga-rle24.tga", "tga-grey8.tga", "tga-palette.tga",
                    "tga-rgb16.tga"},
                   0);
}

TEST(PicturePixels, Psd)
{
    ExpectPictures({"psd-rgb8.psd", "psd-rgb8-packbits.psd", "psd-rgb16.psd"}, 0);
}

TEST(PicturePixels, GifFirstFrame)
{
    ExpectPictures({"gif-animated.gif", "gif-interlaced.gif", "gif-transparent.gif"}, 0);
}

TEST(PicturePixels, Jpeg)
{
    // Lossy: the smooth samples come back within a few levels.
    ExpectPictures({"jpeg-420.jpg", "jpeg-444.jpg", "jpeg-progressive.jpg", "jpeg-grey.jpg", "jpeg-cmyk.jpg"}, 8);
}

TEST(PicturePixels, ExifOrientationShowsThePictureUpright)
{
    // Each file stores the picture turned another way and says how to turn it back.
    ExpectPictures({"orientation-1.jpg", "orientation-2.jpg", "orientation-3.jpg", "orientation-4.jpg",
                    "orientation-5.jpg", "orientation-6.jpg", "orientation-7.jpg", "orientation-8.jpg",
                    "orientation-invalid.jpg"},
                   8);
}

TEST(PicturePixels, VariantsThatStbImageDoesNotDecodeGiveAnErrorCode)
{
    struct Case {
        const char* file;
        int result;
    };
    const Case cases[] = {
        {"jpeg-12bit.jpg", 2},
        {"psd-grey8.psd", 2},
        {"jpeg-arithmetic.jpg", 3},
    };
    for (const Case& c : cases) {
        int result = 0;
        DecodeBytes(ReadBytes(SamplePath(c.file)), &result);
        EXPECT_EQ(result, c.result) << c.file;
    }
}

TEST(PicturePixels, ExifBlockTooShortForAnEntryIsNoOrientation)
{
    // A TIFF block of 8 to 11 bytes whose directory (at 4, four entries) runs
    // past it: its second entry would lie in the APP2 segment that follows,
    // which holds an orientation of 6 just there. Nothing past the block counts.
    const std::string jpeg = ReadBytes(SamplePath("jpeg-444.jpg"));
    const std::string entry("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00", 12);
    for (size_t blockBytes = 8; blockBytes <= 11; ++blockBytes) {
        std::string tiff = std::string("II*\0\x04\0\0\0", 8) + std::string(blockBytes - 8, '\0');
        const std::string app1 = std::string("Exif\0\0", 6) + tiff;
        const std::string app2 = std::string(14 - blockBytes, '\0') + entry;
        const std::string segments = std::string("\xFF\xE1\0", 3) + static_cast<char>(app1.size() + 2) + app1 +
                                     std::string("\xFF\xE2\0", 3) + static_cast<char>(app2.size() + 2) + app2;
        const std::string bytes = jpeg.substr(0, 2) + segments + jpeg.substr(2);
        SusiePictureInfo info = {};
        ASSERT_EQ(Spi().getPictureInfo(bytes.data(), static_cast<LONG>(bytes.size()), 1, &info), 0) << blockBytes;
        EXPECT_EQ(info.width, 48) << blockBytes << " bytes: turned by what follows the block";
        EXPECT_EQ(info.height, 32) << blockBytes;
    }
}
