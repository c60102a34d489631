/*
 * Turns plug-in names into paths by cutting folders off the result of TestProgramDir(), and copies
 * plug-ins for the tests.
 */
#include "tests/susie/BuiltPlugins.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

// The build tree's tests folder; the test programs lie one level below it.
std::string TestsDir()
{
    const std::string program = TestProgramDir();
    return program.substr(0, program.find_last_of('\\'));
}

std::string PluginDir()
{
    return TestsDir() + "\\plugins";
}

// A shipped plug-in missing from this list is looked for among the fixtures.
bool IsShipped(const std::string& name)
{
    return name == "stbimage" || name == "wic";
}

}  // namespace

std::string BuiltPlugin(const std::string& name)
{
    if (IsShipped(name)) {
        const std::string tests = TestsDir();
        // With tests at C:\b\tests, "wic" gives C:\b\plugins\wic.spi.
        return tests.substr(0, tests.find_last_of('\\')) + "\\plugins\\" + name + ".spi";
    }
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
    // FALSE overwrites an existing copy. A failed ASSERT_TRUE leaves only this function, so the
    // calling test runs on.
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to << ": " << GetLastError();
}
