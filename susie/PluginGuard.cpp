#include "susie/PluginGuard.h"

#if !defined(__i386__)
#error "The plug-in guard uses the frame-based exception handling of 32-bit x86."
#endif

// Why this is sound. On 32-bit x86 every thread keeps a chain of exception
// records on its stack, headed by fs:[0]. GuardedCallFrame pushes a record
// of its own before it calls the plug-in, so that a fault anywhere inside
// the call, below our stack frame, reaches GuardHandler unless the
// plug-in's own records handle it first. The record also holds the address
// to resume at and the caller's ebp; the resume esp is the record's own
// address. The handler rewrites the faulting CONTEXT to those three values
// and lets the system continue there: everything the plug-in had on the
// stack lies below the record and is simply abandoned. It does not touch
// fs:[0] itself, because the dispatcher unlinks its own record after the
// handler returns; the resume code instead sets fs:[0] to the record that
// was below ours, which drops the plug-in's stale records together with
// ours. The resume code then restores esp from ebp, so that a callee that
// returns normally but pops the wrong number of bytes cannot upset us
// either, resets the x87 state a fault may have left half used, and returns
// through the usual epilogue with the callee-saved registers the plug-in
// may have clobbered restored from our frame. The plug-in's own frames are
// not unwound, so none of its clean-up runs; that is why a plug-in that
// faulted is never called again nor unloaded. A stack overflow is caught
// like any fault, but the guard page it used up is not put back. The
// handler is cdecl and has no SafeSEH table to match, as the images of this
// program carry none.

namespace {

// Our exception record: the two fields the system knows, then our own.
struct GuardRecord {
    GuardRecord* next;
    void* handler;
    DWORD resumeEip;
    DWORD savedEbp;
};

constexpr DWORD kErrorSeverity = 0xC0000000u;

}  // namespace

extern "C" EXCEPTION_DISPOSITION __cdecl GuardHandler(EXCEPTION_RECORD* exception, void* frame, CONTEXT* context,
                                                      void*)
{
    // Unwinds pass through; warnings and notes (a breakpoint, a debug
    // print) are not faults.
    if ((exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        (exception->ExceptionCode & kErrorSeverity) != kErrorSeverity) {
        return ExceptionContinueSearch;
    }
    const GuardRecord* record = static_cast<const GuardRecord*>(frame);
    context->Esp = reinterpret_cast<DWORD>(record);
    context->Ebp = record->savedEbp;
    context->Eip = record->resumeEip;
    context->EFlags &= ~0x400u;  // the direction flag, which the ABI wants clear
    return ExceptionContinueExecution;
}

// int __cdecl GuardedCallFrame(entry, args, count, result): 1 when the call
// returned, 0 when GuardHandler resumed us after a fault.
extern "C" int __cdecl GuardedCallFrame(const void* entry, const DWORD* args, int count, int* result);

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
    // The record, from its last field down: ebp, resume address, handler, next.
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
    // Resumed here after a fault, with esp at the record and our ebp.
    "1:  fninit\n"
    "    xorl %eax, %eax\n"
    "4:  leal -28(%ebp), %esp\n"
    "    popl %ecx\n"
    "    movl %ecx, %fs:0\n"
    "    addl $12, %esp\n"
    "    popl %edi\n"
    "    popl %esi\n"
    "    popl %ebx\n"
    "    popl %ebp\n"
    "    ret\n");

int CallGuarded(const void* entry, const DWORD* args, int count, int* result)
{
    return GuardedCallFrame(entry, args, count, result);
}
