// stbimage.spi from the build tree, called as a Susie host calls it, and the
// sample pictures that make-samples.py writes beside this test program.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "susie/SusieApi.h"

struct StbImageSpi {
    SusieGetPluginInfo getPluginInfo;
    SusieIsSupported isSupported;
    SusieGetPictureInfo getPictureInfo;
    SusieGetPicture getPicture;
};

// The plug-in, loaded once for the test program; fails the test when it or
// one of its exports is missing.
const StbImageSpi& Spi();

// A picture as shown, top row first, three bytes (R, G, B) a pixel.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};

// Checks that the two handles of a successful GetPicture hold a 24-bit
// bottom-up DIB with zero padding, and returns its picture; frees both.
Rgb TakeDib(HLOCAL info, HLOCAL bits);

// The largest difference of one channel of one pixel; INT_MAX for pictures
// of different sizes.
int MaxDifference(const Rgb& a, const Rgb& b);

// Path of a sample file ("png-rgb8.png") and the picture it should show
// (from "png-rgb8.ppm").
std::string SamplePath(const std::string& file);
Rgb ExpectedPicture(const std::string& file);

// GetPicture on memory input; `result` gets the code, the picture is empty
// unless it is 0.
Rgb DecodeBytes(const std::string& bytes, int* result);
