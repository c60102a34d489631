// Counting every file open of the process while a piece of work runs.
#pragma once

// Starts counting. Every CreateFileA/W in the process, whether the program,
// a plug-in or the C run-time calls it, ends in kernelbase's (on older
// systems kernel32's) call of NtCreateFile; that module's import slot for it
// is pointed at a counter. Returns 1 when counting, 0 when the slot was not
// found.
int StartCountingOpens();

// Restores the import slot and returns the number of opens since the start.
long StopCountingOpens();
