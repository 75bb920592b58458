// Fill: the runs of 16 or more equal bytes, as the padding between programs is. Two chips padded
// alike agree there whatever they hold elsewhere, so the dump check's `identical` and the matching
// of further reads both leave such places out. Shared by the two, which must judge alike.

#ifndef CONTROL_ROM_COMBINER_FILL_RUNS_H
#define CONTROL_ROM_COMBINER_FILL_RUNS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr std::size_t least_fill_run = 16;

// Or-s `mark` into marks[place] at each place of bytes[0..count) that lies in a run of
// least_fill_run or more equal bytes; count is a multiple of 8. Each such run holds a whole block
// of 8 bytes, aligned, all equal: only from those is a run followed, so that bytes of data alone
// are read 8 at a time.
inline void mark_fill_runs(const unsigned char* bytes, std::size_t count, unsigned char* marks,
                           unsigned char mark) {
    constexpr std::size_t block = 8;
    static_assert(least_fill_run >= 2 * block - 1, "every fill run holds an aligned block");
    constexpr std::uint64_t every_byte = 0x0101010101010101U;
    constexpr std::uint64_t low_byte = 0xFFU;
    std::size_t marked_to = 0;
    for (std::size_t at = 0; at < count; at += block) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, block);
        if (at < marked_to || word != (word & low_byte) * every_byte) {
            continue;
        }
        std::size_t start = at;
        while (start > 0 && bytes[start - 1] == bytes[at]) {
            --start;
        }
        std::size_t end = at + block;
        while (end < count && bytes[end] == bytes[at]) {
            ++end;
        }
        if (end - start >= least_fill_run) {
            for (std::size_t place = start; place < end; ++place) {
                marks[place] |= mark;
            }
        }
        marked_to = end;
    }
}

#endif
