/*
 * Every draw advances one shared state, so equal seeds repeat the same picks.
 */
#include "app/RandomDraw.h"

namespace {

unsigned int g_randomState = 0;

constexpr int kDrawRange = 32768;

}  // namespace

void SeedRandom(unsigned int seed)
{
    g_randomState = seed;
}

int DrawRandom()
{
    g_randomState = g_randomState * 214013u + 2531011u;
    return static_cast<int>((g_randomState >> 16) & 0x7FFFu);
}

int RandomIndex(int count)
{
    if (count <= kDrawRange) {
        return DrawRandom() % count;
    }
    // Its own statement fixes which draw is the high part; operand order is unspecified.
    const int high = DrawRandom();
    // Peaks at 32767 * 32768 + 32767 = 2^30 - 1, so int cannot overflow.
    return (high * kDrawRange + DrawRandom()) % count;
}
