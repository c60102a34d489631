#include "susie/GuardedFrame.h"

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

}  // namespace

extern "C" {

int g_guardHasSse = 0;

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


void PrepareGuardedFrames()
{
    g_guardHasSse = IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
}
