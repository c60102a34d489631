// same-picture PICTURE DIR
// Prints the path of every PNG, JPEG or BMP file in the tree under DIR whose
// decoded pixels equal those of PICTURE, such as the convert.bmp that a
// plug-in wrote from one of them. Exits 0 when one was found, 1 when none.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "util/DirectoryWalk.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#include <stb_image.h>

namespace {

struct Pixels {
    int width = 0;
    int height = 0;
    std::string rgb;
};

Pixels g_wanted;
const char* g_wantedPath = nullptr;
int g_found = 0;

bool Decode(const char* path, Pixels* out)
{
    int channels = 0;
    stbi_uc* data = stbi_load(path, &out->width, &out->height, &channels, 3);
    if (data == nullptr) {
        return false;
    }
    out->rgb.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(out->width) * out->height * 3);
    stbi_image_free(data);
    return true;
}

int CompareWithWanted(const char* dir, const char* fileName, CSusiePluginManager*)
{
    std::string path = dir;
    if (path.empty() || path.back() != '\\') {
        path += '\\';
    }
    path += fileName;
    Pixels candidate;
    if (lstrcmpiA(path.c_str(), g_wantedPath) != 0 && Decode(path.c_str(), &candidate) &&
        candidate.width == g_wanted.width && candidate.height == g_wanted.height &&
        candidate.rgb == g_wanted.rgb) {
        std::printf("%s\n", path.c_str());
        ++g_found;
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: same-picture PICTURE DIR\n");
        return 2;
    }
    g_wantedPath = argv[1];
    if (!Decode(g_wantedPath, &g_wanted)) {
        std::fprintf(stderr, "same-picture: cannot read %s\n", g_wantedPath);
        return 2;
    }
    EnumFiles(argv[2], "png;jpg;jpeg;bmp", 0, CompareWithWanted, nullptr);
    return g_found > 0 ? 0 : 1;
}
