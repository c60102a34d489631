// module_dir_probe: prints what GetModuleDirectory gives for this program,
// so that tests can copy it to places such as the root of a drive.
#include <cstdio>

#include "util/ModuleDirectory.h"
#include "util/MultibyteText.h"

int main()
{
    char dir[kPathBufferSize] = {};
    const int ok = GetModuleDirectory(dir);
    std::printf("%d|%s", ok, dir);
    return 0;
}
