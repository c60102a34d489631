// The threads that scale pictures, started once and kept for the life of
// the process: a thread that starts or ends while plug-in modules are
// loaded runs their DllMain (thread attach, detach) outside any guard, so a
// program that loads plug-ins starts these before the first one loads, and
// none of them ever ends.
#pragma once

// The most threads there are: more gain little on a picture of a few
// thousand rows.
constexpr int kMostScalingThreads = 16;

// Starts one thread per processor, at most kMostScalingThreads, unless they
// run already or starting was stopped, and returns once each has begun:
// then no module loaded later is called for them. Returns how many run (0
// when none could be started).
int StartScalingThreads();

// From now on no scaling thread is started: the pool stays as it is, and
// when it is empty BeginScalingJob hands no job out.
void StopStartingScalingThreads();

// What each thread of a job runs: `thread` is its number, 0 to count - 1.
using ScalingJob = void (*)(void* context, int thread);

// Hands `job` to `count` threads of the pool (started here if need be), at
// most as many as run, and returns how many took it: 0 when there are none
// to take it. Call EndScalingJob before the next; one job at a time, from
// one thread.
int BeginScalingJob(ScalingJob job, void* context, int count);

// Waits until every thread that took the job has returned from it.
void EndScalingJob();
