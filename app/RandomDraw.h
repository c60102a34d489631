// The change run's pseudo-random generator: the linear congruential
// generator state * 214013 + 2531011 (mod 2^32), yielding bits 16-30.
#pragma once

void SeedRandom(unsigned int seed);

// The next draw, 0..32767.
int DrawRandom();

// An index in 0..count-1 (count >= 1). Up to 32768 entries it is one draw
// modulo `count`; above that two draws make a 30-bit number, so that every
// position can be reached.
int RandomIndex(int count);
