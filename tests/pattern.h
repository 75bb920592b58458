// The suite's generators of dump bytes, shared by its test programs.

#ifndef CONTROL_ROM_COMBINER_TESTS_PATTERN_H
#define CONTROL_ROM_COMBINER_TESTS_PATTERN_H

#include <cstddef>
#include <random>
#include <string>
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

// A text file of the size: the line, again and again, as a reader's HEX or S-record file is.
inline Bytes text_lines(const std::string& line, std::size_t size) {
    Bytes bytes;
    while (bytes.size() < size) {
        bytes.insert(bytes.end(), line.begin(), line.end());
    }
    bytes.resize(size);
    return bytes;
}

#endif
