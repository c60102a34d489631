#include "susie/PluginGuard.h"

#include <new>
#include <vector>

#if !defined(__i386__)
#error "The plug-in guard uses the frame-based exception handling of 32-bit x86."
#endif

// Why this is sound.
//
// Every plug-in call runs on one worker thread, inside a GuardedCallFrame of
// its own, also when the host hands the worker a chain of calls at once. On
// 32-bit x86 a thread keeps a chain of exception records on its stack, headed
// by fs:[0]; GuardedCallFrame pushes one of its own before the call, so an
// exception that the plug-in's own records do not handle reaches GuardHandler,
// whatever its code, flags or severity: a plug-in that raises and catches its
// own (C++, Delphi, SEH) exceptions never reaches us. GuardHandler never asks
// to continue: it unwinds the plug-in's frames with RtlUnwind, as a compiler's
// __except does, so that their clean-up (and the loader's, when DllMain
// faulted) runs and the chain ends at our record again, and then jumps to the
// resume point with esp at the record and our ebp; the dispatcher's frames
// below are abandoned with the rest of the plug-in's stack. A fault during that
// unwind, and a stack overflow (which leaves too little stack for RtlUnwind),
// skip the unwind and jump at once. The resume code sets fs:[0] to the record
// below ours, which drops whatever the plug-in left linked, and returns through
// our own epilogue, so registers the plug-in clobbered come from our frame.
//
// Both ways out reset the x87 unit and put back the control word, MXCSR and
// the direction flag saved before the call: a plug-in that changes them (as
// Delphi's run time does, in DllMain too) or faults half-way affects no later
// call. The host's own thread never runs plug-in code, so its modes are never
// touched at all.
//
// A stack overflow uses up the guard page below the worker's stack, and the
// system does not put it back: a second overflow would end the process. A
// worker that finds no guard page below its stack after a call (whoever
// caught the overflow: we, the plug-in or the loader) therefore ends, and the
// next call gets a fresh thread with a fresh stack.
//
// The host waits kPluginCallBoundMs for each call: the worker notes when it
// begins each call of a chain and which, so the bound starts again with every
// call, and a hang is charged to the call the worker is in. A call that has
// not returned by then is left running on its worker, which is given up: the
// thread, its events and its copy of the chain stay allocated, since it may
// still use them, and it runs at idle priority. The worker claims each call
// and the host gives it up through one interlocked word, so a worker given
// up never begins another call, however late its hung call returns. That is
// sound for the host because nothing of the host waits for that thread again
// and the faulted plug-in is never called again. What the abandoned thread
// may hold is the risk. When it holds the loader lock (it hangs in DllMain,
// or in a LoadLibrary of its own), nothing that loads a module, starts a
// thread or ends the process would ever return, and the system loads modules
// behind many calls (user32 loads its display driver on first use); so the
// process ends at once, through TerminateProcess. It may also hold the heap lock, if it hangs
// inside the heap, which nothing can tell from outside; a spinning plug-in
// does not. A replacement worker is waited for with the same bound, and when
// none starts no further plug-in call is attempted. ExitProcess takes the
// loader lock too, so a process that left a call running ends through
// TerminateProcess (EndProcessIfCallsLeftRunning).
//
// The handler is cdecl and has no SafeSEH table to match, as the images of
// this program carry none.

namespace {

// Our exception record: the two fields the system knows, then our own.
struct GuardRecord {
    GuardRecord* next;
    void* handler;
    DWORD resumeEip;
    DWORD savedEbp;
    DWORD* faultCode;
    DWORD unwinding;
};

// A signal from one thread to one other. Under Wine an event takes about
// 2 ms from SetEvent to the waiter running, which would make the change run's
// thousands of calls many times slower; so the waiter first spins a little on
// `state` and sleeps on `event` only when nothing came: 0 nothing raised, 1
// raised, -1 the waiter sleeps on the event.
struct Signal {
    volatile LONG state;
    HANDLE event;  // auto-reset
};

// Worker::step besides the index + 1 of the call in progress (0: none yet).
constexpr LONG kStepAbandoned = -1;  // the host gave the worker up
constexpr LONG kStepEnded = -2;      // the worker ended the chain

// One worker thread and the chain it is handed.
struct Worker {
    HANDLE thread;
    DWORD threadId;
    Signal request;  // a chain is ready
    Signal done;     // the worker started, or the chain ended
    // The worker's own copy of the chain: one given up may still write into it.
    std::vector<GuardedCall> calls;
    int first;     // the call the chain starts or goes on at
    int next;      // where it goes on after the worker stopped (calls.size(): it ended)
    int failures;  // calls of the chain that failed so far
    volatile LONG step;
    volatile DWORD stepStart;  // GetTickCount when the call in progress began
    int stackSpent;            // the worker ends after this chain
    UINT_PTR guardedLimit;     // the stack limit a guard page was last seen below
};

// How many times a waiter looks at a signal before it sleeps, on more than
// one processor: both a few milliseconds, the host for a result (longer than
// the plug-ins take to answer about one file and measure it, which reads the
// file again), the worker for the next chain (longer than the change run
// takes between two pictures; it then costs a processor while the run lasts).
constexpr int kResultSpins = 100000;
constexpr int kRequestSpins = 100000;

// Whether waiters spin at all: not on a single processor, where the other
// thread cannot run meanwhile.
bool g_spin = false;

// The program's only exit code.
constexpr UINT kExitCodeAfterLoaderHang = 0;

Worker* g_worker = nullptr;
bool g_noWorkers = false;
bool g_leftRunning = false;

}  // namespace

extern "C" {

int g_guardHasSse = 0;

int __cdecl GuardedCallFrame(const void* entry, const DWORD* args, int count, int* result, DWORD* faultCode);
void __cdecl UnwindToGuard(GuardRecord* record, EXCEPTION_RECORD* exception);
[[noreturn]] void __cdecl ResumeAtGuard(GuardRecord* record);

EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT*, void*)
{
    if ((exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0) {
        return ExceptionContinueSearch;
    }
    GuardRecord* record = static_cast<GuardRecord*>(frame);
    *record->faultCode = exception->ExceptionCode;
    if (record->unwinding == 0 && exception->ExceptionCode != STATUS_STACK_OVERFLOW) {
        record->unwinding = 1;
        UnwindToGuard(record, exception);
    }
    ResumeAtGuard(record);
}

}  // extern "C"

// int GuardedCallFrame(entry, args, count, result, faultCode): 1 when the
// call returned, 0 when GuardHandler resumed us after an exception. Frame:
// ebp-4..-12 ebx, esi, edi; -16 the x87 control word; -20 MXCSR; -44 the
// record. UnwindToGuard, whose frame starts the same, shares its last steps.
__asm__(
    ".text\n"
    ".globl _GuardedCallFrame\n"
    ".def _GuardedCallFrame; .scl 2; .type 32; .endef\n"
    "_GuardedCallFrame:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    subl $8, %esp\n"
    "    fnstcw -16(%ebp)\n"
    "    cmpl $0, _g_guardHasSse\n"
    "    je 5f\n"
    "    stmxcsr -20(%ebp)\n"
    // The record, from its last field down.
    "5:  pushl $0\n"
    "    pushl 24(%ebp)\n"
    "    pushl %ebp\n"
    "    pushl $1f\n"
    "    pushl $_GuardHandler\n"
    "    pushl %fs:0\n"
    "    movl %esp, %fs:0\n"
    // The arguments, last first.
    "    movl 16(%ebp), %ecx\n"
    "    movl 12(%ebp), %edx\n"
    "2:  testl %ecx, %ecx\n"
    "    jle 3f\n"
    "    pushl -4(%edx,%ecx,4)\n"
    "    decl %ecx\n"
    "    jmp 2b\n"
    "3:  call *8(%ebp)\n"
    "    movl 20(%ebp), %ecx\n"
    "    movl %eax, (%ecx)\n"
    "    movl $1, %eax\n"
    "    jmp 4f\n"
    // Resumed here after an exception, with esp at the record and our ebp.
    "1:  xorl %eax, %eax\n"
    "4:  leal -44(%ebp), %esp\n"
    "    popl %ecx\n"
    "    movl %ecx, %fs:0\n"
    "    fninit\n"
    "    fldcw -16(%ebp)\n"
    "    cmpl $0, _g_guardHasSse\n"
    "    je 6f\n"
    "    ldmxcsr -20(%ebp)\n"
    "6:  cld\n"
    ".Lrestore_and_return:\n"
    "    leal -12(%ebp), %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n"
    // RtlUnwind(record, 0, exception, 0), keeping the callee-saved registers
    // that some versions of it do not.
    ".globl _UnwindToGuard\n"
    ".def _UnwindToGuard; .scl 2; .type 32; .endef\n"
    "_UnwindToGuard:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %ebx\n"
    "    pushl %esi\n"
    "    pushl %edi\n"
    "    pushl $0\n"
    "    pushl 12(%ebp)\n"
    "    pushl $0\n"
    "    pushl 8(%ebp)\n"
    "    call _RtlUnwind@16\n"
    "    jmp .Lrestore_and_return\n"
    ".globl _ResumeAtGuard\n"
    ".def _ResumeAtGuard; .scl 2; .type 32; .endef\n"
    "_ResumeAtGuard:\n"
    "    movl 4(%esp), %eax\n"
    "    movl 12(%eax), %ebp\n"
    "    movl 8(%eax), %ecx\n"
    "    movl %eax, %esp\n"
    "    jmp *%ecx\n");

namespace {

void Raise(Signal* signal)
{
    if (InterlockedExchange(&signal->state, 1) == -1) {
        SetEvent(signal->event);
    }
}

// Waits at most `ms` for the signal, looking at it `spins` times first, and
// takes it; false when it did not come.
bool Await(Signal* signal, int spins, DWORD ms)
{
    for (int spin = g_spin ? 0 : spins; spin < spins; ++spin) {
        if (signal->state == 1) {
            signal->state = 0;
            return true;
        }
        YieldProcessor();
    }
    if (InterlockedCompareExchange(&signal->state, -1, 0) == 0 &&
        WaitForSingleObject(signal->event, ms) != WAIT_OBJECT_0) {
        if (InterlockedCompareExchange(&signal->state, 0, -1) == -1) {
            return false;
        }
        // Raised just as the wait ran out: its SetEvent is on the way.
        WaitForSingleObject(signal->event, INFINITE);
    }
    signal->state = 0;
    return true;
}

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

// Makes the worker's chain from `first` on, until it ends, the stack is
// spent or the host gives the worker up.
void RunChain(Worker* worker)
{
    const int count = static_cast<int>(worker->calls.size());
    LONG step = 0;
    int i = worker->first;
    while (i < count) {
        GuardedCall& call = worker->calls[static_cast<size_t>(i)];
        const bool valid = call.entry != nullptr && call.count >= 0 && call.count <= kGuardedArgumentsMax;
        if (valid && !ModuleFailedBefore(worker, i)) {
            worker->stepStart = GetTickCount();
            if (InterlockedCompareExchange(&worker->step, i + 1, step) != step) {
                return;
            }
            step = i + 1;
            DWORD faultCode = 0;
            int result = 0;
            if (GuardedCallFrame(call.entry, call.args, call.count, &result, &faultCode) != 0) {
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

DWORD WINAPI WorkerMain(void* parameter)
{
    Worker* worker = static_cast<Worker*>(parameter);
    Raise(&worker->done);
    for (;;) {
        Await(&worker->request, kRequestSpins, INFINITE);
        RunChain(worker);
        const bool spent = worker->stackSpent != 0;
        Raise(&worker->done);
        if (spent) {
            return 0;
        }
    }
}

void CloseWorkerEvents(Worker* worker)
{
    CloseHandle(worker->request.event);
    CloseHandle(worker->done.event);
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

// Gives up a worker that is still running: see the argument above.
void LeaveRunning(Worker* worker)
{
    if (LoaderLockOwner() == worker->threadId) {
        TerminateProcess(GetCurrentProcess(), kExitCodeAfterLoaderHang);
    }
    SetThreadPriority(worker->thread, THREAD_PRIORITY_IDLE);
    CloseHandle(worker->thread);
    g_leftRunning = true;
}

Worker* StartWorker()
{
    g_guardHasSse = IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
    SYSTEM_INFO system = {};
    GetSystemInfo(&system);
    g_spin = system.dwNumberOfProcessors > 1;
    Worker* worker = new (std::nothrow) Worker();
    if (worker == nullptr) {
        return nullptr;
    }
    worker->request.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    worker->done.event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (worker->request.event != nullptr && worker->done.event != nullptr) {
        worker->thread = CreateThread(nullptr, 0, WorkerMain, worker, 0, &worker->threadId);
    }
    if (worker->thread == nullptr) {
        if (worker->request.event != nullptr) {
            CloseHandle(worker->request.event);
        }
        if (worker->done.event != nullptr) {
            CloseHandle(worker->done.event);
        }
        delete worker;
        return nullptr;
    }
    if (!Await(&worker->done, kResultSpins, kPluginCallBoundMs)) {
        LeaveRunning(worker);
        g_noWorkers = true;
        return nullptr;
    }
    return worker;
}

// Waits for a worker that ends itself after its last call.
void Retire(Worker* worker)
{
    if (WaitForSingleObject(worker->thread, kPluginCallBoundMs) != WAIT_OBJECT_0) {
        LeaveRunning(worker);
        return;
    }
    CloseHandle(worker->thread);
    CloseWorkerEvents(worker);
    delete worker;
}

// Waits for the chain handed to `worker`, each call of it kPluginCallBoundMs
// from when it began. False when one overran that, or the chain did not
// start in that time: the worker is then given up, and *hung is the index of
// the call it is in, or -1.
bool AwaitChain(Worker* worker, int* hung)
{
    DWORD wait = kPluginCallBoundMs;
    for (;;) {
        if (Await(&worker->done, kResultSpins, wait)) {
            return true;
        }
        const LONG step = worker->step;
        const DWORD elapsed = GetTickCount() - worker->stepStart;
        wait = kPluginCallBoundMs;
        if (step == kStepEnded) {
            continue;
        }
        if (elapsed < kPluginCallBoundMs) {
            wait = kPluginCallBoundMs - elapsed;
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

int CallGuardedChain(GuardedCall* calls, int count)
{
    for (int i = 0; i < count; ++i) {
        calls[i].outcome = kGuardedNotCalled;
    }
    int first = 0;
    while (first < count) {
        if (g_worker == nullptr && !g_noWorkers) {
            g_worker = StartWorker();
        }
        Worker* worker = g_worker;
        if (worker == nullptr) {
            break;
        }
        try {
            worker->calls.assign(calls, calls + count);
        } catch (const std::bad_alloc&) {
            break;
        }
        worker->first = first;
        worker->failures = 0;
        for (int i = 0; i < first; ++i) {
            worker->failures += calls[i].outcome == kGuardedFailed ? 1 : 0;
        }
        worker->stackSpent = 0;
        worker->stepStart = GetTickCount();
        worker->step = 0;
        Raise(&worker->request);
        int hung = -1;
        const bool ended = AwaitChain(worker, &hung);
        // A worker given up may still write the call it hangs in.
        const int made = ended ? count : (hung >= 0 ? hung : first);
        for (int i = first; i < made; ++i) {
            calls[i].outcome = worker->calls[static_cast<size_t>(i)].outcome;
            calls[i].result = worker->calls[static_cast<size_t>(i)].result;
        }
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
            g_worker = nullptr;
            Retire(worker);
        }
    }
    for (int i = 0; i < count; ++i) {
        if (calls[i].followUp == 0 && calls[i].outcome == kGuardedReturned && calls[i].result != 0) {
            return i;
        }
    }
    return -1;
}

int CallGuarded(const void* entry, const DWORD* args, int count, int* result)
{
    if (entry == nullptr || count < 0 || count > kGuardedArgumentsMax || (count > 0 && args == nullptr)) {
        return 0;
    }
    GuardedCall call = {};
    call.entry = entry;
    for (int i = 0; i < count; ++i) {
        call.args[i] = args[i];
    }
    call.count = count;
    CallGuardedChain(&call, 1);
    if (call.outcome != kGuardedReturned) {
        return 0;
    }
    *result = call.result;
    return 1;
}

void EndProcessIfCallsLeftRunning(UINT exitCode)
{
    if (g_leftRunning) {
        TerminateProcess(GetCurrentProcess(), exitCode);
    }
}
