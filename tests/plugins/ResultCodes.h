// Result codes of the Susie plug-in functions, as the test plug-ins use them.
#pragma once

constexpr int kNotImplemented = -1;
constexpr int kCancelled = 1;
constexpr int kUnknownFormat = 2;
constexpr int kBrokenData = 3;
constexpr int kOutOfMemory = 4;
constexpr int kReadError = 6;
