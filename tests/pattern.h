// The suite's seeded generator of dump bytes, shared by its test programs.

#ifndef CONTROL_ROM_COMBINER_TESTS_PATTERN_H
#define CONTROL_ROM_COMBINER_TESTS_PATTERN_H

#include <cstddef>
#include <random>
#include <vector>

using Bytes = std::vector<unsigned char>;

// Bytes that differ from dump to dump and from offset to offset, so that a swapped, shifted or
// repeated lane shows; every data bit and every address line of them varies, as in code and data.
inline Bytes pattern(std::size_t size, unsigned seed) {
    std::minstd_rand generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(generator() >> 8);
    }
    return bytes;
}

#endif
