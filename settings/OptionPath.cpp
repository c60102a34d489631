/*
 * Joins a directory and the fixed option file name through JoinPath.
 */
#include "settings/OptionPath.h"

#include "util/MultibyteText.h"

namespace {

const char kOptionFileName[] = "option.ini";

}  // namespace

int MakeOptionPath(const char* moduleDir, char* out)
{
    return JoinPath(moduleDir, kOptionFileName, out);
}
