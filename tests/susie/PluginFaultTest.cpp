// Plug-ins that fail inside an entry point or DllMain, through the test
// plug-in's faults on command (see tests/plugins/TdatPlugin.cpp).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "plugins/common/SusieResult.h"
#include "susie/FaultedModules.h"
#include "susie/FileHead.h"
#include "susie/PluginGuard.h"
#include "susie/SusiePluginManager.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

const char* const kEntries[] = {"info", "supported", "pictureinfo", "picture"};
// Every way a plug-in's exception escapes it; overflow comes once per entry
// point, so the stack must be usable again after each.
const char* const kKinds[] = {"access", "read", "divide", "illegal", "privileged", "int3", "delphi", "msvc",
                              "overflow", "guardpage", "x87", "sse"};

// The x87 control word and MXCSR of the calling thread.
std::string HostModes()
{
    unsigned short control = 0;
    unsigned int mxcsr = 0;
    __asm__ volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(control), "=m"(mxcsr));
    return std::to_string(control) + " " + std::to_string(mxcsr);
}

// What the test plug-in saw on entry, asked about `dir`\report-modes-`tag`.tdat.
std::string ModesSeen(CSusiePlugin* plugin, const TempDir& dir, const std::string& tag)
{
    const std::string probe = dir / ("report-modes-" + tag + ".tdat");
    WriteBytes(probe, FixturePicture(1, 1));
    EXPECT_EQ(plugin->IsSupportedFile(probe.c_str()), 1) << tag;
    return ReadBytes(probe + ".modes");
}

std::string PassedOver()
{
    char text[1024];
    TakePassedOverModules(text, sizeof text, false);
    return text;
}

// Of three plug-ins, only the second, b-tdat.spi in `dir`, is charged with
// the fault, and the dialog would name it alone.
void ExpectOnlyTheSecondFaulted(CSusiePluginManager& manager, const TempDir& dir)
{
    EXPECT_EQ(manager.GetAt(0)->faulted, 0);
    EXPECT_EQ(manager.GetAt(1)->faulted, 1);
    EXPECT_EQ(manager.GetAt(2)->faulted, 0);
    EXPECT_EQ(PassedOver(), dir / "b-tdat.spi");
}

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

int WINAPI Identity(int value)
{
    return value;
}

// CallGuarded with the plain words `args`.
int CallGuardedWords(const void* entry, const DWORD* args, int count, int* result)
{
    GuardedCall call = {};
    call.entry = entry;
    for (int i = 0; i < count; ++i) {
        call.args[i] = args[i];
    }
    call.count = count;
    return CallGuarded(&call, result);
}

GuardedCall ChainCall(int (WINAPI* entry)(int), int argument, const void* module, int followUp)
{
    GuardedCall call = {};
    call.entry = reinterpret_cast<const void*>(entry);
    call.args[0] = static_cast<DWORD>(argument);
    call.count = 1;
    call.module = module;
    call.followUp = followUp;
    return call;
}

// The entry points the test plug-in was asked for, one per line (see
// "log-calls" in tests/plugins/TdatPlugin.cpp).
std::string CallsLogged(const std::string& module)
{
    return FileExists(module + ".calls") ? ReadBytes(module + ".calls") : "";
}

}  // namespace

// int WINAPI LeavesModesChanged(void): returns 7 with the direction flag
// set, the x87 control word at 0x1332 and MXCSR at 0x1900, as no compiled
// function may. int WINAPI DirectionFlag(void): the direction flag it sees.
extern "C" int __stdcall LeavesModesChanged(void);
extern "C" int __stdcall DirectionFlag(void);
__asm__(
    ".text\n"
    "_LeavesModesChanged@0:\n"
    "    pushl $0x1332\n"
    "    fldcw (%esp)\n"
    "    movl $0x1900, (%esp)\n"
    "    ldmxcsr (%esp)\n"
    "    addl $4, %esp\n"
    "    std\n"
    "    movl $7, %eax\n"
    "    ret\n"
    "_DirectionFlag@0:\n"
    "    pushfl\n"
    "    popl %eax\n"
    "    shrl $10, %eax\n"
    "    andl $1, %eax\n"
    "    ret\n");

TEST(CallGuarded, PassesArgumentsInOrderAndCatchesAFault)
{
    const DWORD args[] = {1, 2, 3};
    int result = -7;
    EXPECT_EQ(CallGuardedWords(reinterpret_cast<const void*>(&AddThree), args, 3, &result), kGuardedReturned);
    EXPECT_EQ(result, 123);

    // A callee that pops the wrong number of bytes does not upset the caller.
    EXPECT_EQ(CallGuardedWords(reinterpret_cast<const void*>(&LeavesItsArguments), args, 3, &result), 1);
    EXPECT_EQ(result, 6);

    // A fault leaves the result alone, and the guard can be used again at once.
    for (int round = 0; round < 3; ++round) {
        result = -7;
        EXPECT_EQ(CallGuardedWords(reinterpret_cast<const void*>(&ReadNull), args, 1, &result), kGuardedFailed);
        EXPECT_EQ(result, -7);
        EXPECT_EQ(CallGuardedWords(reinterpret_cast<const void*>(&AddThree), args, 3, &result), 1);
        EXPECT_EQ(result, 123);
    }
}

TEST(CallGuarded, PutsTheModesBackAfterEveryCall)
{
    int result = 0;
    EXPECT_EQ(CallGuardedWords(reinterpret_cast<const void*>(&DirectionFlag), nullptr, 0, &result), 1);
    EXPECT_EQ(result, 0);
    const std::string hostModes = HostModes();
    EXPECT_EQ(CallGuardedWords(reinterpret_cast<const void*>(&LeavesModesChanged), nullptr, 0, &result), 1);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(CallGuardedWords(reinterpret_cast<const void*>(&DirectionFlag), nullptr, 0, &result), 1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(HostModes(), hostModes);
}

TEST(CallGuardedChain, FollowUpsOnlyAfterAYesAndNothingOfAFailedModuleAfterItsFailure)
{
    int a = 0;
    int b = 0;
    int c = 0;
    GuardedCall chain[] = {
        ChainCall(Identity, 0, &a, 0),  // no: its follow-up is passed by
        ChainCall(Identity, 5, &a, 1),
        ChainCall(ReadNull, 0, &b, 0),  // fails, and so counts as no
        ChainCall(Identity, 1, &b, 0),  // the failed module again: not called
        ChainCall(Identity, 7, &c, 0),  // yes
        ChainCall(Identity, 9, &c, 1),
        ChainCall(Identity, 1, &a, 0),  // after the yes: not called
    };
    EXPECT_EQ(CallGuardedChain(chain, 7), 4);
    const int outcomes[] = {kGuardedReturned, kGuardedNotCalled, kGuardedFailed,  kGuardedNotCalled,
                            kGuardedReturned, kGuardedReturned,  kGuardedNotCalled};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(chain[i].outcome, outcomes[i]) << "call " << i;
    }
    EXPECT_EQ(chain[4].result, 7);
    EXPECT_EQ(chain[5].result, 9);

    // A question without a follow-up ends the chain too; none that says yes gives -1.
    GuardedCall last[] = {ChainCall(Identity, 3, &a, 0), ChainCall(Identity, 4, &b, 0)};
    EXPECT_EQ(CallGuardedChain(last, 2), 0);
    EXPECT_EQ(last[1].outcome, kGuardedNotCalled);
    GuardedCall none[] = {ChainCall(Identity, 0, &a, 0), ChainCall(ReadNull, 0, &b, 0)};
    EXPECT_EQ(CallGuardedChain(none, 2), -1);
}

TEST(CSusiePluginManager, AFaultInOnePluginOfAFileIsChargedToItAndTheNextIsStillAsked)
{
    // Asked in one go: a plug-in that says no, one that faults on the path,
    // and one that reads the file (its head starts with "SAME"). Overflow
    // spends the worker's stack half-way through.
    for (const char* kind : {"access", "msvc", "overflow"}) {
        SCOPED_TRACE(kind);
        PassedOver();
        TempDir dir("chainfault");
        CopyPlugin("error", dir.path, "a-error.spi");
        CopyPlugin("tdat", dir.path, "b-tdat.spi");
        CopyPlugin("filter_png", dir.path, "c-filter.spi");
        CSusiePluginManager manager;
        for (const char* name : {"a-error.spi", "b-tdat.spi", "c-filter.spi"}) {
            ASSERT_EQ(manager.Add((dir / name).c_str()), 1);
        }
        const std::string picture = dir / ("fault-supported-" + std::string(kind) + ".dat");
        WriteBytes(picture, "SAME and more");
        BYTE head[kSusieHeadSize];
        ASSERT_EQ(ReadFileHead(picture.c_str(), head), 1);
        SusiePictureInfo info = {};
        int infoResult = 0;
        EXPECT_EQ(manager.FindSupportedHeadWithInfo(picture.c_str(), head, &info, &infoResult), manager.GetAt(2));
        EXPECT_EQ(infoResult, kNotImplemented);
        ExpectOnlyTheSecondFaulted(manager, dir);
        // The next file goes past the faulted one without a fault.
        EXPECT_EQ(manager.FindSupportedHead(picture.c_str(), head), manager.GetAt(2));
    }
}

TEST(CSusiePluginManager, AFaultInTheSizeQuestionCostsTheFileAndThatPlugin)
{
    TempDir dir("chaininfo");
    CopyPlugin("filter_png", dir.path, "a-filter.spi");
    CopyPlugin("tdat", dir.path, "b-tdat.spi");
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add((dir / "a-filter.spi").c_str()), 1);
    ASSERT_EQ(manager.Add((dir / "b-tdat.spi").c_str()), 1);
    const std::string good = dir / "good.tdat";
    const std::string faulting = dir / "fault-pictureinfo-access.tdat";
    WriteBytes(good, FixturePicture(6, 5));
    WriteBytes(faulting, FixturePicture(6, 5));
    BYTE head[kSusieHeadSize];
    ASSERT_EQ(ReadFileHead(good.c_str(), head), 1);
    SusiePictureInfo info = {};
    int infoResult = -7;
    EXPECT_EQ(manager.FindSupportedHeadWithInfo(good.c_str(), head, &info, &infoResult), manager.GetAt(1));
    EXPECT_EQ(infoResult, 0);
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 5);
    ReleasePictureInfo(&info);

    EXPECT_EQ(manager.FindSupportedHeadWithInfo(faulting.c_str(), head, &info, &infoResult), manager.GetAt(1));
    EXPECT_EQ(infoResult, -1);
    EXPECT_EQ(manager.GetAt(1)->faulted, 1);
    EXPECT_EQ(manager.FindSupportedHeadWithInfo(good.c_str(), head, &info, &infoResult), nullptr);
    EXPECT_EQ(infoResult, -1);
}

TEST(CSusiePluginManager, AModuleThatFaultedIsNotAskedAgainByItsSecondEntry)
{
    // The same module added twice is one module: after its first entry
    // faults, its second is passed by in the same round of questions.
    TempDir dir("chaintwice");
    CopyPlugin("tdat", dir.path, "tdat-log-calls.spi");
    const std::string module = dir / "tdat-log-calls.spi";
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add(module.c_str()), 1);
    ASSERT_EQ(manager.Add(module.c_str()), 1);
    ASSERT_EQ(manager.GetAt(0)->module, manager.GetAt(1)->module);
    const std::string picture = dir / "fault-supported-access.tdat";
    WriteBytes(picture, FixturePicture(2, 2));
    BYTE head[kSusieHeadSize];
    ASSERT_EQ(ReadFileHead(picture.c_str(), head), 1);
    const std::string before = CallsLogged(module);
    EXPECT_EQ(manager.FindSupportedHead(picture.c_str(), head), nullptr);
    EXPECT_EQ(CallsLogged(module), before + "IsSupported\n");
    EXPECT_EQ(manager.GetAt(0)->faulted, 1);
}

TEST(CSusiePluginManager, AHangInOnePluginOfAFileIsChargedToItAndTheNextIsStillAsked)
{
    // Waits out a bound shortened for the test once.
    TempDir dir("chainhang");
    CopyPlugin("error", dir.path, "a-error.spi");
    CopyPlugin("tdat", dir.path, "b-tdat.spi");
    CopyPlugin("filter_png", dir.path, "c-filter.spi");
    CSusiePluginManager manager;
    for (const char* name : {"a-error.spi", "b-tdat.spi", "c-filter.spi"}) {
        ASSERT_EQ(manager.Add((dir / name).c_str()), 1);
    }
    const std::string picture = dir / "fault-supported-hang.dat";
    WriteBytes(picture, "SAME and more");
    BYTE head[kSusieHeadSize];
    ASSERT_EQ(ReadFileHead(picture.c_str(), head), 1);
    PassedOver();
    g_pluginCallBoundMs = 3000;
    EXPECT_EQ(manager.FindSupportedHead(picture.c_str(), head), manager.GetAt(2));
    g_pluginCallBoundMs = kPluginCallBoundMs;
    ExpectOnlyTheSecondFaulted(manager, dir);
    // The worker that replaced the hung one serves the next file.
    EXPECT_EQ(manager.FindSupportedHead(picture.c_str(), head), manager.GetAt(2));
}

TEST(CSusiePlugin, AnyExceptionInAnyEntryPointFailsTheCallAndRetiresTheModuleForTheProcess)
{
    TempDir plainDir("plain");
    CopyPlugin("tdat", plainDir.path, "tdat-plain.spi");
    const std::string good = plainDir / "good.tdat";
    WriteBytes(good, FixturePicture(5, 2));
    CSusiePluginManager plainManager;
    ASSERT_EQ(plainManager.Add((plainDir / "tdat-plain.spi").c_str()), 1);
    CSusiePlugin* plain = plainManager.GetAt(0);
    const std::string hostModes = HostModes();
    for (const char* kind : kKinds) {
        for (const char* entry : kEntries) {
            const std::string command = std::string("fault-") + entry + "-" + kind;
            SCOPED_TRACE(command);
            PassedOver();
            TempDir dir("fault");
            // The module's own name commands GetPluginInfo's fault.
            const std::string moduleName = std::string(entry) == "info" ? "tdat-" + command + ".spi" : "tdat.spi";
            CopyPlugin("tdat", dir.path, moduleName);
            const std::string modulePath = dir / moduleName;
            const std::string picture = dir / (command + ".tdat");
            WriteBytes(picture, FixturePicture(4, 3));
            const std::string out = dir / "out.bmp";
            {
                CSusiePluginManager manager;
                ASSERT_EQ(manager.Add(modulePath.c_str()), 1);
                CSusiePlugin* plugin = manager.GetAt(0);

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
                EXPECT_EQ(plugin->IsSupportedFile(good.c_str()), 0);

                // No other manager loads it again, now or later.
                CSusiePluginManager second;
                EXPECT_EQ(second.Add(modulePath.c_str()), -1);
                EXPECT_EQ(second.GetAt(0), nullptr);
            }
            EXPECT_EQ(PassedOver(), modulePath);
            // Its module outlives the manager: it is never freed.
            EXPECT_NE(GetModuleHandleA(modulePath.c_str()), nullptr);
            // The guard serves the next plug-in call as before.
            EXPECT_EQ(plain->IsSupportedFile(good.c_str()), 1);
            EXPECT_EQ(HostModes(), hostModes);
        }
    }
    EXPECT_EQ(plain->faulted, 0);
}

TEST(CSusiePlugin, AFaultMarkedInOneManagerStopsThePluginOfAnother)
{
    TempDir dir("twomanagers");
    CopyPlugin("tdat", dir.path, "tdat.spi");
    const std::string module = dir / "tdat.spi";
    WriteBytes(dir / "good.tdat", FixturePicture(2, 2));
    WriteBytes(dir / "fault-supported-access.tdat", FixturePicture(2, 2));
    CSusiePluginManager first;
    CSusiePluginManager second;
    ASSERT_EQ(first.Add(module.c_str()), 1);
    ASSERT_EQ(second.Add(module.c_str()), 1);
    EXPECT_EQ(second.GetAt(0)->IsSupportedFile((dir / "good.tdat").c_str()), 1);
    EXPECT_EQ(first.GetAt(0)->IsSupportedFile((dir / "fault-supported-access.tdat").c_str()), 0);
    EXPECT_EQ(second.GetAt(0)->IsSupportedFile((dir / "good.tdat").c_str()), 0);
    EXPECT_EQ(second.GetAt(0)->faulted, 1);
}

TEST(CSusiePlugin, ChangedFloatingPointModesAreNeverSeenByTheNextCall)
{
    // Delphi's run time sets its control words in DllMain and leaves them so.
    TempDir dir("modes");
    CopyPlugin("tdat", dir.path, "tdat-plain.spi");
    CopyPlugin("tdat", dir.path, "tdat-fault-attach-modes.spi");
    const std::string hostModes = HostModes();
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add((dir / "tdat-plain.spi").c_str()), 1);
    const std::string before = ModesSeen(manager.GetAt(0), dir, "before");
    ASSERT_FALSE(before.empty());

    ASSERT_EQ(manager.Add((dir / "tdat-fault-attach-modes.spi").c_str()), 1);
    EXPECT_EQ(ModesSeen(manager.GetAt(1), dir, "afterload"), before);

    // Changed in IsSupported, which then answers yes.
    const std::string changing = dir / "fault-supported-modes.tdat";
    WriteBytes(changing, FixturePicture(1, 1));
    EXPECT_EQ(manager.GetAt(0)->IsSupportedFile(changing.c_str()), 1);
    EXPECT_EQ(ModesSeen(manager.GetAt(0), dir, "aftercall"), before);

    // And after a fault with unmasked exceptions.
    const std::string faulting = dir / "fault-supported-x87.tdat";
    WriteBytes(faulting, FixturePicture(1, 1));
    EXPECT_EQ(manager.GetAt(0)->IsSupportedFile(faulting.c_str()), 0);
    EXPECT_EQ(ModesSeen(manager.GetAt(1), dir, "afterfault"), before);

    EXPECT_EQ(manager.GetAt(1)->faulted, 0);
    EXPECT_EQ(HostModes(), hostModes);
}

TEST(CSusiePlugin, APluginThatCatchesItsOwnExceptionWorks)
{
    TempDir dir("catch");
    CopyPlugin("tdat", dir.path, "tdat.spi");
    const std::string picture = dir / "fault-supported-catch fault-picture-catch.tdat";
    WriteBytes(picture, FixturePicture(4, 3));
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add((dir / "tdat.spi").c_str()), 1);
    CSusiePlugin* plugin = manager.GetAt(0);
    EXPECT_EQ(manager.FindSupported(picture.c_str()), plugin);
    EXPECT_EQ(plugin->SaveAsBitmap(picture.c_str(), (dir / "out.bmp").c_str()), 0);
    EXPECT_EQ(ReadBytes(dir / "out.bmp").size(), 54u + 4u * 3u * 3u);
    EXPECT_EQ(plugin->faulted, 0);
}

TEST(CSusiePlugin, AFaultInDllMainCostsThatModuleOnly)
{
    // Whoever catches it, the loader or the guard, the module is not used;
    // two overflows leave the stack usable.
    const char* const kinds[] = {"access", "delphi", "msvc", "int3", "overflow", "overflow"};
    TempDir dir("attach");
    CopyPlugin("tdat", dir.path, "tdat-plain.spi");
    WriteBytes(dir / "good.tdat", FixturePicture(2, 2));
    int round = 0;
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const std::string module = dir / ("tdat-fault-attach-" + std::string(kind) + std::to_string(round++) + ".spi");
        ASSERT_TRUE(CopyFileA(BuiltPlugin("tdat").c_str(), module.c_str(), FALSE));
        CSusiePluginManager manager;
        EXPECT_NE(manager.Add(module.c_str()), 1);
        EXPECT_EQ(manager.GetAt(0), nullptr);
        ASSERT_EQ(manager.Add((dir / "tdat-plain.spi").c_str()), 1);
        EXPECT_EQ(manager.GetAt(0)->IsSupportedFile((dir / "good.tdat").c_str()), 1);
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
