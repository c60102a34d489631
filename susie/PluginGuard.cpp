#include "susie/PluginGuard.h"

#include <cstring>
#include <new>
#include <vector>

#include "susie/CrashRecord.h"
#include "susie/GuardedFrame.h"
#include "susie/ThreadSignal.h"

// Why this is sound (for the call itself, see GuardedFrame.cpp).
//
// Every plug-in call runs on one worker thread, also when the host hands the
// worker a chain of calls at once. The worker gets its own copy of the chain
// and of every buffer the calls point to (the path, the file's head, the
// records and handles the plug-in fills), and the host copies results back
// only from calls that returned in time. So a call that is given up and
// returns late writes into memory of its worker, never into a frame of the
// host's stack nor into a buffer the host has reused.
//
// A stack overflow uses up the guard page below the worker's stack, and the
// system does not put it back: a second overflow would end the process. A
// worker that finds no guard page below its stack after a call (whoever
// caught the overflow: we, the plug-in or the loader) is therefore set aside,
// and the next call goes to another thread with a fresh stack.
//
// A thread that starts or ends while plug-ins are loaded runs their DllMain
// (thread attach or detach) outside any guard, even with
// DisableThreadLibraryCalls, which does not hold for a module with a TLS
// directory (every MinGW plug-in). A thread that existed before a module
// loaded gets no attach call from it; so the worker and a spare are started
// before the first module loads (StartPluginWorkers), and no worker ever
// ends: one set aside or given up waits for ever, and the process ends them
// all. A worker that must still be started later is waited for with the
// bound, as a call is.
//
// The host waits the bound for each call: the worker notes when it begins
// each call of a chain and which, so the bound starts again with every call,
// and a hang is charged to the call the worker is in. A call that has not
// returned by then is left running on its worker, which is given up: the
// thread, its signals, its copy of the chain and its buffers stay allocated,
// since it may still use them, and it runs at idle priority. The worker
// claims each call and the host gives it up through one interlocked word, so
// a worker given up never begins another call, however late its hung call
// returns. That is sound for the host because nothing of the host waits for
// that thread again and the faulted plug-in is never called again. What the
// abandoned thread may hold is the risk. When it holds the loader lock (it
// hangs in DllMain, or in a LoadLibrary of its own), nothing that loads a
// module, starts a thread or ends the process would ever return, and the
// system loads modules behind many calls (user32 loads its display driver on
// first use); so the process ends at once, through TerminateProcess. It may
// also hold the heap lock, if it hangs inside the heap, which nothing can
// tell from outside; a spinning plug-in does not. When no replacement worker
// starts within the bound, no further plug-in call is attempted.
// ExitProcess takes the loader lock and runs the DllMain of every module
// still loaded, faulted ones included, so a process in which a call failed
// ends through TerminateProcess (EndProcessIfPluginsFailed).

DWORD g_pluginCallBoundMs = kPluginCallBoundMs;

namespace {

// Worker::step besides the index + 1 of the call in progress (0: none yet).
constexpr LONG kStepAbandoned = -1;  // the host gave the worker up
constexpr LONG kStepEnded = -2;      // the worker ended the chain

// One worker thread and the chain it is handed.
struct Worker {
    HANDLE thread;
    DWORD threadId;
    Signal request;  // a chain is ready
    Signal done;     // the worker started, or the chain ended
    // The worker's own copy of the chain and of the buffers its calls point
    // to: one given up may still use them.
    std::vector<GuardedCall> calls;
    std::vector<BYTE> memory;
    int first;     // the call the chain starts or goes on at
    int next;      // where it goes on after the worker stopped (calls.size(): it ended)
    int failures;  // calls of the chain that failed so far
    volatile LONG step;
    volatile DWORD stepStart;  // GetTickCount when the call in progress began
    int stackSpent;            // the worker takes no chain after this one
    UINT_PTR guardedLimit;     // the stack limit a guard page was last seen below
    int callSlot;              // its place in the record of calls in progress (see CrashRecord.h)
};

// How many times a waiter looks at a signal before it sleeps, on more than
// one processor: both a few milliseconds, the host for a result (longer than
// the plug-ins take to answer about one file and measure it, which reads the
// file again), the worker for the next chain (longer than the change run
// takes between two pictures; it then costs a processor while the run lasts).
constexpr int kResultSpins = 100000;
constexpr int kRequestSpins = 100000;

// The program's only exit code.
constexpr UINT kExitCodeAfterLoaderHang = 0;

// Copies of buffers start at multiples of this.
constexpr size_t kBufferAlignment = 8;

Worker* g_worker = nullptr;
Worker* g_spare = nullptr;
bool g_noWorkers = false;
// A call failed or was not made: see EndProcessIfPluginsFailed.
bool g_pluginsFailed = false;

// The thread's NT_TIB StackLimit: the lowest committed stack address.
UINT_PTR StackLimit()
{
    UINT_PTR limit = 0;
    __asm__ volatile("movl %%fs:8, %0" : "=r"(limit));
    return limit;
}

// True while the page below the committed stack is still a guard page, so
// that an overflow is raised rather than ending the process. Touching the
// guard page moves the stack limit down, so while the limit stays where a
// guard page was last seen below it, that page is still there: the query,
// which costs more than a plug-in's IsSupported, is made only after the
// stack grew.
bool HasStackGuard(UINT_PTR* guardedLimit)
{
    const UINT_PTR limit = StackLimit();
    if (limit == *guardedLimit) {
        return true;
    }
    MEMORY_BASIC_INFORMATION below = {};
    if (VirtualQuery(reinterpret_cast<const void*>(limit - 1), &below, sizeof below) == 0 ||
        (below.Protect & PAGE_GUARD) == 0) {
        return false;
    }
    *guardedLimit = limit;
    return true;
}

// The call after `index` once that one is over: its follow-up when it is a
// question that answered non-zero, else the next question; `count` when the
// chain ends.
int NextCall(const GuardedCall* calls, int count, int index)
{
    if (calls[index].followUp != 0) {
        return count;
    }
    const bool yes = calls[index].outcome == kGuardedReturned && calls[index].result != 0;
    const int after = index + 1;
    const bool followed = after < count && calls[after].followUp != 0;
    if (yes) {
        return followed ? after : count;
    }
    return followed ? after + 1 : after;
}

bool ModuleFailedBefore(const Worker* worker, int index)
{
    const void* module = worker->calls[static_cast<size_t>(index)].module;
    if (worker->failures == 0 || module == nullptr) {
        return false;
    }
    for (int i = 0; i < index; ++i) {
        const GuardedCall& call = worker->calls[static_cast<size_t>(i)];
        if (call.module == module && call.outcome == kGuardedFailed) {
            return true;
        }
    }
    return false;
}

bool IsValid(const GuardedCall& call)
{
    return call.entry != nullptr && call.count >= 0 && call.count <= kGuardedArgumentsMax;
}

// Makes the worker's chain from `first` on, until it ends, the stack is
// spent or the host gives the worker up.
void RunChain(Worker* worker)
{
    const int count = static_cast<int>(worker->calls.size());
    LONG step = 0;
    int i = worker->first;
    while (i < count) {
        GuardedCall& call = worker->calls[static_cast<size_t>(i)];
        if (IsValid(call) && !ModuleFailedBefore(worker, i)) {
            worker->stepStart = GetTickCount();
            if (InterlockedCompareExchange(&worker->step, i + 1, step) != step) {
                return;
            }
            step = i + 1;
            DWORD faultCode = 0;
            int result = 0;
            NoteCallBegins(&worker->callSlot, call.modulePath);
            const int returned = GuardedCallFrame(call.entry, call.args, call.count, &result, &faultCode);
            NoteCallEnds(worker->callSlot);
            if (returned != 0) {
                call.outcome = kGuardedReturned;
                call.result = result;
            } else {
                call.outcome = kGuardedFailed;
                ++worker->failures;
            }
            if (faultCode == STATUS_STACK_OVERFLOW || !HasStackGuard(&worker->guardedLimit)) {
                worker->stackSpent = 1;
                i = NextCall(worker->calls.data(), count, i);
                break;
            }
        }
        i = NextCall(worker->calls.data(), count, i);
    }
    worker->next = i;
    InterlockedCompareExchange(&worker->step, kStepEnded, step);
}

// A worker set aside or given up is never handed a chain again and waits
// here for ever: ending, it would run the DllMain of every loaded module.
DWORD WINAPI WorkerMain(void* parameter)
{
    Worker* worker = static_cast<Worker*>(parameter);
    Raise(&worker->done);
    for (;;) {
        Await(&worker->request, kRequestSpins, INFINITE);
        RunChain(worker);
        Raise(&worker->done);
    }
}

// The thread that holds the loader lock, or 0: PEB.LoaderLock, at the same
// place in every 32-bit Windows since NT 4 and in Wine.
DWORD LoaderLockOwner()
{
    const BYTE* peb = nullptr;
    __asm__ volatile("movl %%fs:0x30, %0" : "=r"(peb));
    const RTL_CRITICAL_SECTION* lock = *reinterpret_cast<RTL_CRITICAL_SECTION* const*>(peb + 0xA0);
    return lock != nullptr ? static_cast<DWORD>(reinterpret_cast<UINT_PTR>(lock->OwningThread)) : 0;
}

// Gives up a worker that is still running: see the argument above. A call
// given up did not end the process, so the record of calls in progress
// forgets it, unless it holds the loader lock: then the process ends in it.
void LeaveRunning(Worker* worker)
{
    if (LoaderLockOwner() == worker->threadId) {
        TerminateProcess(GetCurrentProcess(), kExitCodeAfterLoaderHang);
    }
    NoteCallEnds(worker->callSlot);
    SetThreadPriority(worker->thread, THREAD_PRIORITY_IDLE);
    CloseHandle(worker->thread);
    g_pluginsFailed = true;
}

Worker* StartWorker()
{
    PrepareGuardedFrames();
    Worker* worker = new (std::nothrow) Worker();
    if (worker == nullptr) {
        return nullptr;
    }
    worker->callSlot = -1;
    if (MakeSignal(&worker->request) && MakeSignal(&worker->done)) {
        worker->thread = CreateThread(nullptr, 0, WorkerMain, worker, 0, &worker->threadId);
    }
    if (worker->thread == nullptr) {
        CloseSignal(&worker->request);
        CloseSignal(&worker->done);
        delete worker;
        return nullptr;
    }
    // A thread started while modules are loaded runs their DllMain first.
    if (!Await(&worker->done, kResultSpins, g_pluginCallBoundMs)) {
        LeaveRunning(worker);
        g_noWorkers = true;
        return nullptr;
    }
    return worker;
}

// The worker for the next chain: the current one, else the spare, else a new one.
Worker* CurrentWorker()
{
    if (g_worker == nullptr) {
        g_worker = g_spare;
        g_spare = nullptr;
    }
    if (g_worker == nullptr && !g_noWorkers) {
        g_worker = StartWorker();
    }
    return g_worker;
}

size_t CopyBytes(DWORD bytes)
{
    return (static_cast<size_t>(bytes) + kBufferAlignment - 1) & ~(kBufferAlignment - 1);
}

// Hands the calls [first, count) to the worker: its own copy of the chain,
// each buffer copied into its memory and the argument pointed there. False
// when memory runs out.
bool HandOver(Worker* worker, const GuardedCall* calls, int first, int count)
{
    size_t total = 0;
    for (int i = first; i < count; ++i) {
        for (int a = 0; IsValid(calls[i]) && a < calls[i].count; ++a) {
            total += calls[i].buffers[a].data != nullptr ? CopyBytes(calls[i].buffers[a].bytes) : 0;
        }
    }
    try {
        worker->calls.assign(calls, calls + count);
        if (worker->memory.size() < total) {
            worker->memory.resize(total);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t used = 0;
    for (int i = first; i < count; ++i) {
        GuardedCall& call = worker->calls[static_cast<size_t>(i)];
        for (int a = 0; IsValid(call) && a < call.count; ++a) {
            const GuardedBuffer& buffer = call.buffers[a];
            if (buffer.data == nullptr) {
                continue;
            }
            BYTE* copy = worker->memory.data() + used;
            std::memcpy(copy, buffer.data, buffer.bytes);
            call.args[a] = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(copy));
            used += CopyBytes(buffer.bytes);
        }
    }
    worker->first = first;
    worker->failures = 0;
    for (int i = 0; i < first; ++i) {
        worker->failures += calls[i].outcome == kGuardedFailed ? 1 : 0;
    }
    worker->stackSpent = 0;
    worker->stepStart = GetTickCount();
    worker->step = 0;
    return true;
}

// Takes the outcomes of the calls [first, end), which the worker is done
// with, and the out-parameters of those that returned.
void TakeResults(const Worker* worker, GuardedCall* calls, int first, int end)
{
    for (int i = first; i < end; ++i) {
        const GuardedCall& made = worker->calls[static_cast<size_t>(i)];
        calls[i].outcome = made.outcome;
        calls[i].result = made.result;
        if (made.outcome == kGuardedFailed) {
            g_pluginsFailed = true;
        }
        if (made.outcome != kGuardedReturned) {
            continue;
        }
        for (int a = 0; a < made.count; ++a) {
            const GuardedBuffer& buffer = calls[i].buffers[a];
            if (buffer.data != nullptr && buffer.copyBack != 0) {
                std::memcpy(buffer.data, reinterpret_cast<const void*>(static_cast<UINT_PTR>(made.args[a])),
                            buffer.bytes);
            }
        }
    }
}

// Waits for the chain handed to `worker`, each call the bound from when it
// began. False when one overran that, or the chain did not start in that
// time: the worker is then given up, and *hung is the index of the call it
// is in, or -1.
bool AwaitChain(Worker* worker, int* hung)
{
    DWORD wait = g_pluginCallBoundMs;
    for (;;) {
        if (Await(&worker->done, kResultSpins, wait)) {
            return true;
        }
        const LONG step = worker->step;
        const DWORD elapsed = GetTickCount() - worker->stepStart;
        wait = g_pluginCallBoundMs;
        if (step == kStepEnded) {
            continue;
        }
        if (elapsed < g_pluginCallBoundMs) {
            wait = g_pluginCallBoundMs - elapsed;
            continue;
        }
        // Fails when the worker has begun another call or ended meanwhile.
        if (InterlockedCompareExchange(&worker->step, kStepAbandoned, step) == step) {
            *hung = step - 1;
            return false;
        }
    }
}

}  // namespace

void SetGuardedBuffer(GuardedCall* call, int index, void* data, DWORD bytes, int copyBack)
{
    call->buffers[index] = GuardedBuffer{data, bytes, copyBack};
}

void SetGuardedText(GuardedCall* call, int index, const char* text)
{
    if (text == nullptr) {
        call->args[index] = 0;
        call->buffers[index] = GuardedBuffer{};
        return;
    }
    SetGuardedBuffer(call, index, const_cast<char*>(text), static_cast<DWORD>(std::strlen(text) + 1), 0);
}

int CallGuardedChain(GuardedCall* calls, int count)
{
    for (int i = 0; i < count; ++i) {
        calls[i].outcome = kGuardedNotCalled;
    }
    int first = 0;
    while (first < count) {
        Worker* worker = CurrentWorker();
        if (worker == nullptr || !HandOver(worker, calls, first, count)) {
            g_pluginsFailed = true;
            break;
        }
        Raise(&worker->request);
        int hung = -1;
        const bool ended = AwaitChain(worker, &hung);
        // A worker given up may still use the call it hangs in.
        TakeResults(worker, calls, first, ended ? count : (hung >= 0 ? hung : first));
        if (!ended) {
            g_worker = nullptr;
            LeaveRunning(worker);
            if (hung < 0) {
                break;
            }
            calls[hung].outcome = kGuardedFailed;
            first = NextCall(calls, count, hung);
            continue;
        }
        first = worker->next;
        if (worker->stackSpent != 0) {
            // Set aside, it waits for ever (see WorkerMain).
            g_worker = nullptr;
            CloseHandle(worker->thread);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (calls[i].followUp == 0 && calls[i].outcome == kGuardedReturned && calls[i].result != 0) {
            return i;
        }
    }
    return -1;
}

int CallGuarded(GuardedCall* call, int* result)
{
    CallGuardedChain(call, 1);
    if (call->outcome == kGuardedReturned) {
        *result = call->result;
    }
    return call->outcome;
}

void StartPluginWorkers()
{
    // A module that failed stays loaded: from then on a thread is started
    // only when a call needs one.
    if (!g_pluginsFailed && CurrentWorker() != nullptr && g_spare == nullptr && !g_noWorkers) {
        g_spare = StartWorker();
    }
}

void EndProcessIfPluginsFailed(UINT exitCode)
{
    if (g_pluginsFailed) {
        TerminateProcess(GetCurrentProcess(), exitCode);
    }
}
