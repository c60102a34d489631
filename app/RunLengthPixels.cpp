/*
 * Decodes run-length pairs from front to back, moving a cursor that starts at the first stored
 * row. Runs and literals go through Put, while line ends and jumps only move the cursor. Input
 * that breaks off ends the decoding, and the rows filled so far stay.
 */
#include "app/RunLengthPixels.h"

#include "util/PictureBounds.h"

namespace {

struct Unpacked {
    BYTE* rows;
    SIZE_T stride;
    int width;
    int height;
    int bits;
    int x;
    int y;

    void Put(BYTE index)
    {
        if (x < width && y < height) {
            BYTE* row = rows + static_cast<SIZE_T>(y) * stride;
            if (bits == 8) {
                row[x] = index;
            } else {
                // The even pixel takes the high half of the byte. The OR keeps its neighbour's
                // half, so the rows must start out zeroed.
                row[x / 2] |= static_cast<BYTE>((index & 0x0F) << (x % 2 == 0 ? 4 : 0));
            }
        }
        ++x;
    }
};

}  // namespace

void UnpackRunLength(const BYTE* data, SIZE_T bytes, int width, int height, int bits, BYTE* rows)
{
    Unpacked out = {rows, static_cast<SIZE_T>(StoredRowBytes(width, bits)), width, height, bits, 0, 0};
    SIZE_T at = 0;
    while (at + 2 <= bytes && out.y < height) {
        const BYTE count = data[at];
        const BYTE value = data[at + 1];
        at += 2;
        if (count > 0) {
            // A run: one index, or at 4 bits two taking turns.
            for (int i = 0; i < count && out.x < width; ++i) {
                out.Put(bits == 8 ? value : (i % 2 == 0 ? value >> 4 : value & 0x0F));
            }
            continue;
        }
        if (value == 0) {
            out.x = 0;
            ++out.y;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (at + 2 > bytes) {
                return;
            }
            // A jump adds to the cursor, so it can leave the picture: Put then drops the pixels,
            // and the loop ends once y reaches height.
            out.x += data[at];
            out.y += data[at + 1];
            at += 2;
        } else {
            // So many indexes as they stand, padded to a whole 16-bit word.
            const SIZE_T literal = bits == 8 ? value : (static_cast<SIZE_T>(value) + 1) / 2;
            if (at + literal > bytes) {
                return;
            }
            for (int i = 0; i < value && out.x < width; ++i) {
                const BYTE byte = data[at + (bits == 8 ? i : i / 2)];
                out.Put(bits == 8 ? byte : (i % 2 == 0 ? byte >> 4 : byte & 0x0F));
            }
            // Skips all the literal's bytes even when the row's end cut it short: 5 indexes at 4
            // bits take 3 bytes, so 4 are passed.
            at += (literal + 1) & ~static_cast<SIZE_T>(1);
        }
    }
}
