// Measurements that each need a process of their own, so that its peak
// working set is its own.
#pragma once

#include <string>

// Starts this program again with `arguments` after its quoted name and waits
// for it. True when it exited with 0.
bool RunSelf(const std::string& arguments);

// Runs this program `repeats` times with `arguments`; each run writes two
// numbers into `resultFile`. Writes the median of the first numbers and of
// the second into `medians`. False when a run failed or wrote no two numbers.
bool MedianOfChildren(const std::string& arguments, const std::string& resultFile, int repeats, double medians[2]);
