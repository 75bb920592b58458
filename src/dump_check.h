// What the two chip dumps alone tell of their faults: a file of the wrong size or kind, a blank or
// constant read, a data bit or an address line that seems dead, one chip read twice, chips the
// wrong way round. Standard C++ only, with no system call and no I/O: the console tool and the
// web page hand it what they read, and print what it finds.

#ifndef CONTROL_ROM_COMBINER_DUMP_CHECK_H
#define CONTROL_ROM_COMBINER_DUMP_CHECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The dump that a finding is about: MT32A.BIN (even bytes), MT32B.BIN (odd bytes), or the two.
enum class DumpSide { even, odd, both };

struct DumpContents {
    const unsigned char* bytes;  // the file's first min(size, 65,536) bytes
    std::size_t bytes_read;      // how many bytes `bytes` holds
    std::uint64_t size;          // the file's whole size
    // Whether the file holds `size` bytes or more: a stream (a device, a FIFO) read only so far.
    bool size_at_least;
};

// What a finding names. Each code has one row in the table of dump_check.cpp, which gives its
// stable name (for scripts and the page), its kind and, by a switch, its sentence.
enum class Code {
    empty,
    text,
    short_dump,
    long_dump,
    double_same,
    double_upper,
    double_differ,
    double_lower,
    constant,
    nearly_blank,
    identical,
    stuck_bit,
    bits_tied,
    address_mirror,
    swapped,
    not_interleaved,
    shifted,
};

// A fault says that the image is, or may be, wrong; a note tells something worth knowing of an
// image that is right.
enum class Kind { fault, note };

struct Finding {
    Code code;
    DumpSide dump;
    // The numbers its sentence names, by code:
    //   text: the kind of text (text_other, text_intel_hex, text_s_record)
    //   short: the size, and how many places of its half of the image are 0xFF
    //   long: the size, and 1 where the file holds that many bytes or more
    //   constant: the value, and how many bytes were used
    //   nearly-blank: the value, how many of the bytes used hold it, and how many were used
    //   identical: the places where the dumps agree, the places compared, and 1 where the two
    //   are the same bytes
    //   stuck-bit: the data bit, and its value
    //   bits-tied: the tied data bits, as a mask (bit k for Dk)
    //   address-mirror: the address line
    //   swapped: the better order (swapped_dumps_exchanged, swapped_byte_pairs,
    //   swapped_exchanged_and_pairs, swapped_even_pairs, swapped_odd_pairs), its score, the
    //   chosen order's score, and 1 where both dumps hold 32,768 bytes
    //   not-interleaved: the two dumps' scores together, read alone, and the image's score
    //   shifted: the dump's size, its score moved by a byte, and the image's score
    std::vector<std::uint64_t> numbers;
};

constexpr std::uint64_t text_other = 0;
constexpr std::uint64_t text_intel_hex = 1;
constexpr std::uint64_t text_s_record = 2;
constexpr std::uint64_t swapped_dumps_exchanged = 0;
constexpr std::uint64_t swapped_byte_pairs = 1;
constexpr std::uint64_t swapped_exchanged_and_pairs = 2;
constexpr std::uint64_t swapped_even_pairs = 3;
constexpr std::uint64_t swapped_odd_pairs = 4;

// The findings about the even dump first, then those about the odd one, then those about both.
std::vector<Finding> check_dumps(const DumpContents& even, const DumpContents& odd);

// The code's stable name, such as "stuck-bit", and its kind.
const char* code_name(Code code);
Kind code_kind(Code code);

// "MT32A.BIN", "MT32B.BIN" or "MT32A.BIN and MT32B.BIN".
const char* dump_label(DumpSide dump);

// The one line that the console tool prints for the finding, without a line end:
// "MT32A.BIN: short: ..." or "MT32A.BIN and MT32B.BIN: identical: ...".
std::string finding_line(const Finding& finding);

// Just its sentence: what follows "CODE: " in finding_line.
std::string finding_sentence(const Finding& finding);

#endif
