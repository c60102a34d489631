// Calls the guard gives up or never makes: a late return writes nowhere but
// into the call's own copies, a call not made charges nobody, and no thread
// starts or ends while plug-ins are loaded, whose DllMain would run unguarded.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "susie/FaultedModules.h"
#include "susie/FileHead.h"
#include "susie/PluginGuard.h"
#include "susie/SusiePluginManager.h"
#include "tests/plugins/FixtureFormat.h"
#include "tests/support/TestFiles.h"
#include "tests/susie/BuiltPlugins.h"

namespace {

// Long enough for any call of a test plug-in that does not hang.
constexpr DWORD kShortBoundMs = 1500;
constexpr DWORD kEventWaitMs = 20000;

std::string PassedOver()
{
    char text[1024];
    TakePassedOverModules(text, sizeof text, false);
    return text;
}

// The test plug-in's event `prefix`-PID of this process (see "late" in
// tests/plugins/TdatPlugin.cpp), not raised.
HANDLE LateEvent(const char* prefix)
{
    const std::string name = prefix + std::string("-") + std::to_string(GetCurrentProcessId());
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    ResetEvent(event);
    return event;
}

int WINAPI Continue(int, int, LONG)
{
    return 0;
}

// Reserves every free range of the address space until the object goes away,
// so that no thread can get a stack.
class AddressSpaceTaken {
public:
    AddressSpaceTaken()
    {
        ranges_.reserve(1 << 16);
        for (SIZE_T size = SIZE_T(1) << 30; size >= 0x10000; size /= 2) {
            while (ranges_.size() < ranges_.capacity()) {
                void* range = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS);
                if (range == nullptr) {
                    break;
                }
                ranges_.push_back(range);
            }
        }
    }
    ~AddressSpaceTaken()
    {
        for (void* range : ranges_) {
            VirtualFree(range, 0, MEM_RELEASE);
        }
    }
    AddressSpaceTaken(const AddressSpaceTaken&) = delete;
    AddressSpaceTaken& operator=(const AddressSpaceTaken&) = delete;

private:
    std::vector<void*> ranges_;
};

DWORD WINAPI Nothing(void*)
{
    return 0;
}

}  // namespace

TEST(AbandonedCall, ALateReturnWritesIntoItsOwnCopiesAndNeverIntoTheCallers)
{
    // Each entry point with out-parameters is given up and then writes them.
    for (const char* entry : {"picture", "pictureinfo", "info"}) {
        SCOPED_TRACE(entry);
        TempDir dir("late");
        const std::string command = std::string("fault-") + entry + "-late";
        const std::string moduleName = std::string(entry) == "info" ? "tdat-" + command + ".spi" : "tdat.spi";
        CopyPlugin("tdat", dir.path, moduleName);
        CopyPlugin("tdat", dir.path, "tdat-plain.spi");
        const std::string picture = dir / (command + ".tdat");
        const std::string good = dir / "good.tdat";
        WriteBytes(picture, FixturePicture(4, 3));
        WriteBytes(good, FixturePicture(4, 3));
        CSusiePluginManager manager;
        ASSERT_EQ(manager.Add((dir / moduleName).c_str()), 1);
        ASSERT_EQ(manager.Add((dir / "tdat-plain.spi").c_str()), 1);
        CSusiePlugin* late = manager.GetAt(0);
        HANDLE go = LateEvent("VelmoraFixtureLate");
        HANDLE written = LateEvent("VelmoraFixtureWritten");

        // What the late write would reach: the caller's own variables.
        HLOCAL infoHandle = reinterpret_cast<HLOCAL>(0x1234);
        HLOCAL pixelHandle = reinterpret_cast<HLOCAL>(0x5678);
        SusiePictureInfo record;
        FillMemory(&record, sizeof record, 0xAB);
        char filter[128];
        FillMemory(filter, sizeof filter, 'x');
        g_pluginCallBoundMs = kShortBoundMs;
        if (std::string(entry) == "picture") {
            EXPECT_EQ(late->CallGetPicture(picture.c_str(), 0, 0, &infoHandle, &pixelHandle, Continue, 0), -1);
        } else if (std::string(entry) == "pictureinfo") {
            EXPECT_EQ(late->CallGetPictureInfo(picture.c_str(), 0, 0, &record), -1);
        } else {
            EXPECT_EQ(late->CallGetPluginInfo(2, filter, sizeof filter), 0);
            EXPECT_EQ(std::string(filter, sizeof filter), std::string(sizeof filter, '\0'));
            FillMemory(filter, sizeof filter, 'x');
        }
        g_pluginCallBoundMs = kPluginCallBoundMs;
        EXPECT_EQ(late->faulted, 1);

        SetEvent(go);
        ASSERT_EQ(WaitForSingleObject(written, kEventWaitMs), WAIT_OBJECT_0) << "the given-up call did not go on";
        EXPECT_EQ(infoHandle, reinterpret_cast<HLOCAL>(0x1234));
        EXPECT_EQ(pixelHandle, reinterpret_cast<HLOCAL>(0x5678));
        SusiePictureInfo untouched;
        FillMemory(&untouched, sizeof untouched, 0xAB);
        EXPECT_EQ(std::memcmp(&record, &untouched, sizeof record), 0);
        EXPECT_EQ(std::string(filter, sizeof filter), std::string(sizeof filter, 'x'));
        // The next plug-in is served as before, by another worker.
        EXPECT_EQ(manager.GetAt(1)->IsSupportedFile(good.c_str()), 1);
        CloseHandle(go);
        CloseHandle(written);
    }
}

TEST(AbandonedCall, ACallThatCouldNotBeMadeChargesNobody)
{
    TempDir dir("notmade");
    CopyPlugin("tdat", dir.path, "a-tdat.spi");
    CopyPlugin("tdat", dir.path, "b-tdat.spi");
    CopyPlugin("tdat", dir.path, "c-tdat.spi");
    const std::string overflowing = dir / "fault-supported-overflow.tdat";
    const std::string good = dir / "good.tdat";
    WriteBytes(overflowing, FixturePicture(2, 2));
    WriteBytes(good, FixturePicture(2, 2));
    BYTE head[kSusieHeadSize];
    ASSERT_EQ(ReadFileHead(good.c_str(), head), 1);
    CSusiePluginManager manager;
    ASSERT_EQ(manager.Add((dir / "a-tdat.spi").c_str()), 1);
    ASSERT_EQ(manager.Add((dir / "b-tdat.spi").c_str()), 1);
    // The overflow spends the worker's stack: the next call needs a new thread.
    EXPECT_EQ(manager.GetAt(0)->IsSupportedFile(overflowing.c_str()), 0);
    ASSERT_EQ(PassedOver(), dir / "a-tdat.spi");

    bool threadStarted = true;
    int supported = -1;
    int added = 0;
    CSusiePluginManager second;
    {
        AddressSpaceTaken taken;
        HANDLE probe = CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr);
        threadStarted = probe != nullptr;
        if (probe != nullptr) {
            WaitForSingleObject(probe, INFINITE);
            CloseHandle(probe);
        }
        supported = manager.GetAt(1)->IsSupportedHead(good.c_str(), head);
        added = second.Add((dir / "c-tdat.spi").c_str());
    }
    ASSERT_FALSE(threadStarted) << "a thread started without address space: no test";
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(added, -1);
    EXPECT_EQ(manager.GetAt(1)->faulted, 0);
    EXPECT_EQ(PassedOver(), "");

    // Once threads can start again, both are used as if nothing happened.
    EXPECT_EQ(manager.GetAt(1)->IsSupportedHead(good.c_str(), head), 1);
    EXPECT_EQ(second.Add((dir / "c-tdat.spi").c_str()), 1);
    EXPECT_EQ(second.GetAt(0)->IsSupportedHead(good.c_str(), head), 1);
}

// Plug-ins whose DllMain hangs when a thread starts or ends while they are
// loaded, then a and b: with the worker and its spare started before.
struct ThreadHangers {
    ThreadHangers() : dir("threads")
    {
        StartPluginWorkers();
        for (const char* name :
             {"tdat-fault-threadattach-hang.spi", "tdat-fault-threaddetach-hang.spi", "a-tdat.spi", "b-tdat.spi"}) {
            CopyPlugin("tdat", dir.path, name);
            EXPECT_EQ(manager.Add((dir / name).c_str()), 1) << name;
        }
        WriteBytes(good, FixturePicture(2, 2));
    }
    CSusiePlugin* A() { return manager.GetAt(2); }
    CSusiePlugin* B() { return manager.GetAt(3); }
    CSusiePlugin* AttachHanger() { return manager.GetAt(0); }

    TempDir dir;
    CSusiePluginManager manager;
    const std::string good = dir / "good.tdat";
};

// Were a thread started or ended here, the hung DllMain would hold the
// loader lock and the guard would end the process: these pass only by
// running to their end.
TEST(AbandonedCall, AWorkerSetAsideAfterAnOverflowNeverEndsAndTheSpareGoesOn)
{
    ThreadHangers hangers;
    const std::string overflowing = hangers.dir / "fault-supported-overflow.tdat";
    WriteBytes(overflowing, FixturePicture(2, 2));
    EXPECT_EQ(hangers.A()->IsSupportedFile(overflowing.c_str()), 0);
    EXPECT_EQ(hangers.B()->IsSupportedFile(hangers.good.c_str()), 1);
    EXPECT_EQ(hangers.AttachHanger()->IsSupportedFile(hangers.good.c_str()), 1);
    EXPECT_EQ(hangers.A()->faulted, 1);
    EXPECT_EQ(hangers.B()->faulted, 0);
}

TEST(AbandonedCall, AWorkerGivenUpIsReplacedByTheSpareWithoutANewThread)
{
    ThreadHangers hangers;
    const std::string hanging = hangers.dir / "fault-supported-hang.tdat";
    WriteBytes(hanging, FixturePicture(2, 2));
    g_pluginCallBoundMs = kShortBoundMs;
    EXPECT_EQ(hangers.A()->IsSupportedFile(hanging.c_str()), 0);
    g_pluginCallBoundMs = kPluginCallBoundMs;
    EXPECT_EQ(hangers.B()->IsSupportedFile(hangers.good.c_str()), 1);
    EXPECT_EQ(hangers.A()->faulted, 1);
    EXPECT_EQ(hangers.B()->faulted, 0);
}
