#include "tests/susie/BuiltPlugins.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

std::string PluginDir()
{
    const std::string tests = TestProgramDir();
    return tests.substr(0, tests.find_last_of('\\')) + "\\plugins";
}

}  // namespace

std::string BuiltPlugin(const std::string& name)
{
    return PluginDir() + "\\" + name + ".spi";
}

std::string BuiltDependencyDir()
{
    return PluginDir() + "\\dep";
}

void CopyPlugin(const std::string& name, const std::string& dir, const std::string& fileName)
{
    const std::string from = BuiltPlugin(name);
    const std::string to = dir + "\\" + fileName;
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to << ": " << GetLastError();
}
