#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/RunLock.h"

namespace {

// Holds the change-run mutex on a thread of its own until Release(), or
// ends that thread holding it, which abandons it.
class OtherHolder {
public:
    explicit OtherHolder(bool abandon)
    {
        ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        release_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, abandon] {
            HANDLE mutex = CreateMutexA(nullptr, TRUE, kChangeRunMutexName);
            SetEvent(ready_);
            if (!abandon) {
                WaitForSingleObject(release_, INFINITE);
                ReleaseMutex(mutex);
            }
            CloseHandle(mutex);
        });
        WaitForSingleObject(ready_, INFINITE);
        if (abandon) {
            thread_.join();
        }
    }
    ~OtherHolder()
    {
        Release();
        CloseHandle(ready_);
        CloseHandle(release_);
    }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

    void Release()
    {
        SetEvent(release_);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

private:
    HANDLE ready_;
    HANDLE release_;
    std::thread thread_;
};

// Counts its calls and tells whether another thread could take the mutex
// meanwhile.
struct Probe {
    int calls = 0;
    bool othersCouldTakeIt = true;
};

void CountAndTry(void* context)
{
    Probe* probe = static_cast<Probe*>(context);
    ++probe->calls;
    std::thread([probe] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, kChangeRunMutexName);
        const DWORD wait = mutex != nullptr ? WaitForSingleObject(mutex, 0) : WAIT_FAILED;
        probe->othersCouldTakeIt = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        if (probe->othersCouldTakeIt) {
            ReleaseMutex(mutex);
        }
        if (mutex != nullptr) {
            CloseHandle(mutex);
        }
    }).join();
}

}  // namespace

TEST(RunExclusively, HoldsTheSessionMutexWhileTheBodyRuns)
{
    ASSERT_EQ(std::string(kChangeRunMutexName).rfind("Local\\", 0), 0u) << "not in the session's namespace";
    Probe probe;
    EXPECT_EQ(RunExclusively(1000, CountAndTry, &probe), 1);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_FALSE(probe.othersCouldTakeIt);
    // Released afterwards.
    EXPECT_EQ(RunExclusively(0, CountAndTry, &probe), 1);
    EXPECT_EQ(probe.calls, 2);
}

TEST(RunExclusively, WaitsForTheHolderAndGivesUpAfterTheBound)
{
    Probe probe;
    {
        OtherHolder holder(false);
        EXPECT_EQ(RunExclusively(200, CountAndTry, &probe), 0);
        EXPECT_EQ(probe.calls, 0) << "ran while another held the mutex";

        // A holder that lets go within the bound is waited for.
        std::thread late([&holder] {
            Sleep(300);
            holder.Release();
        });
        EXPECT_EQ(RunExclusively(20000, CountAndTry, &probe), 1);
        late.join();
        EXPECT_EQ(probe.calls, 1);
    }
    // A holder that ended without letting go leaves it abandoned: taken.
    OtherHolder dead(true);
    EXPECT_EQ(RunExclusively(200, CountAndTry, &probe), 1);
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(RunExclusively(0, CountAndTry, &probe), 1) << "the abandoned mutex stayed held";
}
