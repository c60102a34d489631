// Counting every file open of the process while a piece of work runs.
#pragma once

#include <string>
#include <vector>

// Starts counting. Every CreateFileA/W in the process, whether the program,
// a plug-in or the C run-time calls it, ends in kernelbase's (on older
// systems kernel32's) call of NtCreateFile; that module's import slot for it
// is pointed at a counter. With `keepNames` the name of every file opened
// is kept too (see OpenedNames). Returns 1 when counting, 0 when the slot
// was not found.
int StartCountingOpens(bool keepNames = false);

// Restores the import slot and returns the number of opens since the start.
long StopCountingOpens();

// The names of the files opened between the last start with `keepNames`
// and its stop, in the order opened, as the system spells them (for
// example "\??\C:\pictures\a.bmp").
std::vector<std::wstring> OpenedNames();
