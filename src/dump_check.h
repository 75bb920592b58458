// What the two chip dumps alone tell of their faults: a file of the wrong size or kind, a blank or
// constant read, a data bit or an address line that seems dead, one chip read twice, chips the
// wrong way round; and, given further reads of the chips, whether each chip's reads agree, and
// what the places where they differ point to. Standard C++ only, with no system call and no I/O:
// the console tool and the web page hand it what they read, and print what it finds.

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
    // The codes of further reads (read_check.cpp).
    read_unmatched,
    read_both,
    read_size,
    reads_agree,
    reads_differ,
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
    //   read-unmatched: for MT32A.BIN then MT32B.BIN, the places where the read agrees with it
    //   and the places compared (fewer than 256 say too little to match)
    //   read-both: nothing
    //   read-size: the read's size, its dump's size, and 1 where the read holds that many bytes
    //   or more
    //   reads-agree: the further reads compared with the dump
    //   reads-differ: the further reads compared, the differing places, the differing bytes (as
    //   many, or more where several reads differ at a place), the pattern (reads_pattern_*) and
    //   its three numbers (below), then the first differing places, up to three
    std::vector<std::uint64_t> numbers;
    // The reads' names that its sentence names, by code:
    //   read-unmatched: the read, then the other unmatched reads that agree with it
    //   read-both, read-size: the read
    //   reads-differ: with three reads or more, those that differ from the byte-wise majority
    //   ("" for the dump itself)
    std::vector<std::string> names{};
};

constexpr std::uint64_t text_other = 0;
constexpr std::uint64_t text_intel_hex = 1;
constexpr std::uint64_t text_s_record = 2;
constexpr std::uint64_t swapped_dumps_exchanged = 0;
constexpr std::uint64_t swapped_byte_pairs = 1;
constexpr std::uint64_t swapped_exchanged_and_pairs = 2;
constexpr std::uint64_t swapped_even_pairs = 3;
constexpr std::uint64_t swapped_odd_pairs = 4;

// What a reads-differ finding names as the pattern of the differing places, in the order tested.
// Its three numbers follow it.
constexpr std::uint64_t reads_pattern_none = 0;  // fewer than 8 places differ
// The line, the differing bytes that hold its mirror's byte, and those where that is data.
constexpr std::uint64_t reads_pattern_address_line = 1;
constexpr std::uint64_t reads_pattern_data_bit = 2;  // the bit, and the bytes differing in it alone
constexpr std::uint64_t reads_pattern_runs = 3;      // the places beside another differing one
constexpr std::uint64_t reads_pattern_single_bits = 4;  // the single bits towards 1, towards 0
constexpr std::uint64_t reads_pattern_whole_bytes = 5;

// The findings about the even dump first, then those about the odd one, then those about both.
std::vector<Finding> check_dumps(const DumpContents& even, const DumpContents& odd);

// A further read of one of the two chips, compared with the dumps.
struct ReadContents {
    std::string name;  // as given, for the findings' sentences (UTF-8)
    DumpContents contents;
};
// The dump that a read matches: MT32A.BIN, MT32B.BIN, both (the dumps are then alike) or none.
enum class ReadMatch { even, odd, both, none };
// The places of a dump: a 27C256's 32 KiB.
constexpr std::size_t dump_places = 0x8000;
struct CheckOutcome {
    std::vector<Finding> findings;   // check_dumps's findings, then the reads' findings
    std::vector<ReadMatch> matches;  // one per read, in the order given
    // Per dump (0: MT32A.BIN, 1: MT32B.BIN), one flag per place 0..32,767: 1 where its reads differ
    // (from the dump with two reads, from the byte-wise majority with three or more).
    std::vector<unsigned char> differing_places[2];
};
// check_dumps, then each read matched to the dump that it agrees with, and each dump compared with
// its reads. With no reads, the findings are check_dumps's.
CheckOutcome check_dumps_and_reads(const DumpContents& even, const DumpContents& odd,
                                   const std::vector<ReadContents>& reads);

// The line that says that no fault was found, without a line end: "No fault found in MT32A.BIN
// and MT32B.BIN." with no reads, and with reads how many of each chip were compared.
std::string no_fault_line(const std::vector<ReadMatch>& matches);

// The sentence of a code of further reads (read_check.cpp), for finding_sentence.
std::string read_sentence(const Finding& finding);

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
