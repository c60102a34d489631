// walk_probe DIR LIST DEPTH: runs one directory walk in a process of its own
// and prints what the callback received, one "dir|name" line each, then the
// count. Tests run it when they need to watch the walk's platform calls.
#include <cstdio>
#include <cstdlib>

#include "util/DirectoryWalk.h"

namespace {

int Print(const char* dir, const char* fileName, CSusiePluginManager*)
{
    std::printf("%s|%s\n", dir, fileName);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: walk_probe DIR LIST DEPTH\n");
        return 2;
    }
    const int count = EnumFiles(argv[1], argv[2], std::atoi(argv[3]), Print, nullptr);
    std::printf("count=%d\n", count);
    return 0;
}
