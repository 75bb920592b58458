// The checks of the two dumps, and the sentences that name what they find.
//
// Map: the sizes and values the checks use; the codes' table (code_table: each code's name and
// kind); Lane, a dump as its half of the image sees it; the checks of one dump (empty, text,
// size, constant, stuck bits, address lines), which all run; the checks of the pair (identical,
// swapped, with the text score that the latter weighs); the words of the sentences; gives_way, the
// one place that decides which finding keeps which from standing, one rule a line; check_dumps,
// which runs every check and keeps what no rule drops; and finding_sentence, a switch over the
// codes.

#include "dump_check.h"

#include "fill_runs.h"
#include "grouped_count.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bytes of a dump that its half of the image takes: a 27C256's 32 KiB.
constexpr std::size_t lane_bytes = 0x8000;
// A 27C512's size: a dump of this size holds two 32 KiB halves.
constexpr std::size_t double_bytes = 0x10000;
// What an erased cell reads as, and what fills the half of a dump that ends early.
constexpr unsigned char erased = 0xFF;
constexpr unsigned char no_contact = 0x00;
constexpr unsigned all_bits = 0xFF;
constexpr unsigned char first_printable = 0x20;
constexpr unsigned char last_printable = 0x7E;
// The sizes of the smaller chips of the family, which a reader set for one of them reads.
constexpr std::uint64_t size_27c128 = 0x4000;
constexpr std::uint64_t size_27c64 = 0x2000;
// A 27C010's size: a read this long or longer is of a larger chip's type.
constexpr std::uint64_t size_27c010 = 0x20000;
// The share of the bytes read, in thousandths, that must be text for the file to be taken as
// text: at 99%, real firmware that holds much text was taken for it.
constexpr std::size_t least_text_per_mille = 999;
constexpr std::size_t per_mille = 1000;
// Fewer bytes of data than this say too little of a data bit or of two dumps' likeness.
constexpr std::size_t least_data_bytes = 256;
// A 27C256 has address lines A0 to A14, and 8 data bits.
constexpr int address_lines = 15;
constexpr int data_bits = 8;
// The share of compared places at which two dumps must agree to be taken as one chip's: two
// correct chips agree at no more than about 56% of them, and second reads of one chip at 83% or
// more, even with 2% of their bits flipped.
constexpr std::size_t identical_percent = 75;
constexpr std::size_t percent = 100;
// A text runs this long at least, and holds a space, for its trigrams to count.
constexpr std::size_t least_text_run = 6;
// Another order of the dumps is named where its texts score at least this much, and this many
// times the chosen order's.
constexpr unsigned least_swapped_score = 12;
constexpr unsigned swapped_score_factor = 3;
// The two dumps are named as halves of the image rather than its even and odd bytes where their
// texts, each read alone, score this much together, and this many times the image's.
constexpr unsigned least_halves_score = 36;
constexpr unsigned halves_score_factor = 3;

// The codes' table: each code's stable name, which scripts and the page read and which never
// changes, and its kind, in the order of the enum. Its sentence is made by finding_sentence.
struct CodeRow {
    const char* name;
    Code code;
    Kind kind;
};
constexpr CodeRow code_table[] = {
    {"empty", Code::empty, Kind::fault},
    {"text", Code::text, Kind::fault},
    {"short", Code::short_dump, Kind::fault},
    {"long", Code::long_dump, Kind::fault},
    {"double-same", Code::double_same, Kind::note},
    {"double-upper", Code::double_upper, Kind::fault},
    {"double-differ", Code::double_differ, Kind::fault},
    {"double-lower", Code::double_lower, Kind::note},
    {"constant", Code::constant, Kind::fault},
    {"nearly-blank", Code::nearly_blank, Kind::fault},
    {"identical", Code::identical, Kind::fault},
    {"stuck-bit", Code::stuck_bit, Kind::fault},
    {"bits-tied", Code::bits_tied, Kind::fault},
    {"address-mirror", Code::address_mirror, Kind::fault},
    {"swapped", Code::swapped, Kind::fault},
    {"not-interleaved", Code::not_interleaved, Kind::fault},
    {"shifted", Code::shifted, Kind::fault},
    {"read-unmatched", Code::read_unmatched, Kind::fault},
    {"read-both", Code::read_both, Kind::note},
    {"read-size", Code::read_size, Kind::note},
    {"reads-agree", Code::reads_agree, Kind::note},
    {"reads-differ", Code::reads_differ, Kind::fault},
};

constexpr bool table_in_enum_order() {
    bool in_order = true;
    for (std::size_t index = 0; index < std::size(code_table); ++index) {
        in_order = in_order && static_cast<std::size_t>(code_table[index].code) == index;
    }
    return in_order;
}
static_assert(table_in_enum_order(), "code_table's rows are in the enum's order");
// Code::reads_differ is the enum's last: a code added after it moves this too.
static_assert(std::size(code_table) == static_cast<std::size_t>(Code::reads_differ) + 1,
              "code_table has a row for every code");

const CodeRow& code_row(Code code) { return code_table[static_cast<std::size_t>(code)]; }

// A dump as the image uses it: its first 32 KiB, followed by 0xFF where it ends early.
struct Lane {
    const unsigned char* bytes;
    std::size_t read;    // the bytes of the file at hand, up to 65,536
    std::size_t used;    // those of them that the image takes
    std::uint64_t size;  // the file's whole size
    bool size_at_least;  // whether it holds `size` bytes or more
};

Lane lane_of(const DumpContents& dump) {
    std::size_t read = dump.bytes != nullptr ? dump.bytes_read : 0;
    read = std::min(read, double_bytes);
    if (read > dump.size) {
        read = static_cast<std::size_t>(dump.size);
    }
    return {dump.bytes, read, std::min(read, lane_bytes), dump.size, dump.size_at_least};
}

// The file's first `count` bytes, 0xFF past what was read: what is compared as a whole range.
std::vector<unsigned char> first_bytes(const Lane& lane, std::size_t count) {
    std::vector<unsigned char> bytes(count, erased);
    std::copy(lane.bytes, lane.bytes + std::min(lane.read, count), bytes.begin());
    return bytes;
}

// Whether every byte from `first` to `last` is `value`: the first is, and each one after it
// equals the one before. The library compares the range with itself a byte further many bytes at
// a time, where a loop would test each byte: a 64 KiB dump that is blank but for its last byte is
// read three times over.
bool all_of_value(const unsigned char* first, const unsigned char* last, unsigned char value) {
    return first == last || (*first == value && std::equal(first + 1, last, first));
}

// Whether the bytes used are all one value (a dump of none is not).
bool is_constant(const Lane& lane) {
    return lane.used > 0 && all_of_value(lane.bytes, lane.bytes + lane.used, lane.bytes[0]);
}

// How many of a dump's bytes hold each value: those that the image uses, and all that were read.
// Counted once, in one pass each: the checks of bits, blanks and text read them, not the bytes.
constexpr std::size_t byte_values = 256;
using ByteCounts = std::array<std::size_t, byte_values>;
struct DumpCounts {
    ByteCounts used;
    ByteCounts read;
};

DumpCounts counts_of(const Lane& lane) {
    DumpCounts counts{};
    for (std::size_t offset = 0; offset < lane.used; ++offset) {
        ++counts.used[lane.bytes[offset]];
    }
    counts.read = counts.used;
    for (std::size_t offset = lane.used; offset < lane.read; ++offset) {
        ++counts.read[lane.bytes[offset]];
    }
    return counts;
}

bool is_text_byte(unsigned char byte) {
    return (byte >= first_printable && byte <= last_printable) || byte == '\t' || byte == '\r' ||
           byte == '\n';
}

// How a text file's characters lie in its bytes: from `first`, one every `step` bytes.
struct TextLayout {
    std::size_t first;
    std::size_t step;
};

bool mostly_text(std::size_t text, std::size_t all) {
    return all > 0 && text * per_mille >= all * least_text_per_mille;
}

// Whether the bytes read are text, and how: 8-bit text, after a UTF-8 byte order mark if there
// is one, or UTF-16 in either byte order, after its mark if there is one (FF FE little-endian,
// FE FF big-endian), each character's other byte 0x00.
bool find_text(const Lane& lane, const ByteCounts& read_counts, TextLayout& layout) {
    const unsigned char* const bytes = lane.bytes;
    const std::size_t read = lane.read;
    const bool utf8_mark = read >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    const std::size_t start = utf8_mark ? 3 : 0;
    // The mark's bytes are no text bytes, so the text among all the bytes read is that after it.
    std::size_t text = 0;
    for (unsigned value = 0; value <= all_bits; ++value) {
        text += is_text_byte(static_cast<unsigned char>(value)) ? read_counts[value] : 0;
    }
    if (mostly_text(text, read - start)) {
        layout = {start, 1};
        return true;
    }
    const bool little_mark = read >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    const bool big_mark = read >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
    const std::size_t wide_start = little_mark || big_mark ? 2 : 0;
    const std::size_t pairs = (read - wide_start) / 2;
    // UTF-16 text has a 0x00 in nearly every pair: a dump with fewer is none, and is not read
    // pair by pair.
    if (!mostly_text(read_counts[no_contact], pairs)) {
        return false;
    }
    // `low`: where each character's byte lies in its pair, 0 little-endian, 1 big-endian.
    for (const std::size_t low : {std::size_t{0}, std::size_t{1}}) {
        if ((little_mark && low != 0) || (big_mark && low != 1)) {
            continue;
        }
        std::size_t wide_text = 0;
        for (std::size_t pair = 0; pair < pairs; ++pair) {
            const std::size_t pair_at = wide_start + (2 * pair);
            wide_text +=
                bytes[pair_at + (1 - low)] == 0 && is_text_byte(bytes[pair_at + low]) ? 1 : 0;
        }
        if (mostly_text(wide_text, pairs)) {
            layout = {wide_start + low, 2};
            return true;
        }
    }
    return false;
}

// Intel HEX and S-record files are lines of records, each of which starts with ":" or with "S"
// and its type digit.
std::uint64_t text_kind(const Lane& lane, const TextLayout& layout) {
    const auto character = [&](std::size_t index) {
        const std::size_t offset = layout.first + (index * layout.step);
        return offset < lane.read ? lane.bytes[offset] : '\0';
    };
    std::size_t index = 0;
    while (character(index) == ' ' || character(index) == '\t' || character(index) == '\r' ||
           character(index) == '\n') {
        ++index;
    }
    if (character(index) == ':') {
        return text_intel_hex;
    }
    if (character(index) == 'S' && character(index + 1) >= '0' && character(index + 1) <= '9') {
        return text_s_record;
    }
    return text_other;
}

// The size findings: a short dump, a long one, or one of 64 KiB in one of its three kinds.
void check_size(const Lane& lane, DumpSide side, std::vector<Finding>& findings) {
    if (lane.size < lane_bytes) {
        findings.push_back({Code::short_dump, side, {lane.size, lane_bytes - lane.size}});
    } else if (lane.size == double_bytes) {
        const std::vector<unsigned char> file = first_bytes(lane, double_bytes);
        const unsigned char* const first_half = file.data();
        const unsigned char* const second_half = first_half + lane_bytes;
        if (all_of_value(first_half, second_half, erased) &&
            !all_of_value(second_half, second_half + lane_bytes, erased)) {
            findings.push_back({Code::double_upper, side, {}});
            return;
        }
        if (all_of_value(second_half, second_half + lane_bytes, erased) &&
            !all_of_value(first_half, second_half, erased)) {
            // A 27C512 read of a 27C256: the chip's 32 KiB, then nothing.
            findings.push_back({Code::double_lower, side, {}});
        } else if (!std::equal(first_half, second_half, second_half)) {
            findings.push_back({Code::double_differ, side, {}});
        } else {
            findings.push_back({Code::double_same, side, {}});
        }
    } else if (lane.size > lane_bytes) {
        findings.push_back({Code::long_dump, side, {lane.size, lane.size_at_least ? 1U : 0U}});
    }
}

// A data bit that is the same in every byte used, where enough of them are not 0xFF to tell.
void check_data_bits(const Lane& lane, const ByteCounts& counts, DumpSide side,
                     std::vector<Finding>& findings) {
    unsigned ones = all_bits;
    unsigned zeros = all_bits;
    for (unsigned byte = 0; byte <= all_bits; ++byte) {
        if (counts[byte] > 0) {
            ones &= byte;
            zeros &= ~byte & all_bits;
        }
    }
    if (lane.used - counts[erased] < least_data_bytes) {
        return;
    }
    for (int bit = 0; bit < data_bits; ++bit) {
        const unsigned mask = 1U << bit;
        if ((ones & mask) != 0 || (zeros & mask) != 0) {
            findings.push_back({Code::stuck_bit,
                                side,
                                {static_cast<std::uint64_t>(bit), (ones & mask) != 0 ? 1U : 0U}});
        }
    }
}

// Two data lines shorted together: two data bits, neither of them stuck, are equal in every byte
// used that is neither 0x00 nor 0xFF (which hold every bit equal), where at least 256 such bytes
// tell. The lowest such bit is named with every bit tied to it, in one finding.
void check_bits_tied(const Lane& lane, const ByteCounts& counts, DumpSide side,
                     std::vector<Finding>& findings) {
    // The bits are judged over the 254 values at most that the data bytes hold.
    if (lane.used - counts[erased] - counts[no_contact] < least_data_bytes) {
        return;
    }
    unsigned ones = all_bits;
    unsigned zeros = all_bits;
    // differ[shift]'s bit k: bits k and k + shift differed in some byte.
    std::array<unsigned, data_bits> differ{};
    for (unsigned byte = no_contact + 1U; byte < erased; ++byte) {
        if (counts[byte] == 0) {
            continue;
        }
        ones &= byte;
        zeros &= ~byte & all_bits;
        for (std::size_t shift = 1; shift < data_bits; ++shift) {
            differ[shift] |= byte ^ (byte >> shift);
        }
    }
    const unsigned stuck = ones | zeros;
    for (int low = 0; low < data_bits; ++low) {
        unsigned tied = 0;
        for (int high = low + 1; high < data_bits; ++high) {
            const unsigned pair = (1U << low) | (1U << high);
            const bool differed = ((differ[static_cast<std::size_t>(high - low)] >> low) & 1U) != 0;
            if ((stuck & pair) == 0 && !differed) {
                tied |= pair;
            }
        }
        if (tied != 0) {
            findings.push_back({Code::bits_tied, side, {tied}});
            return;
        }
    }
}

// A chip that is erased, or has no contact, but for stray bytes: one blank value, 0xFF or 0x00,
// is at least 98% of the bytes used, and at least 80% of the others stand alone, with that value
// on both sides (or the dump's end). Real data that is mostly blank comes in runs: in correct
// ROMs at most 61% of the other bytes stood alone. Strays in bursts of 2 to 4 are not caught.
void check_nearly_blank(const Lane& lane, const ByteCounts& counts, DumpSide side,
                        std::vector<Finding>& findings) {
    constexpr std::size_t least_blank_percent = 98;
    constexpr std::size_t least_alone_percent = 80;
    for (const unsigned char blank : {erased, no_contact}) {
        const unsigned char* const bytes = lane.bytes;
        const std::size_t used = lane.used;
        const auto blank_at = [&](std::size_t offset) {
            return offset >= used || bytes[offset] == blank;
        };
        // Most dumps stop here, at the count.
        const std::size_t blanks = counts[blank];
        const std::size_t others = used - blanks;
        if (others == 0 || blanks * percent < used * least_blank_percent) {
            continue;
        }
        std::size_t alone = 0;
        for (std::size_t offset = 0; offset < used; ++offset) {
            if (bytes[offset] != blank && (offset == 0 || blank_at(offset - 1)) &&
                blank_at(offset + 1)) {
                ++alone;
            }
        }
        if (alone * percent >= others * least_alone_percent) {
            findings.push_back({Code::nearly_blank, side, {blank, blanks, used}});
            return;
        }
    }
}

// A dump's half of the image, whole: the address lines and the checks of the pair read it several
// times over.
using HalfImage = std::vector<unsigned char>;

struct Halves {
    HalfImage even;
    HalfImage odd;
};

HalfImage half_image(const Lane& lane) { return first_bytes(lane, lane_bytes); }

// Whether every block of 2 * step bytes holds the same `step` bytes twice. Each block is compared
// whole, by the library, rather than byte by byte with a bounds test: a dump that is one value but
// for its last byte nearly mirrors on every line, and is read 15 times over.
bool mirrored_at(const HalfImage& half, std::size_t step) {
    const unsigned char* const bytes = half.data();
    for (std::size_t block = 0; block < lane_bytes; block += 2 * step) {
        if (!std::equal(bytes + block, bytes + block + step, bytes + block + step)) {
            return false;
        }
    }
    return true;
}

// An address line Ak whose level changes nothing: every byte of the 32 KiB equals the one whose
// address differs from its own in bit k alone. Only the lowest such line is named: a chip that
// lacks the top lines shows every one of them.
void check_address_lines(const HalfImage& half, DumpSide side, std::vector<Finding>& findings) {
    for (int line = 0; line < address_lines; ++line) {
        if (mirrored_at(half, std::size_t{1} << line)) {
            findings.push_back({Code::address_mirror, side, {static_cast<std::uint64_t>(line)}});
            return;
        }
    }
}

// Every check of one dump. Each runs, whatever the others find: which findings stand is decided
// afterwards, in one place (gives_way).
void check_dump(const Lane& lane, const HalfImage& half, DumpSide side,
                std::vector<Finding>& findings) {
    if (lane.size == 0) {
        findings.push_back({Code::empty, side, {}});
    }
    const DumpCounts counts = counts_of(lane);
    TextLayout layout{};
    if (find_text(lane, counts.read, layout)) {
        findings.push_back({Code::text, side, {text_kind(lane, layout)}});
    }
    check_size(lane, side, findings);
    if (is_constant(lane)) {
        findings.push_back({Code::constant, side, {lane.bytes[0], lane.used}});
    }
    check_nearly_blank(lane, counts.used, side, findings);
    check_data_bits(lane, counts.used, side, findings);
    check_bits_tied(lane, counts.used, side, findings);
    check_address_lines(half, side, findings);
}

// Which places of the half lie in fill: 1 for those.
std::vector<unsigned char> fill_of(const HalfImage& half) {
    std::vector<unsigned char> fill(lane_bytes, 0);
    mark_fill_runs(half.data(), lane_bytes, fill.data(), 1);
    return fill;
}

void check_identical(const Halves& halves, std::vector<Finding>& findings) {
    const unsigned char* const even = halves.even.data();
    const unsigned char* const odd = halves.odd.data();
    const std::vector<unsigned char> even_fill_marks = fill_of(halves.even);
    const std::vector<unsigned char> odd_fill_marks = fill_of(halves.odd);
    // Read through pointers: the hardened build checks each index of a vector.
    const unsigned char* const even_fill = even_fill_marks.data();
    const unsigned char* const odd_fill = odd_fill_marks.data();
    std::size_t compared = 0;
    std::size_t agreeing = 0;
    for (std::size_t offset = 0; offset < lane_bytes; ++offset) {
        const unsigned char even_byte = even[offset];
        const unsigned char odd_byte = odd[offset];
        const std::size_t blank = even_byte == erased || even_byte == no_contact ||
                                          odd_byte == erased || odd_byte == no_contact
                                      ? 1
                                      : 0;
        const std::size_t counted = 1 - (blank | (even_fill[offset] & odd_fill[offset]));
        compared += counted;
        agreeing += counted & (even_byte == odd_byte ? 1 : 0);
    }
    if (compared >= least_data_bytes && agreeing * percent >= compared * identical_percent) {
        findings.push_back({Code::identical,
                            DumpSide::both,
                            {agreeing, compared, halves.even == halves.odd ? 1U : 0U}});
    }
}

// What a byte is to the text score, found once for each byte of the dumps rather than at each
// reading: the score reads up to ten images. Letters are their place in the alphabet, either
// case; a space is a symbol of its own, which a run must hold; every other printable byte is one
// more symbol, and a byte that is not printable ends a run. A symbol takes five bits, so that the
// last three of a run are kept as one trigram index by a shift.
constexpr unsigned letters = 26;
constexpr unsigned char other_printable = letters;
constexpr unsigned char space_symbol = letters + 1;
constexpr unsigned char not_printable = 31;
constexpr unsigned symbol_bits = 5;
constexpr std::size_t trigrams_of_symbols = std::size_t{1} << (3 * symbol_bits);
constexpr std::size_t trigram_mask = trigrams_of_symbols - 1;
// Computed without a branch rather than looked up, so that the compiler finds the symbols of many
// bytes at once.
constexpr unsigned char symbol_of(unsigned char byte) {
    constexpr unsigned char lower_case = 0x20;
    const auto letter = static_cast<unsigned char>((byte | lower_case) - 'a');
    const auto printable =
        static_cast<unsigned char>(byte - first_printable) <= last_printable - first_printable;
    const unsigned char other =
        byte == ' ' ? space_symbol : (printable ? other_printable : not_printable);
    return letter < letters ? letter : other;
}

constexpr std::size_t trigram_index(std::size_t first, std::size_t second, std::size_t third) {
    return (((first << symbol_bits) | second) << symbol_bits) | third;
}

// The most common trigrams of English, looked up by their letters' symbols: a text of tens of
// kilobytes is looked up up to ten times.
constexpr std::array<bool, trigrams_of_symbols> common_trigrams = [] {
    constexpr const char* trigrams[] = {"the", "and", "ing", "ion", "tio", "ent", "ati", "for",
                                        "her", "ter", "hat", "tha", "ere", "ate", "his", "con",
                                        "res", "ver", "all", "ons", "nce", "men", "ith", "ted",
                                        "ers", "pro", "thi", "wit", "are", "ess", "not", "ive",
                                        "was", "ect", "rea", "com", "eve", "per", "int", "est"};
    std::array<bool, trigrams_of_symbols> common{};
    for (const char* trigram : trigrams) {
        common[trigram_index(symbol_of(static_cast<unsigned char>(trigram[0])),
                             symbol_of(static_cast<unsigned char>(trigram[1])),
                             symbol_of(static_cast<unsigned char>(trigram[2])))] = true;
    }
    return common;
}();

// A text as the score reads it: the symbols of its bytes, with one that is not printable before
// the first and after the last, so that a run's ends are found without a bound test; and, for
// each chunk of its symbols, how many letters it holds from that chunk to its end, which bound
// what the rest of it can score. An image's chunks are 64 symbols, 16 of its blocks of four, so
// that every order of the image has the same letters in each; a half's are the 32 of those that
// are its own.
struct SymbolText {
    std::size_t size;
    // Left unset when made, but for the two ends: every symbol is written before it is read, and
    // setting the text's 64 KiB to a value first, several times over, costs as much as writing it.
    std::unique_ptr<unsigned char[]> ends_and_symbols;
    std::vector<std::size_t> letters_from;
    unsigned chunk_bits;
};

// The text's first symbol, after the end before it.
unsigned char* symbols_of(SymbolText& text) { return text.ends_and_symbols.get() + 1; }
const unsigned char* symbols_of(const SymbolText& text) { return text.ends_and_symbols.get() + 1; }

constexpr unsigned image_chunk_bits = 6;
constexpr unsigned half_chunk_bits = image_chunk_bits - 1;

SymbolText symbol_text(std::size_t size, unsigned chunk_bits) {
    SymbolText text{size, std::unique_ptr<unsigned char[]>(new unsigned char[size + 2]),
                    std::vector<std::size_t>((size >> chunk_bits) + 1, 0), chunk_bits};
    text.ends_and_symbols[0] = not_printable;
    text.ends_and_symbols[size + 1] = not_printable;
    return text;
}

// The symbols of a dump's half of the image, and its letters by chunk. Read and written through
// pointers, which the hardened build does not test at every byte.
SymbolText half_symbols(const HalfImage& half) {
    SymbolText text = symbol_text(lane_bytes, half_chunk_bits);
    const unsigned char* const bytes = half.data();
    unsigned char* const symbols = symbols_of(text);
    for (std::size_t offset = 0; offset < lane_bytes; ++offset) {
        symbols[offset] = symbol_of(bytes[offset]);
    }
    const std::size_t chunk = std::size_t{1} << half_chunk_bits;
    std::size_t* const letters_from = text.letters_from.data();
    for (std::size_t index = lane_bytes >> half_chunk_bits; index-- > 0;) {
        const unsigned char* const first = symbols + (index << half_chunk_bits);
        // A chunk holds fewer letters than a byte counts, which the compiler counts many at once.
        unsigned char chunk_letters = 0;
        for (std::size_t at = 0; at < chunk; ++at) {
            chunk_letters =
                static_cast<unsigned char>(chunk_letters + (first[at] < letters ? 1 : 0));
        }
        letters_from[index] = letters_from[index + 1] + chunk_letters;
    }
    return text;
}

// How English a text reads: the common trigrams in its runs of printable bytes that are long
// enough and hold a space. Every run long enough to count holds one of the places probed, one in
// least_text_run, so only a printable one of those is followed, back to its run's start and on to
// its end, and its trigrams are counted on the way forward.
// A score that cannot reach `needed` is of no use: each trigram ends at a letter of its own, so
// where the score so far, the letters from the chunk of the run's earliest start on and `beyond`
// (those of other texts that add to this one's score) fall short of it, the score stops there,
// below `needed`. The other orders of an image that reads well as it is stop well before its end.
// That is tested at the first run of each chunk: the score only grows until the next.
unsigned text_score(const SymbolText& text, std::size_t beyond, unsigned needed) {
    const unsigned char* const symbols = symbols_of(text);
    const std::size_t size = text.size;
    const std::size_t* const letters_from = text.letters_from.data();
    const bool* const common = common_trigrams.data();
    unsigned score = 0;
    std::size_t scored_to = 0;
    std::size_t next_chunk = 0;
    for (std::size_t probe = least_text_run - 1; probe < size; probe += least_text_run) {
        if (probe < scored_to || symbols[probe] == not_printable) {
            continue;
        }
        // The run starts after the place probed before, or after the run scored before.
        const std::size_t earliest = probe - (least_text_run - 1);
        if (earliest >= next_chunk) {
            const std::size_t chunk = earliest >> text.chunk_bits;
            if (score + letters_from[chunk] + beyond < needed) {
                return score;
            }
            next_chunk = (chunk + 1) << text.chunk_bits;
        }
        const unsigned char* begin = symbols + probe;
        while (begin[-1] != not_printable) {
            --begin;
        }
        // A trigram is common only where its three symbols are letters, so the first that can
        // count ends at the run's third symbol.
        std::size_t trigram = begin[0];
        unsigned run_score = 0;
        const unsigned char* end = begin + 1;
        if (*end != not_printable) {
            trigram = (trigram << symbol_bits) | *end;
            for (++end; *end != not_printable; ++end) {
                trigram = ((trigram << symbol_bits) | *end) & trigram_mask;
                run_score += common[trigram] ? 1 : 0;
            }
        }
        // Only a run that scores is searched for its space.
        if (run_score > 0 && static_cast<std::size_t>(end - begin) >= least_text_run &&
            std::find(begin, end, space_symbol) != end) {
            score += run_score;
        }
        scored_to = static_cast<std::size_t>(end - symbols);
    }
    return score;
}

// The image of the two halves' symbols, MT32A.BIN's at the even places. A plain loop, which the
// compiler turns into vector instructions.
void interleave(const SymbolText& even_text, const SymbolText& odd_text, SymbolText& image) {
    const unsigned char* const even = symbols_of(even_text);
    const unsigned char* const odd = symbols_of(odd_text);
    unsigned char* const symbols = symbols_of(image);
    for (std::size_t offset = 0; offset < lane_bytes; ++offset) {
        symbols[2 * offset] = even[offset];
        symbols[(2 * offset) + 1] = odd[offset];
    }
    // An image's chunk holds a chunk of each half.
    for (std::size_t index = 0; index < image.letters_from.size(); ++index) {
        image.letters_from[index] = even_text.letters_from[index] + odd_text.letters_from[index];
    }
}

// Every other order of the dumps' bytes moves bytes only within each block of four of the
// image, which holds two bytes of each dump: MT32A.BIN's at 0 and 2, MT32B.BIN's at 1 and 3.
// `from` names, for each place of a block, the place of the chosen image's block that it takes,
// so that each order is made from the chosen image by one pass of four loads and four stores a
// block, where gathering it from the dumps with swapped indices cost nearly as much as its text
// score.
constexpr std::size_t block_bytes = 4;
using BlockOrder = std::array<std::size_t, block_bytes>;

void reorder(const SymbolText& chosen, const BlockOrder& from, SymbolText& image) {
    // The places are read once, into locals: stores through unsigned char may alias `from`,
    // which would make the compiler load it again at every byte.
    const std::size_t from0 = from[0];
    const std::size_t from1 = from[1];
    const std::size_t from2 = from[2];
    const std::size_t from3 = from[3];
    const unsigned char* const source = symbols_of(chosen);
    unsigned char* const out = symbols_of(image);
    for (std::size_t block = 0; block < double_bytes; block += block_bytes) {
        out[block] = source[block + from0];
        out[block + 1] = source[block + from1];
        out[block + 2] = source[block + from2];
        out[block + 3] = source[block + from3];
    }
}

// The dump's half of the image with its bytes moved one place: later for a dump that lost its
// first byte (32,767 bytes), 0xFF in its place; earlier for one that gained a byte in front
// (32,769 bytes).
HalfImage moved_by_a_byte(const Lane& lane) {
    HalfImage half(lane_bytes, erased);
    const bool lost = lane.size < lane_bytes;
    const std::size_t source = lost ? 0 : 1;
    const std::size_t target = lost ? 1 : 0;
    const std::size_t moved =
        std::min(lane.read - std::min(lane.read, source), lane_bytes - target);
    std::copy(lane.bytes + source, lane.bytes + source + moved,
              half.begin() + static_cast<std::ptrdiff_t>(target));
    return half;
}

// Whether the image's texts read far better in another order of the dumps' bytes: the dumps
// exchanged; the bytes of each pair swapped in both (a reader that saved 16-bit words in the
// other byte order); both at once; or the pairs of one dump alone swapped. And whether they read
// far better in each dump alone, as where an image was cut into halves, not into even and odd
// bytes. A score is taken in full only where it may reach what would name it (text_score).
void check_swapped(const Halves& halves, const Lane& even_lane, const Lane& odd_lane,
                   std::vector<Finding>& findings) {
    // Each order as the places of the chosen image's block that its block takes (see reorder).
    struct Order {
        std::uint64_t name;
        BlockOrder from;
    };
    static constexpr Order orders[] = {
        {swapped_dumps_exchanged, {1, 0, 3, 2}},     {swapped_byte_pairs, {2, 3, 0, 1}},
        {swapped_exchanged_and_pairs, {3, 2, 1, 0}}, {swapped_even_pairs, {2, 1, 0, 3}},
        {swapped_odd_pairs, {0, 3, 2, 1}},
    };
    const SymbolText even = half_symbols(halves.even);
    const SymbolText odd = half_symbols(halves.odd);
    SymbolText chosen_image = symbol_text(double_bytes, image_chunk_bits);
    interleave(even, odd, chosen_image);
    const unsigned chosen = text_score(chosen_image, 0, 0);
    // Another order is named where it scores this much, and more than any before it.
    const unsigned least_other = std::max(least_swapped_score, swapped_score_factor * chosen);
    // Every order has the chosen image's letters in each chunk.
    SymbolText image = symbol_text(double_bytes, image_chunk_bits);
    image.letters_from = chosen_image.letters_from;
    std::uint64_t best_order = 0;
    unsigned best = 0;
    for (const Order& order : orders) {
        reorder(chosen_image, order.from, image);
        const unsigned score = text_score(image, 0, std::max(least_other, best + 1));
        if (score > best) {
            best = score;
            best_order = order.name;
        }
    }
    const bool both_full = even_lane.size == lane_bytes && odd_lane.size == lane_bytes;
    if (best >= least_other) {
        findings.push_back(
            {Code::swapped, DumpSide::both, {best_order, best, chosen, both_full ? 1U : 0U}});
    }
    // A dump a byte short or long whose texts read far better moved by that byte lost or gained
    // it: exchanging the dumps moves the image by a byte too, and reads nearly as well.
    for (const Lane* lane : {&even_lane, &odd_lane}) {
        if (lane->size != lane_bytes - 1 && lane->size != lane_bytes + 1) {
            continue;
        }
        const bool is_even = lane == &even_lane;
        const SymbolText moved = half_symbols(moved_by_a_byte(*lane));
        interleave(is_even ? moved : even, is_even ? odd : moved, image);
        const unsigned score = text_score(image, 0, least_other);
        if (score >= least_other) {
            findings.push_back({Code::shifted,
                                is_even ? DumpSide::even : DumpSide::odd,
                                {lane->size, score, chosen}});
        }
    }
    // Each dump read alone, as the halves of an image cut in two would read: MT32B.BIN's letters
    // add to what MT32A.BIN's score may reach.
    const unsigned least_alone = std::max(least_halves_score, halves_score_factor * chosen);
    unsigned alone = text_score(even, odd.letters_from[0], least_alone);
    alone += text_score(odd, 0, least_alone > alone ? least_alone - alone : 0);
    if (alone >= least_alone) {
        findings.push_back({Code::not_interleaved, DumpSide::both, {alone, chosen}});
    }
}

std::string byte_value(std::uint64_t value) {
    static constexpr char digits[] = "0123456789ABCDEF";
    constexpr unsigned digit_bits = 4;
    constexpr unsigned digit_mask = 0xF;
    const auto byte = static_cast<unsigned>(value & all_bits);
    return std::string("0x") + digits[byte >> digit_bits] + digits[byte & digit_mask];
}

// The finding's n-th number, or 0 where it has fewer.
std::uint64_t number(const Finding& finding, std::size_t n) {
    return n < finding.numbers.size() ? finding.numbers[n] : 0;
}

std::string text_sentence(const Finding& finding) {
    const std::uint64_t kind = number(finding, 0);
    const char* what = "text";
    if (kind == text_intel_hex) {
        what = "Intel HEX text (\":\" records)";
    } else if (kind == text_s_record) {
        what = "S-record text (S0 to S9 records)";
    }
    return std::string("it is ") + what +
           ", not a raw binary dump: save the read as binary (.bin).";
}

std::string short_sentence(const Finding& finding) {
    const std::uint64_t size = number(finding, 0);
    const std::uint64_t blank = number(finding, 1);
    std::string sentence =
        "it holds " + grouped_count(size) + (size == 1 ? " byte" : " bytes") +
        ", not 32,768: the last " +
        (blank == 1 ? std::string("place of its half of the image is")
                    : grouped_count(blank) + " places of its half of the image are") +
        " 0xFF.";
    if (size == size_27c128) {
        sentence += " Was the chip read as a 27C128? Read it as a 27C256.";
    } else if (size == size_27c64) {
        sentence += " Was the chip read as a 27C64? Read it as a 27C256.";
    } else {
        // No chip's size: the read was cut short.
        sentence += " Read the chip again.";
    }
    return sentence;
}

std::string long_sentence(const Finding& finding) {
    const std::uint64_t size = number(finding, 0);
    // A stream read up to a byte past 64 KiB holds more than 65,536 bytes.
    const std::string sentence =
        "it holds " +
        (number(finding, 1) != 0 ? "more than " + grouped_count(size - 1) + " bytes"
                                 : grouped_count(size) + " bytes, more than 32,768") +
        ": only its first 32,768 were used. ";
    // 128 KiB or more is a larger chip's read, far more than any header.
    return sentence + (size >= size_27c010
                           ? "Was the reader set to a larger chip? Set it to the chip's type, a "
                             "27C256."
                           : "A header that the reader's software wrote in front would shift its "
                             "half of the image: save the read as plain binary.");
}

std::string constant_sentence(const Finding& finding) {
    const std::uint64_t value = number(finding, 0);
    const char* meaning = "the reader seems faulty: read the chip again.";
    if (value == erased) {
        meaning = "an erased chip, an empty socket or a chip that is not seated reads so.";
    } else if (value == no_contact) {
        meaning = "a chip without contact reads so: check how it sits in the reader.";
    }
    const std::uint64_t used = number(finding, 1);
    return "every byte used is " + byte_value(value) + " (" + grouped_count(used) +
           (used == 1 ? " byte): " : " bytes): ") + meaning;
}

std::string nearly_blank_sentence(const Finding& finding) {
    const bool erased_chip = number(finding, 0) == erased;
    return "nearly every byte used is " + byte_value(number(finding, 0)) + " (" +
           grouped_count(number(finding, 1)) + " of " + grouped_count(number(finding, 2)) +
           "), and most others stand alone among them: " +
           (erased_chip ? "an erased chip, an empty socket or a chip that is not seated reads "
                          "so, with stray bytes."
                        : "a chip without contact reads so, with stray bytes: check how it sits "
                          "in the reader.");
}

// "D2 and D3", "D1, D2 and D5".
std::string bits_tied_sentence(const Finding& finding) {
    std::vector<std::string> bits;
    for (int bit = 0; bit < data_bits; ++bit) {
        if (((number(finding, 0) >> bit) & 1U) != 0) {
            bits.push_back("D" + std::to_string(bit));
        }
    }
    std::string named;
    for (std::size_t at = 0; at < bits.size(); ++at) {
        named += (at == 0 ? "" : at + 1 == bits.size() ? " and " : ", ") + bits[at];
    }
    return "data bits " + named +
           " are equal in every byte used that is neither 0x00 nor 0xFF: those data pins seem "
           "shorted together.";
}

std::string identical_sentence(const Finding& finding) {
    const std::string fact =
        number(finding, 2) != 0
            ? std::string("the two dumps hold the same bytes")
            : "the two dumps agree at " + grouped_count(number(finding, 0)) + " of the " +
                  grouped_count(number(finding, 1)) +
                  " places compared, where neither is 0xFF or 0x00 and not both are fill";
    return fact + ": one chip was probably read twice, or one file copied over the other.";
}

std::string address_mirror_sentence(const Finding& finding) {
    const std::uint64_t line = number(finding, 0) % address_lines;
    const std::uint64_t half = std::uint64_t{1} << line;
    // A14 alone is what a 27C256 has beyond a 27C128: a reader set for the smaller chip reads its
    // 16 KiB twice.
    return "every block of " + grouped_count(2 * half) + " bytes holds the same " +
           (half == 1 ? std::string("byte") : grouped_count(half) + " bytes") + " twice: pin A" +
           std::to_string(line) +
           " seems to have no effect (unless the chip holds its data twice on purpose)." +
           (line == address_lines - 1 ? " Was the chip read as a 27C128? Read it as a 27C256."
                                      : "");
}

std::string swapped_sentence(const Finding& finding) {
    // The scores, kept in the finding, mean nothing to a user: the sentence says what to do.
    const std::string better = "the image's texts read far better with ";
    const std::string byte_order =
        "the reader may have saved each 16-bit word in the other byte order: set it to keep the "
        "chip's byte order, and read ";
    switch (number(finding, 0)) {
        case swapped_dumps_exchanged:
            return better +
                   "the two dumps exchanged: the dumps seem the wrong way round: exchange the two "
                   "files' names." +
                   (number(finding, 3) != 0
                        ? " If the image is still wrong, a read that lost or gained a byte at its "
                          "start looks the same: read both chips again."
                        : "");
        case swapped_exchanged_and_pairs:
            return better +
                   "the two dumps exchanged and the bytes of each pair swapped in both: the dumps "
                   "seem the wrong way round, and " +
                   byte_order + "the chips again, then exchange the two files' names.";
        case swapped_even_pairs:
        case swapped_odd_pairs:
            return better + "the bytes of each pair swapped in " +
                   dump_label(number(finding, 0) == swapped_even_pairs ? DumpSide::even
                                                                       : DumpSide::odd) +
                   " alone: " + byte_order + "that chip again.";
        default:
            break;
    }
    return better + "the bytes of each pair swapped in both dumps: " + byte_order +
           "the chips again.";
}

// Whether `finding` gives way to `other`, found beside it, and is not shown: the one place that
// decides which findings stand together, one rule a line. A rule drops findings about the dump
// that `other` is about, and those about both dumps; it is applied to all that the checks found.
bool gives_way(const Finding& finding, const Finding& other) {
    if (&finding == &other || (finding.dump != other.dump && finding.dump != DumpSide::both)) {
        return false;
    }
    const Code code = finding.code;
    switch (other.code) {
        // An empty file is all there is to say of its dump, and leaves the pair nothing to weigh.
        case Code::empty:
        // A text file is no dump: nothing of its bytes, or of the pair, means anything.
        case Code::text:
            return true;
        // A constant dump has no bits, address lines, halves or likeness to the other to judge, and
        // no image that a note could call right.
        case Code::constant:
            return code == Code::stuck_bit || code == Code::bits_tied ||
                   code == Code::address_mirror || code == Code::double_same ||
                   code == Code::double_lower || code == Code::identical;
        // A chip blank but for stray bytes has no bits, address lines or halves to judge either.
        case Code::nearly_blank:
            return code == Code::stuck_bit || code == Code::bits_tied ||
                   code == Code::address_mirror || code == Code::double_same ||
                   code == Code::double_lower;
        // Halves of an image read no better in any order of their bytes.
        case Code::not_interleaved:
        // A dump that lost or gained its first byte reads well exchanged, moved by that byte.
        case Code::shifted:
            return code == Code::swapped;
        // A 64 KiB dump whose used half is blank has said so; that half is constant, of course.
        case Code::double_upper:
            return code == Code::constant;
        case Code::short_dump:
        case Code::long_dump:
        case Code::double_same:
        case Code::double_differ:
        case Code::double_lower:
        case Code::identical:
        case Code::stuck_bit:
        case Code::bits_tied:
        case Code::address_mirror:
        case Code::swapped:
        case Code::read_unmatched:
        case Code::read_both:
        case Code::read_size:
        case Code::reads_agree:
        case Code::reads_differ:
            break;
    }
    return false;
}

}  // namespace

// The two dumps are told apart by their names at every call, as in check_dumps(even, odd).
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
std::vector<Finding> check_dumps(const DumpContents& even, const DumpContents& odd) {
    std::vector<Finding> found;
    const Lane even_lane = lane_of(even);
    const Lane odd_lane = lane_of(odd);
    const Halves halves{half_image(even_lane), half_image(odd_lane)};
    check_dump(even_lane, halves.even, DumpSide::even, found);
    check_dump(odd_lane, halves.odd, DumpSide::odd, found);
    check_identical(halves, found);
    check_swapped(halves, even_lane, odd_lane, found);
    std::vector<Finding> findings;
    std::copy_if(
        found.begin(), found.end(), std::back_inserter(findings), [&](const Finding& finding) {
            return std::none_of(found.begin(), found.end(),
                                [&](const Finding& other) { return gives_way(finding, other); });
        });
    // The pair's checks find shifted, about one dump, after those about both.
    std::stable_sort(
        findings.begin(), findings.end(),
        [](const Finding& one, const Finding& other) { return one.dump < other.dump; });
    return findings;
}

const char* code_name(Code code) { return code_row(code).name; }

Kind code_kind(Code code) { return code_row(code).kind; }

const char* dump_label(DumpSide dump) {
    switch (dump) {
        case DumpSide::even:
            return "MT32A.BIN";
        case DumpSide::odd:
            return "MT32B.BIN";
        case DumpSide::both:
            break;
    }
    return "MT32A.BIN and MT32B.BIN";
}

std::string finding_line(const Finding& finding) {
    return std::string(dump_label(finding.dump)) + ": " + code_name(finding.code) + ": " +
           finding_sentence(finding);
}

// The sentence of each code, by a switch that names every one: a code without a sentence is a
// warning (-Wswitch).
std::string finding_sentence(const Finding& finding) {
    switch (finding.code) {
        case Code::empty:
            return "the file holds no byte, so its half of the image is all 0xFF: read the chip "
                   "again.";
        case Code::text:
            return text_sentence(finding);
        case Code::short_dump:
            return short_sentence(finding);
        case Code::long_dump:
            return long_sentence(finding);
        case Code::double_same:
            return "it holds 65,536 bytes, its 32 KiB twice, as a chip read as a 27C512 gives: the "
                   "first half was used, and the image is right.";
        case Code::double_upper:
            return "it holds 65,536 bytes, and its first half, the one that was used, is blank "
                   "(all 0xFF), while its data is in the second half: read the chip as a 27C256, "
                   "or keep only the second half of the file.";
        case Code::double_differ:
            return "it holds 65,536 bytes whose halves differ, as a 27C512, a whole image or "
                   "another chip would: only the first half was used.";
        case Code::double_lower:
            return "it holds 65,536 bytes, its 32 KiB and then a blank half (all 0xFF), as a chip "
                   "read as a 27C512 gives: the first half was used, and the image is right.";
        case Code::constant:
            return constant_sentence(finding);
        case Code::nearly_blank:
            return nearly_blank_sentence(finding);
        case Code::identical:
            return identical_sentence(finding);
        case Code::stuck_bit:
            return "data bit D" + std::to_string(number(finding, 0) % data_bits) + " is " +
                   (number(finding, 1) != 0 ? "1" : "0") +
                   " in every byte used: a pin without contact or a faulty chip reads so.";
        case Code::bits_tied:
            return bits_tied_sentence(finding);
        case Code::address_mirror:
            return address_mirror_sentence(finding);
        case Code::swapped:
            return swapped_sentence(finding);
        case Code::shifted:
            return number(finding, 0) < lane_bytes
                       ? "it holds 32,767 bytes, and the image's texts read far better with its "
                         "bytes moved one place later: the read seems to have lost the chip's "
                         "first byte: read the chip again."
                       : "it holds 32,769 bytes, and the image's texts read far better with its "
                         "bytes moved one place earlier: the read seems to have gained a byte in "
                         "front: read the chip again, or remove the file's first byte.";
        case Code::read_unmatched:
        case Code::read_both:
        case Code::read_size:
        case Code::reads_agree:
        case Code::reads_differ:
            return read_sentence(finding);
        case Code::not_interleaved:
            return "the image's texts read far better in each dump alone than interleaved: "
                   "MT32A.BIN seems to hold the first half of an image and MT32B.BIN the second, "
                   "where each chip holds every other byte: split the image into its even and its "
                   "odd bytes instead.";
    }
    return "a finding that this version cannot word.";
}
