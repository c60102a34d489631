#include "settings/OptionPath.h"

#include <windows.h>

#include "util/MultibyteText.h"

namespace {

const char kOptionFileName[] = "option.ini";

}  // namespace

int MakeOptionPath(const char* moduleDir, char* out)
{
    if (lstrlenA(moduleDir) + 1 + lstrlenA(kOptionFileName) > kMaxPathChars) {
        return 0;
    }
    wsprintfA(out, "%s\\%s", moduleDir, kOptionFileName);
    return 1;
}
