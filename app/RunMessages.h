// Whether a run may show a message box: a run that the companion started
// (every change it makes through the day) has no one waiting for it, and a
// box would stand on the desktop until someone answers it.
#pragma once

// True unless the running companion of this session started this process.
bool RunMayShowMessages();

// Shows `text` (the program's code page) with the caption ERROR, without
// owner, when the run may show messages; else nothing.
void ShowRunError(const char* text);

// never.txt is there but cannot be read now: a run that went on would draw
// the pictures set aside, so it changes nothing.
extern const char kSetAsideUnreadable[];
