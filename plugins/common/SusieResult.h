// The results of the Susie input-plug-in functions, as Susie hosts read them.
#pragma once

constexpr int kSuccess = 0;
constexpr int kNotImplemented = -1;
constexpr int kCancelled = 1;
constexpr int kUnknownFormat = 2;
constexpr int kBrokenData = 3;
constexpr int kOutOfMemory = 4;
constexpr int kMemoryError = 5;
constexpr int kReadError = 6;
