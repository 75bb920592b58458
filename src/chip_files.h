// The chip files that control-rom-split makes from an image, and what is said about them: the
// line of each file's size and sums, and the message of an image of the wrong size. The console
// tool prints these, and the page shows the same, through web_split.cpp.

#ifndef CONTROL_ROM_COMBINER_CHIP_FILES_H
#define CONTROL_ROM_COMBINER_CHIP_FILES_H

#include <cstddef>
#include <string>

constexpr const char* split_image_name = "MT32_CONTROL.ROM";
constexpr std::size_t split_image_bytes = 0x10000;
// One byte more than an image is read, so that a longer file, a FIFO or a device is told by what
// it gives, without reading it to its end.
constexpr std::size_t split_image_read_limit = split_image_bytes + 1;

// A chip file: the image's even (lane 0) or odd (lane 1) bytes, once for a 27C256, twice for a
// 27C512, so that the larger chip reads the same whatever its A15 pin is tied to.
struct ChipFile {
    const char* name;
    unsigned lane;
    std::size_t copies;
};
constexpr std::size_t chip_file_count = 4;
constexpr std::size_t lane_bytes = split_image_bytes / 2;
constexpr std::size_t largest_chip_file = 2 * lane_bytes;
extern const ChipFile chip_files[chip_file_count];

inline std::size_t chip_file_size(const ChipFile& file) { return file.copies * lane_bytes; }

// Fills `bytes`, of chip_file_size(file), with the file's bytes of the image, of split_image_bytes.
void make_chip_file(const unsigned char* image, const ChipFile& file, unsigned char* bytes);

// "MT32A-27C256.BIN: 32,768 bytes, CRC-32 1C291CA3, sum-16 8000, sum-32 007F8000": the sums of
// the bytes as a programmer's window shows a buffer's checksum, in hex.
std::string chip_file_line(const char* name, const unsigned char* bytes, std::size_t size);

// What follows the four lines of a run that made the files.
constexpr const char* chip_files_done = "Done.\n";

// Where the image read gave another size than split_image_bytes (at most split_image_read_limit),
// the message that says so, with its line end; "" where the size is right.
std::string image_size_message(std::size_t bytes_read);

#endif
