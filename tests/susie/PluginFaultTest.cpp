// Plug-ins that crash inside an entry point, through the test plug-in's
// faults on command (see tests/plugins/TdatPlugin.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "susie/PluginGuard.h"
#include "susie/SusiePluginManager.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

const char* const kEntries[] = {"info", "supported", "pictureinfo", "picture"};
const char* const kKinds[] = {"access", "divide", "illegal"};

int WINAPI AddThree(int a, int b, int c)
{
    return a * 100 + b * 10 + c;
}

// Called as if it were stdcall, it leaves its arguments on the stack.
int __cdecl LeavesItsArguments(int a, int b, int c)
{
    return a + b + c;
}

int WINAPI ReadNull(int)
{
    volatile UINT_PTR address = 0;
    return *reinterpret_cast<volatile int*>(address);
}

}  // namespace

TEST(CallGuarded, PassesArgumentsInOrderAndCatchesAFault)
{
    const DWORD args[] = {1, 2, 3};
    int result = -7;
    EXPECT_EQ(CallGuarded(reinterpret_cast<const void*>(&AddThree), args, 3, &result), 1);
    EXPECT_EQ(result, 123);

    // A callee that pops the wrong number of bytes does not upset the caller.
    EXPECT_EQ(CallGuarded(reinterpret_cast<const void*>(&LeavesItsArguments), args, 3, &result), 1);
    EXPECT_EQ(result, 6);

    // A fault leaves the result alone, and the guard can be used again at once.
    for (int round = 0; round < 3; ++round) {
        result = -7;
        EXPECT_EQ(CallGuarded(reinterpret_cast<const void*>(&ReadNull), args, 1, &result), 0);
        EXPECT_EQ(result, -7);
        EXPECT_EQ(CallGuarded(reinterpret_cast<const void*>(&AddThree), args, 3, &result), 1);
        EXPECT_EQ(result, 123);
    }
}

TEST(CSusiePlugin, AFaultInAnyEntryPointFailsTheCallAndRetiresThePlugin)
{
    for (const char* entry : kEntries) {
        for (const char* kind : kKinds) {
            const std::string command = std::string("fault-") + entry + "-" + kind;
            SCOPED_TRACE(command);
            TempDir dir("fault");
            // A module of its own name each time: a faulted one stays loaded.
            const std::string moduleName =
                std::string(entry) == "info" ? "tdat-" + command + ".spi" : std::string("tdat-") + kind + entry + ".spi";
            CopyPlugin("tdat", dir.path, moduleName);
            const std::string modulePath = dir / moduleName;
            const std::string picture = dir / (command + ".tdat");
            const std::string good = dir / "good.tdat";
            WriteBytes(picture, FixturePicture(4, 3));
            WriteBytes(good, FixturePicture(5, 2));
            const std::string out = dir / "out.bmp";
            {
                CSusiePluginManager manager;
                ASSERT_EQ(manager.Add(modulePath.c_str()), 1);
                CSusiePlugin* plugin = manager.GetAt(0);
                ASSERT_NE(plugin, nullptr);

                // Every entry point in turn, until the commanded one faults.
                char filter[128];
                FillMemory(filter, sizeof filter, 'x');
                const int info = plugin->CallGetPluginInfo(2, filter, sizeof filter);
                EXPECT_EQ(std::string(filter), info == 0 ? "" : "*.tdat");
                const int supported = plugin->IsSupportedFile(picture.c_str());
                SusiePictureInfo record = {};
                const int infoResult = plugin->CallGetPictureInfo(picture.c_str(), 0, 0, &record);
                const int saved = plugin->SaveAsBitmap(picture.c_str(), out.c_str());

                const std::string faulting = entry;
                EXPECT_EQ(info != 0, faulting != "info");
                EXPECT_EQ(supported, faulting == "info" || faulting == "supported" ? 0 : 1);
                if (faulting == "picture") {
                    EXPECT_EQ(infoResult, 0);
                    EXPECT_EQ(record.width, 4);
                } else {
                    EXPECT_EQ(infoResult, -1);
                }
                EXPECT_EQ(saved, -1);
                EXPECT_FALSE(FileExists(out));
                EXPECT_EQ(plugin->faulted, 1);

                // Nothing is asked of it again, not even about a good file.
                EXPECT_EQ(plugin->IsSupportedFile(good.c_str()), 0);
                EXPECT_EQ(plugin->SaveAsBitmap(good.c_str(), out.c_str()), -1);
                EXPECT_EQ(manager.FindSupported(good.c_str()), nullptr);
            }
            // Its module outlives the manager: it is never freed.
            EXPECT_NE(GetModuleHandleA(modulePath.c_str()), nullptr);
        }
    }
}

TEST(CSusiePlugin, WithoutAFaultTheCommandedFixtureDecodes)
{
    // The same module and files without the command: each case above
    // faults only because of it.
    TempDir dir("nofault");
    CopyPlugin("tdat", dir.path, "tdat-plain.spi");
    WriteBytes(dir / "plain.tdat", FixturePicture(4, 3));
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add((dir / "tdat-plain.spi").c_str()), 1);
    CSusiePlugin* plugin = manager.GetAt(0);
    char filter[128] = {};
    EXPECT_GT(plugin->CallGetPluginInfo(2, filter, sizeof filter), 0);
    EXPECT_EQ(plugin->IsSupportedFile((dir / "plain.tdat").c_str()), 1);
    EXPECT_EQ(plugin->SaveAsBitmap((dir / "plain.tdat").c_str(), (dir / "out.bmp").c_str()), 0);
    EXPECT_EQ(plugin->faulted, 0);
}
