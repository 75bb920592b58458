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

// The ways a further read of a chip goes wrong, each seeded, so that a row says the same every
// time. Each changes the read at `count` places chosen at random; a place may be chosen twice.
// Their generator is a Mersenne twister: the successive numbers of minstd_rand, which choose a
// place and then its bit, are so alike that the bits chosen were nearly all 1s.

// Scattered single bits flipped: towards 1, as cells that lose their charge read, or each way at
// random.
inline Bytes bits_flipped(Bytes bytes, std::size_t count, unsigned seed, bool towards_one) {
    std::mt19937 generator(seed);
    for (std::size_t flipped = 0; flipped < count; ++flipped) {
        auto& byte = bytes[generator() % bytes.size()];
        const unsigned bit = 1U << (generator() % 8);
        byte = static_cast<unsigned char>(towards_one ? byte | bit : byte ^ bit);
    }
    return bytes;
}

// One data bit unreliable, as a pin whose contact comes and goes: at each place it reads 1 or 0
// at random, whatever the chip holds.
inline Bytes data_bit_unreliable(Bytes bytes, int bit, std::size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    for (std::size_t read = 0; read < count; ++read) {
        auto& byte = bytes[generator() % bytes.size()];
        byte = static_cast<unsigned char>((byte & ~(1U << bit)) | ((generator() & 1U) << bit));
    }
    return bytes;
}

// One address line unreliable: at each place the read holds the byte whose address differs in
// that line, from the chip's bytes as they are.
inline Bytes address_line_unreliable(const Bytes& chip, int line, std::size_t count,
                                     unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes = chip;
    for (std::size_t read = 0; read < count; ++read) {
        const std::size_t place = generator() % bytes.size();
        bytes[place] = chip[place ^ (std::size_t{1} << line)];
    }
    return bytes;
}

// Runs of `length` wrong bytes, as a chip that loses its contact for a moment gives.
inline Bytes wrong_runs(Bytes bytes, std::size_t count, std::size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    for (std::size_t run = 0; run < count; ++run) {
        const std::size_t start = generator() % (bytes.size() - length);
        for (std::size_t place = start; place < start + length; ++place) {
            bytes[place] =
                static_cast<unsigned char>(bytes[place] ^ (0x81U | (generator() & 0x7EU)));
        }
    }
    return bytes;
}

#endif
