// Timing for the benchmark's figures.
#pragma once

#include <vector>

// Milliseconds on the performance counter, from an arbitrary start.
double Now();

// The median of `values`: the mean of the two middle ones for an even
// count, 0 for none.
double Median(std::vector<double> values);
