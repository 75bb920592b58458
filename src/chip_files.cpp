// The chip files of an image and the lines that describe them (see chip_files.h).

#include "chip_files.h"

#include "grouped_count.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

const ChipFile chip_files[chip_file_count] = {
    {"MT32A-27C256.BIN", 0, 1},
    {"MT32B-27C256.BIN", 1, 1},
    {"MT32A-27C512.BIN", 0, 2},
    {"MT32B-27C512.BIN", 1, 2},
};

namespace {

constexpr unsigned bits_per_byte = 8;
constexpr std::uint32_t low_byte = 0xFFU;
constexpr std::size_t byte_values = 256;
constexpr std::size_t word_bytes = 4;

// The reflected CRC-32 of zip and PNG: its polynomial, and the value that it starts from and
// that its end is XORed with.
constexpr std::uint32_t crc_polynomial = 0xEDB88320U;
constexpr std::uint32_t crc_all_ones = 0xFFFFFFFFU;
// The CRC takes this many bytes a step (slicing by 8), with a table for each: table 0 advances
// it by one byte, table k by one byte followed by k zero bytes. A run takes the CRC of 196,608
// bytes, which a byte at a time costs some 1.4 M instructions, and this some 0.5 M.
constexpr std::size_t crc_step_bytes = 2 * word_bytes;
using CrcTables = std::array<std::array<std::uint32_t, byte_values>, crc_step_bytes>;

// Made at the first use, not by the compiler: the page carries the code, not 8 KiB of tables.
CrcTables make_crc_tables() {
    CrcTables tables{};
    for (std::uint32_t value = 0; value < byte_values; ++value) {
        std::uint32_t crc = value;
        for (unsigned bit = 0; bit < bits_per_byte; ++bit) {
            crc = (crc & 1U) != 0 ? (crc >> 1) ^ crc_polynomial : crc >> 1;
        }
        tables[0][value] = crc;
    }
    for (std::size_t table = 1; table < tables.size(); ++table) {
        for (std::size_t value = 0; value < byte_values; ++value) {
            const std::uint32_t previous = tables[table - 1][value];
            tables[table][value] = (previous >> bits_per_byte) ^ tables[0][previous & low_byte];
        }
    }
    return tables;
}
const CrcTables& crc_tables() {
    static const CrcTables tables = make_crc_tables();
    return tables;
}

// Four bytes as a little-endian number, whatever the machine's order.
inline std::uint32_t little_endian(const unsigned char* bytes) {
    std::uint32_t word = 0;
    for (std::size_t index = 0; index < word_bytes; ++index) {
        word |= static_cast<std::uint32_t>(bytes[index]) << (bits_per_byte * index);
    }
    return word;
}

}  // namespace

namespace {

// The lane's bytes of the image, into a buffer that the compiler may take as apart from it, so
// that it moves many bytes a step: a run moves 131,072 bytes out of the image.
template <unsigned lane>
void copy_lane(const unsigned char* __restrict image, unsigned char* __restrict bytes) {
    for (std::size_t offset = 0; offset < lane_bytes; ++offset) {
        bytes[offset] = image[(2 * offset) + lane];
    }
}

}  // namespace

void make_chip_file(const unsigned char* image, const ChipFile& file, unsigned char* bytes) {
    if (file.lane == 0) {
        copy_lane<0>(image, bytes);
    } else {
        copy_lane<1>(image, bytes);
    }
    for (std::size_t copy = 1; copy < file.copies; ++copy) {
        std::memcpy(bytes + (copy * lane_bytes), bytes, lane_bytes);
    }
}

namespace {

// The value in hex, in capitals, with as many digits as given.
std::string hex(std::uint32_t value, unsigned digits) {
    constexpr unsigned bits_per_digit = 4;
    constexpr std::uint32_t low_digit = 0xFU;
    std::string text(digits, '0');
    for (unsigned digit = 0; digit < digits; ++digit) {
        text[digits - 1 - digit] = "0123456789ABCDEF"[(value >> (bits_per_digit * digit)) & low_digit];
    }
    return text;
}

}  // namespace

std::string chip_file_line(const char* name, const unsigned char* bytes, std::size_t size) {
    const CrcTables& crc_of = crc_tables();
    std::uint32_t crc = crc_all_ones;
    std::size_t offset = 0;
    for (; offset + crc_step_bytes <= size; offset += crc_step_bytes) {
        const std::uint32_t first = crc ^ little_endian(bytes + offset);
        crc = 0;
        for (std::size_t index = 0; index < word_bytes; ++index) {
            crc ^=
                crc_of[crc_step_bytes - 1 - index][(first >> (bits_per_byte * index)) & low_byte] ^
                crc_of[word_bytes - 1 - index][bytes[offset + word_bytes + index]];
        }
    }
    for (; offset < size; ++offset) {
        crc = (crc >> bits_per_byte) ^ crc_of[0][(crc ^ bytes[offset]) & low_byte];
    }
    // A loop of its own, which the compiler turns into one that adds many bytes a step.
    std::uint32_t sum = 0;
    for (offset = 0; offset < size; ++offset) {
        sum += bytes[offset];
    }
    constexpr unsigned digits_of_16_bits = 4;
    constexpr unsigned digits_of_32_bits = 8;
    return std::string(name) + ": " + grouped_count(size) + " bytes, CRC-32 " +
           hex(crc ^ crc_all_ones, digits_of_32_bits) + ", sum-16 " + hex(sum, digits_of_16_bits) +
           ", sum-32 " + hex(sum, digits_of_32_bits) + '\n';
}

std::string image_size_message(std::size_t bytes_read) {
    if (bytes_read == split_image_bytes) {
        return "";
    }
    const std::string image = split_image_name;
    if (bytes_read > split_image_bytes) {
        return image + " holds more than " + grouped_count(split_image_bytes) + " bytes.\n";
    }
    return image + " holds " + grouped_count(bytes_read) + (bytes_read == 1 ? " byte" : " bytes") +
           ", not " + grouped_count(split_image_bytes) + ".\n";
}
