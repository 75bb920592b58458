// Further reads of the chips, compared with the dumps on their own, in memory: a table of reads
// that the seeded generator spoils in the ways reads go wrong, each with what it must give and
// must not; rows on each side of every limit; and every sentence, word for word.
//
// To add a way a read goes wrong: a function in pattern.h, and a row in read_rows().

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "dump_check.h"
#include "pattern.h"

namespace {

// 0x8000 is 32,768 bytes, so an address has the 15 lines A0 to A14. The tables depend on this
// size: the limit rows take exact shares of it, and the places they change, the highest of them at
// 0x6000 and a little above, must stay below it.
constexpr std::size_t dump_size = 0x8000;
// A place where either byte is 0xFF is left out of the comparison, so a chip filled with this
// value offers nothing to match except the places given data afterwards.
constexpr unsigned char erased = 0xFF;

using Reads = std::vector<std::pair<std::string, Bytes>>;

// The result is built on the vector's own data pointer, so the vector must outlive every use of
// it. The number of bytes at hand is capped at 0x10000 while the full size is passed beside it
// uncapped: for a vector of 65,537 bytes the two would be 65,536 and 65,537.
DumpContents contents_of(const Bytes& bytes) {
    const bool size_at_least = false;
    // The template argument is spelled out because size() and the literal 0x10000 have different
    // types, from which std::min could not deduce one.
    return {bytes.data(), std::min<std::size_t>(bytes.size(), 0x10000), bytes.size(),
            size_at_least};
}

CheckOutcome check(const Bytes& even, const Bytes& odd, const Reads& reads) {
    std::vector<ReadContents> given;
    // The binding must be a reference. A copy of the pair would die at the end of each turn, and
    // the pointer that contents_of takes from its bytes would dangle in `given` before the check
    // runs. The order of the reads is kept, so the matches can be compared with a row's list
    // position by position.
    for (const auto& [name, bytes] : reads) {
        given.push_back({name, contents_of(bytes)});
    }
    return check_dumps_and_reads(contents_of(even), contents_of(odd), given);
}

// Text for failure messages, written to follow "found:". Each finding starts on a new line of its
// own, and an empty list reads "found: none" instead of ending in nothing.
std::string listed(const std::vector<Finding>& findings) {
    std::ostringstream text;
    for (const auto& finding : findings) {
        text << "\n  " << finding_line(finding);
    }
    return findings.empty() ? " none" : text.str();
}

// Bytes of data from 0x82 to 0xE1 alone: every place is compared, no run is fill, and a byte with
// 0x81 flipped (0x03 to 0x60) equals no byte of the chip, at no address, in no way of agreeing.
Bytes data_chip(unsigned seed) {
    // The standard fixes the sequence of minstd_rand for a given seed, and the numbers are used
    // directly, not through a distribution, whose results may differ between libraries. The exact
    // counts expected in the rows rest on this.
    std::minstd_rand generator(seed);
    Bytes bytes(dump_size);
    for (auto& byte : bytes) {
        // The remainder runs from 0 to 95, so the highest byte is 0x82 + 95 = 0xE1. Bit 7 is set
        // in each of these values, so flipping 0x81 clears it and takes the byte below 0x80, out
        // of the range altogether.
        byte = static_cast<unsigned char>(0x82 + generator() % 96);
    }
    return bytes;
}

// Places 64 apart, from `first`: none beside another, none at another's address in A0 to A5.
std::vector<std::size_t> spaced(std::size_t count, std::size_t first = 0) {
    std::vector<std::size_t> places;
    for (std::size_t at = 0; at < count; ++at) {
        // Nothing checks the end of the chip: first + (count - 1) * 64 must lie below dump_size.
        // For example, spaced(90) ends at 89 * 64 = 0x1640, well short of the second group that
        // several rows start at 0x6000, so the two groups share no place.
        places.push_back(first + at * 64);
    }
    return places;
}

// The chip with each of the places changed by `change`.
template <typename Change>
Bytes changed_at(Bytes bytes, const std::vector<std::size_t>& places, Change change) {
    // The change is given the whole array, since the A5 change needs a byte from another address,
    // and it sees the places already changed. That does no harm to A5 mirrors here: the places
    // given with a5_mirror are multiples of 64, and their mirrors, 0x20 further on, are not among
    // them. A place listed twice is changed twice, so an XOR would undo itself.
    for (const std::size_t place : places) {
        bytes[place] = change(bytes, place);
    }
    return bytes;
}

// Changes of one byte: a whole byte, one bit, the byte of the address with A5 flipped.
unsigned char whole_byte(const Bytes& bytes, std::size_t place) {
    // Bits 7 and 0 flip together, so the place differs for certain, and counts neither as a single
    // flipped bit nor as a difference in one data bit alone: 0x82 becomes 0x03.
    return static_cast<unsigned char>(bytes[place] ^ 0x81);
}
auto bit_flipped(int bit) {
    // The bit is captured by value, because the lambda is returned and used after this function's
    // parameter is gone.
    return [bit](const Bytes& bytes, std::size_t place) {
        return static_cast<unsigned char>(bytes[place] ^ (1U << bit));
    };
}
unsigned char lowest_one_cleared(const Bytes& bytes, std::size_t place) {
    // Subtracting 1 turns the lowest 1 into 0 and the zeros below it into 1s, so the AND clears
    // just that bit: 0x82 & 0x81 = 0x80. Each change is thus a single bit towards 0. A byte of
    // 0x00 would stay as it is, but data_chip makes none.
    return static_cast<unsigned char>(bytes[place] & (bytes[place] - 1));
}
unsigned char a5_mirror(const Bytes& bytes, std::size_t place) { return bytes[place ^ 0x20]; }

// Places 64 apart whose A5 mirror holds another byte: a read of that mirror differs there.
std::vector<std::size_t> mirror_places(const Bytes& chip, std::size_t count, std::size_t first) {
    std::vector<std::size_t> places;
    // The loop ends when enough places are found, not at the end of the chip, so the chip must
    // hold `count` such places from `first` on.
    for (std::size_t place = first; places.size() < count; place += 64) {
        // Where a byte and its mirror are equal, copying the mirror would change nothing, and the
        // read would differ at fewer places than the row counts on. Such a place is passed over
        // and the next one 64 further on is tried, so the last place may lie beyond first + (count
        // - 1) * 64.
        if (chip[place] != chip[place ^ 0x20]) {
            places.push_back(place);
        }
    }
    return places;
}

std::vector<std::size_t> joined(std::vector<std::size_t> first,
                                const std::vector<std::size_t>& second) {
    // Order is kept and duplicates are not removed, so the two lists must share no place if a row
    // is to change first.size() + second.size() places.
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The first `count` places, one after the other.
std::vector<std::size_t> first_places(std::size_t count) {
    // Used for the 75% limit: with 8,192 of 32,768 places changed, 24,576 still agree, which is
    // 75% exactly; with 8,193 changed, 24,575 agree, which is just below it.
    std::vector<std::size_t> places(count);
    for (std::size_t at = 0; at < count; ++at) {
        places[at] = at;
    }
    return places;
}

// `pairs` pairs of neighbouring places, then `alone` places apart, 64 from each other.
std::vector<std::size_t> pairs_and_alone(std::size_t pairs, std::size_t alone) {
    std::vector<std::size_t> places;
    // The pairs lie at 0 and 1, 64 and 65, and so on, and must end below 0x4000, where the lone
    // places begin. With 25 pairs and 50 alone, 50 of 100 places have a neighbour. Pairs give even
    // numbers alone, so the row at 49% takes 23 pairs, 51 alone and a run of three: 46 + 3 = 49 of
    // 100.
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        places.push_back(pair * 64);
        places.push_back(pair * 64 + 1);
    }
    return joined(places, spaced(alone, 0x4000));
}

// An erased chip with data at `count` places alone, 64 apart: too few places to compare below 256.
Bytes data_at(std::size_t count) {
    // The seed is fixed, so two calls with the same count return equal chips. A row can therefore
    // use one as the dump and another as its read, and know that they agree at every place holding
    // data. At 64 bytes a place, the chip has room for 512 of them.
    const Bytes data = data_chip(40);
    Bytes bytes(dump_size, erased);
    for (const std::size_t place : spaced(count)) {
        bytes[place] = data[place];
    }
    return bytes;
}

// Each place a single bit flipped, the bits in turn, so that no bit holds most of them.
Bytes bits_in_turn(Bytes bytes, const std::vector<std::size_t>& places) {
    for (std::size_t at = 0; at < places.size(); ++at) {
        // The bit follows the index in the list, not the address: 80 places give ten flips to each
        // of the eight bits, far from the 90% that would name one data bit. The direction of each
        // flip depends on what the chip holds there.
        bytes[places[at]] = static_cast<unsigned char>(bytes[places[at]] ^ (1U << (at % 8)));
    }
    return bytes;
}

// `count` places with a single bit flipped, the bits in turn, half of them towards 1 and half
// towards 0.
Bytes flipped_each_way(Bytes bytes, std::size_t count) {
    std::size_t up = 0;
    std::size_t down = 0;
    // Both the place and the bit move on at every turn, even when the place is left alone because
    // its direction already has its half. `count` must be even: for 9 the halves would be 4 and 4,
    // and the sum could never reach 9. For 8 the loop stops at 4 up and 4 down.
    for (std::size_t place = 0, at = 0; up + down < count; place += 64, ++at) {
        const unsigned bit = 1U << (at % 8);
        const bool is_one = (bytes[place] & bit) != 0;
        if ((is_one && down < count / 2) || (!is_one && up < count / 2)) {
            bytes[place] = static_cast<unsigned char>(bytes[place] ^ bit);
            // The conditional yields the counter itself, not a copy, so the increment lands in it.
            // A bit that was 1 has gone down to 0, hence `down`.
            ++(is_one ? down : up);
        }
    }
    return bytes;
}

// Same name as the function that joins places. The type of the first argument chooses between
// them, since a braced list as the second argument has no type of its own.
Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A finding that must be there: its code, its dump, numbers at given indexes, and its names.
struct Expected {
    // Compared with the text of code_name, so a row names its finding as the printed line does.
    const char* code;
    DumpSide dump;
    std::vector<std::pair<std::size_t, std::uint64_t>> numbers = {};
    std::optional<std::vector<std::string>> names = std::nullopt;
};

// One case of the table. `matches` has an entry for each read, in the order of `reads`, and is
// compared whole. `must` lists findings that have to be present, while others may stand beside
// them; `must_not` applies to the findings that the reads add, not to those about the dumps
// themselves.
struct ReadRow {
    const char* name;
    Bytes even;
    Bytes odd;
    Reads reads;
    std::vector<ReadMatch> matches;
    std::vector<Expected> must;
    std::vector<const char*> must_not = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of ReadRow.
// Without it, a failure would print the row as raw bytes of the object instead of its name.
void PrintTo(const ReadRow& row, std::ostream* out) { *out << row.name; }

// reads-differ's numbers: the pattern and its first number.
constexpr std::size_t pattern_at = 3;
// What this number says depends on the pattern: the data bit, the address line, or, for runs, how
// many places lie beside another, such as the 50 in RunsAt50Percent.
constexpr std::size_t pattern_number_at = 4;

// Builds the whole table by value. The good reads and the random faults start from pattern(),
// whose bytes take all values, while the rows at the limits start from bytes of data_chip, where
// no data byte is left out of the comparison. The shares there are exact: 90 places with bit 3
// flipped and 10 whole bytes make 90 of 100.
std::vector<ReadRow> read_rows() {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    const Bytes chip = data_chip(7);
    // Another seed in the same range of 96 values agrees with `chip` at about one place in 96, so
    // a read of `chip` cannot match this dump as well.
    const Bytes other = data_chip(8);
    // Independent random bytes agree at about one place in 256, far below the 75% at which a read
    // is matched, so this one belongs to neither dump.
    const Bytes another_rom = pattern(dump_size, 77);
    const auto A = DumpSide::even;
    const auto B = DumpSide::odd;
    const auto both = DumpSide::both;
    const auto even_read = ReadMatch::even;
    const auto odd_read = ReadMatch::odd;
    const auto none = ReadMatch::none;
    const auto differ_as = [](DumpSide side, std::uint64_t pattern_found,
                              std::optional<std::uint64_t> first = std::nullopt) {
        Expected expected{"reads-differ", side, {{pattern_at, pattern_found}}};
        if (first) {
            expected.numbers.emplace_back(pattern_number_at, *first);
        }
        return expected;
    };
    // Serves in two rows that change its role. As a further read beside the dump and a good read,
    // it is outvoted and named "bad". As the dump beside two good reads, it is outvoted too, and
    // the finding names it by an empty string.
    const Bytes flipped_twice = changed_at(chip, spaced(20), bit_flipped(3));
    // The chip with the A5 mirror of place 0x6000 erased.
    const Bytes with_mirror_erased =
        changed_at(chip, {0x6000 ^ 0x20}, [](const Bytes&, std::size_t) { return erased; });
    // clang-format off
    return {
        // name, even dump, odd dump, reads, their matches, must find, must not
        // === Good reads: they agree, whatever their order and names.
        {"ThreeGoodReads", even, odd, {{"MT32B-2.BIN", even}, {"odd read", odd}, {"3.bin", even}},
            {even_read, odd_read, even_read},
            {{"reads-agree", A, {{0, 2}}}, {"reads-agree", B, {{0, 1}}}},
            {"reads-differ", "read-unmatched", "read-size"}},
        {"ReadOfOtherChip", even, odd, {{"MT32A-2.BIN", odd}}, {odd_read},
            {{"reads-agree", B, {{0, 1}}}}, {"reads-differ", "read-unmatched"}},
        {"DumpsAlikeReadOfBoth", even, even, {{"again.bin", even}}, {ReadMatch::both},
            {{"read-both", both, {}, {{"again.bin"}}}}, {"reads-agree"}},
        {"ShortRead", even, odd, {{"half.bin", Bytes(even.begin(), even.begin() + 0x4000)}},
            {even_read}, {{"read-size", A, {{0, 0x4000}, {2, dump_size}}}, {"reads-agree", A}}},

        // === The ways a read goes wrong, each named by its pattern.
        {"FlipsTowardsOne", even, odd, {{"r", bits_flipped(even, 60, 3, true)}}, {even_read},
            {{"reads-differ", A, {{pattern_at, reads_pattern_single_bits}, {5, 0}}}}},
        {"FlipsAtRandom", even, odd, {{"r", bits_flipped(odd, 60, 4, false)}}, {odd_read},
            {differ_as(B, reads_pattern_single_bits)}},
        {"DataBitUnreliable", even, odd, {{"r", data_bit_unreliable(even, 5, 300, 5)}},
            {even_read}, {differ_as(A, reads_pattern_data_bit, 5)}},
        // An open data pin: byte for byte, the read agrees at about half of the places.
        {"DataPinOpen", even, odd, {{"r", data_bit_unreliable(odd, 2, 60000, 6)}}, {odd_read},
            {differ_as(B, reads_pattern_data_bit, 2)}, {"read-unmatched"}},
        {"AddressLineUnreliable", even, odd, {{"r", address_line_unreliable(even, 7, 300, 7)}},
            {even_read}, {differ_as(A, reads_pattern_address_line, 7)}},
        {"AddressPinLoose", even, odd, {{"r", address_line_unreliable(odd, 14, 60000, 8)}},
            {odd_read}, {differ_as(B, reads_pattern_address_line, 14)}, {"read-unmatched"}},
        {"RunsOfWrongBytes", even, odd, {{"r", wrong_runs(even, 12, 6, 9)}}, {even_read},
            {differ_as(A, reads_pattern_runs)}},
        {"ReadOfAnotherRom", even, odd, {{"other.bin", another_rom}}, {none},
            {{"read-unmatched", both, {}, {{"other.bin"}}}}, {"reads-agree", "reads-differ"}},
        // Reads that match no dump but agree with each other are said to.
        {"TwoReadsOfAnotherRom", even, odd, {{"x1", another_rom}, {"y", even}, {"x2", another_rom}},
            {none, even_read, none},
            {{"read-unmatched", both, {}, {{"x1", "x2"}}},
             {"read-unmatched", both, {}, {{"x2", "x1"}}},
             {"reads-agree", A}}},
        // With three reads, the majority tells which is wrong, the dump as well.
        {"MajorityNamesRead", chip, other, {{"good", chip}, {"bad", flipped_twice}},
            {even_read, even_read}, {{"reads-differ", A, {{0, 2}, {1, 20}}, {{"bad"}}}}},
        {"MajorityNamesDump", flipped_twice, other, {{"good", chip}, {"good too", chip}},
            {even_read, even_read}, {{"reads-differ", A, {{0, 2}, {1, 20}}, {{""}}}}},

        // === Every limit, a row on each side.
        // A read is matched from 75% of the places compared (here all 32,768) agreeing.
        {"Agrees75PercentExactly", chip, other,
            {{"r", changed_at(chip, first_places(8192), whole_byte)}},
            {even_read}, {{"reads-differ", A, {{1, 8192}}}}},
        {"AgreesBelow75Percent", chip, other,
            {{"r", changed_at(chip, first_places(8193), whole_byte)}},
            {none}, {{"read-unmatched", both, {{0, 24575}, {1, dump_size}}}}},
        // 256 places compared at least.
        {"Compares256Places", data_at(256), other, {{"r", data_at(256)}}, {even_read},
            {{"reads-agree", A}}},
        {"Compares255Places", data_at(255), other, {{"r", data_at(255)}}, {none},
            {{"read-unmatched", both, {{1, 255}, {3, 255}}}}},
        // A pattern is named from 8 differing places.
        {"EightPlacesNamePattern", chip, other,
            {{"r", changed_at(chip, spaced(8), bit_flipped(3))}},
            {even_read}, {differ_as(A, reads_pattern_data_bit, 3)}},
        {"SevenPlacesNameNone", chip, other, {{"r", changed_at(chip, spaced(7), bit_flipped(3))}},
            {even_read}, {differ_as(A, reads_pattern_none)}},
        // An address line at 90% of the places judged, and 8 judged at least.
        {"AddressLineAt90Percent", chip, other,
            {{"r", changed_at(changed_at(chip, mirror_places(chip, 90, 0), a5_mirror),
                              spaced(10, 0x6000), whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_address_line, 5)}},
        {"AddressLineAt89Percent", chip, other,
            {{"r", changed_at(changed_at(chip, mirror_places(chip, 89, 0), a5_mirror),
                              spaced(11, 0x6000), whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_whole_bytes)}},
        {"AddressLineJudgedAt8", chip, other,
            {{"r", changed_at(chip, mirror_places(chip, 8, 0), a5_mirror)}},
            {even_read}, {differ_as(A, reads_pattern_address_line, 5)}},
        // The eighth place's mirror is erased in both: it is not judged.
        {"AddressLineJudgedAt7", with_mirror_erased, other,
            {{"r", changed_at(changed_at(with_mirror_erased, mirror_places(chip, 7, 0), a5_mirror),
                              {0x6000}, whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_whole_bytes)}},
        // A data bit alone at 90% of the differing bytes.
        {"DataBitAt90Percent", chip, other,
            {{"r", changed_at(changed_at(chip, spaced(90), bit_flipped(3)), spaced(10, 0x6000),
                              whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_data_bit, 3)}},
        {"DataBitAt89Percent", chip, other,
            {{"r", changed_at(changed_at(chip, spaced(89), bit_flipped(3)), spaced(11, 0x6000),
                              whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_single_bits)}},
        // Runs: half of the differing places beside another.
        {"RunsAt50Percent", chip, other,
            {{"r", changed_at(chip, pairs_and_alone(25, 50), whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_runs, 50)}},
        {"RunsAt49Percent", chip, other,
            {{"r", changed_at(chip, joined(pairs_and_alone(23, 51), {0x3000, 0x3001, 0x3002}),
                              whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_whole_bytes)}},
        // Single bits at 80% of the differing bytes.
        {"SingleBitsAt80Percent", chip, other,
            {{"r", changed_at(bits_in_turn(chip, spaced(80)), spaced(20, 0x6000), whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_single_bits)}},
        {"SingleBitsAt79Percent", chip, other,
            {{"r", changed_at(bits_in_turn(chip, spaced(79)), spaced(21, 0x6000), whole_byte)}},
            {even_read}, {differ_as(A, reads_pattern_whole_bytes)}},
    };
    // clang-format on
}

// Each row becomes a test of its own, such as Reads/ReadCheck.Findings/ThreeGoodReads. The prefix
// from the instantiation keeps this suite apart from the plain ReadCheck tests further down, which
// do not use this fixture.
class ReadCheck : public ::testing::TestWithParam<ReadRow> {};

TEST_P(ReadCheck, Findings) {
    const ReadRow& row = GetParam();
    const CheckOutcome outcome = check(row.even, row.odd, row.reads);
    EXPECT_EQ(outcome.matches, row.matches) << "found:" << listed(outcome.findings);
    for (const auto& expected : row.must) {
        // The finding may stand anywhere in the list, but one and the same finding has to meet
        // every condition; a code from one and a number from another do not add up to a match.
        const bool found = std::any_of(
            outcome.findings.begin(), outcome.findings.end(), [&](const Finding& finding) {
                const bool numbers_match = std::all_of(
                    expected.numbers.begin(), expected.numbers.end(), [&](const auto& at) {
                        // The index is tested before it is used, so a finding with fewer numbers
                        // than the row asks for counts as no match instead of being read past its
                        // end.
                        return at.first < finding.numbers.size() &&
                               finding.numbers[at.first] == at.second;
                    });
                // Made a std::string so that == compares the text; between two plain character
                // pointers it would compare addresses. The names are looked at when the row gives
                // them, and then must be the whole list in its order.
                return std::string(code_name(finding.code)) == expected.code &&
                       finding.dump == expected.dump && numbers_match &&
                       (!expected.names || finding.names == *expected.names);
            });
        EXPECT_TRUE(found) << "no \"" << expected.code << "\" about " << dump_label(expected.dump)
                           << " as expected; found:" << listed(outcome.findings);
    }
    // The findings of check_dumps come first in the outcome and those about the reads follow, so
    // their number is the index where the reads' findings begin. Running the same dumps without
    // reads gives it, and the loop below starts there, so a row is not failed by what the dumps
    // alone give.
    const std::size_t dumps_findings =
        check_dumps(contents_of(row.even), contents_of(row.odd)).size();
    for (const char* code : row.must_not) {
        for (std::size_t at = dumps_findings; at < outcome.findings.size(); ++at) {
            EXPECT_NE(std::string(code_name(outcome.findings[at].code)), code)
                << "found:" << listed(outcome.findings);
        }
    }
}

// ValuesIn copies the rows, and read_rows() runs while the tests are registered, before the body
// of a test does.
INSTANTIATE_TEST_SUITE_P(Reads, ReadCheck, ::testing::ValuesIn(read_rows()),
                         [](const ::testing::TestParamInfo<ReadRow>& info) {
                             // GoogleTest accepts letters, digits and underscores here, and each
                             // name must be unique within the suite, so a new row needs a name of
                             // that kind.
                             return std::string(info.param.name);
                         });

// Every branch of the reads' sentences, and its exact line: the reads' findings alone, after
// those of check_dumps.
struct SentenceRow {
    const char* name;
    Bytes even;
    Bytes odd;
    Reads reads;
    // The complete list in its order: an extra, missing or swapped line fails the row, unlike
    // `must` in ReadRow. A read of another size has two lines, its size first and then its
    // agreement.
    std::vector<std::string> lines;
};

void PrintTo(const SentenceRow& row, std::ostream* out) { *out << row.name; }

// The erased chip with a stream's size: more than 65,536 bytes, of which 65,537 were read.
std::vector<SentenceRow> sentence_rows() {
    // The seeds are part of the expected text. Changing one, or the way pattern() makes its bytes,
    // changes the counts and percentages in the sentences below.
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    // Places where either byte is 0xFF or 0x00 are not compared. For two random chips that leaves
    // about 32,768 * (254/256) * (254/256), or 32,258 places, which is why the sentences speak of
    // 32,241 and 32,251 and not of the full size.
    const Bytes another_rom = pattern(dump_size, 77);
    // Bit 7 is set in each byte of this chip, so when bits_in_turn flips the eight bits at eight
    // places, the last flip always goes towards 0. The split of 5 and 3 expected in TowardsOne
    // comes from this seed's bytes.
    const Bytes chip = data_chip(7);
    // Used as a read and, in MajorityNamesDump, as the dump. In MajorityNamesTwo it is outvoted at
    // 0x0123 and the third read at 0x0200, so each is named for a different place.
    const Bytes one_changed = changed_at(even, {0x0123}, whole_byte);
    // clang-format off
    return {
        {"OneReadAgrees", even, odd, {{"MT32A-2.BIN", even}}, {
            "MT32A.BIN: reads-agree: the dump and its further read agree in every byte."}},
        {"TwoReadsAgree", even, odd, {{"a", odd}, {"b", odd}}, {
            "MT32B.BIN: reads-agree: the dump and its 2 further reads agree in every byte."}},
        {"DifferInOnePlace", even, odd, {{"again", one_changed}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 1 place, at 0x0123. "
            "Clean the pins, reseat the chip, read it again until the reads agree, and use a read "
            "that the others agree with as the dump."}},
        {"DifferInTwoPlaces", even, odd,
            {{"again", changed_at(even, {0x0001, 0x7FFF}, whole_byte)}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 2 places, the first "
            "at 0x0001 and 0x7FFF. Clean the pins, reseat the chip, read it again until the reads "
            "agree, and use a read that the others agree with as the dump."}},
        {"AddressLine", chip, odd,
            {{"again", changed_at(chip, mirror_places(chip, 9, 0x100), a5_mirror)}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 9 places, the first "
            "at 0x0100, 0x0140 and 0x0180. At 9 of the 9 differing bytes where it can be told, a "
            "read holds the byte whose address differs in A5: the contact of address pin A5 (pin "
            "5) seems unreliable. Clean the pins, reseat the chip, read it again until the reads "
            "agree, and use a read that the others agree with as the dump."}},
        {"DataBit", even, odd, {{"again", changed_at(even, spaced(10, 0x200), bit_flipped(6))}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 10 places, the "
            "first at 0x0200, 0x0240 and 0x0280. 10 of the 10 differing bytes differ in data bit "
            "D6 alone: the contact of data pin D6 (pin 18) seems unreliable. Clean the pins, "
            "reseat the chip, read it again until the reads agree, and use a read that the others "
            "agree with as the dump."}},
        {"Runs", even, odd, {{"again", changed_at(even, pairs_and_alone(5, 0), whole_byte)}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 10 places, the "
            "first at 0x0000, 0x0001 and 0x0040. 10 of the 10 places lie beside another that "
            "differs: the chip's contact in the reader seems unreliable: check its pins and how "
            "it sits. Clean the pins, reseat the chip, read it again until the reads agree, and "
            "use a read that the others agree with as the dump."}},
        {"TowardsOne", chip, odd, {{"again", bits_in_turn(chip, spaced(8))}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 8 places, the first "
            "at 0x0000, 0x0040 and 0x0080. 8 of the 8 differing bytes differ in a single bit, 5 "
            "towards 1 and 3 towards 0: mostly towards 1, as weak cells that lose their charge "
            "read. Clean the pins, reseat the chip, read it again until the reads agree, and use "
            "a read that the others agree with as the dump."}},
        {"TowardsZero", chip, odd, {{"again", changed_at(chip, spaced(8), lowest_one_cleared)}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 8 places, the first "
            "at 0x0000, 0x0040 and 0x0080. 8 of the 8 differing bytes differ in a single bit, 0 "
            "towards 1 and 8 towards 0: mostly towards 0, as a marginal read gives. Clean the "
            "pins, reseat the chip, read it again until the reads agree, and use a read that the "
            "others agree with as the dump."}},
        {"WholeBytes", even, odd, {{"again", changed_at(even, spaced(8), whole_byte)}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 8 places, the first "
            "at 0x0000, 0x0040 and 0x0080. Whole bytes differ, in no pattern of one pin or of "
            "runs: the chip or the reader seems unreliable. Clean the pins, reseat the chip, read "
            "it again until the reads agree, and use a read that the others agree with as the "
            "dump."}},
        {"MajorityNamesTwo", even, odd,
            {{"one", one_changed}, {"two", even}, {"three", changed_at(even, {0x0200}, whole_byte)}},
            {
            "MT32A.BIN: reads-differ: the dump and its 3 further reads differ in 2 places, the "
            "first at 0x0123 and 0x0200. Differing from the byte-wise majority of the reads: one "
            "and three. Clean the pins, reseat the chip, read it again until the reads agree, and "
            "use a read that the others agree with as the dump."}},
        {"MajorityNamesDump", one_changed, odd, {{"one", even}, {"two", even}}, {
            "MT32A.BIN: reads-differ: the dump and its 2 further reads differ in 1 place, at "
            "0x0123. Differing from the byte-wise majority of the reads: the dump. Clean the "
            "pins, reseat the chip, read it again until the reads agree, and use a read that the "
            "others agree with as the dump."}},
        {"Unmatched", even, odd, {{"other.bin", another_rom}}, {
            "MT32A.BIN and MT32B.BIN: read-unmatched: other.bin matches neither dump: it agrees "
            "with MT32A.BIN at 0% of 32,241 places and with MT32B.BIN at 0% of 32,251 places, "
            "where a read of the chip agrees at 75% or more: is it a read of another ROM, or of "
            "another version of the firmware?"}},
        // 74.99% is below 75%: the share is never rounded up.
        {"UnmatchedJustBelow", chip, data_chip(8),
            {{"r", changed_at(chip, first_places(8193), whole_byte)}}, {
            "MT32A.BIN and MT32B.BIN: read-unmatched: r matches neither dump: it agrees with "
            "MT32A.BIN at 74% of 32,768 places and with MT32B.BIN at 1% of 32,768 places, where a "
            "read of the chip agrees at 75% or more: is it a read of another ROM, or of another "
            "version of the firmware?"}},
        {"UnmatchedTooLittle", even, odd, {{"blank.bin", data_at(10)}}, {
            "MT32A.BIN and MT32B.BIN: read-unmatched: blank.bin holds too little data to match to "
            "a dump: fewer than 256 places could be compared with either, where neither byte is "
            "0xFF or 0x00 and not both are fill."}},
        {"UnmatchedOneTooFew", data_at(300), data_at(10), {{"x", pattern(dump_size, 5)}}, {
            "MT32A.BIN and MT32B.BIN: read-unmatched: x matches neither dump: it agrees with "
            "MT32A.BIN at 1% of 298 places and with MT32B.BIN at too few places to tell (9), "
            "where a read of the chip agrees at 75% or more: is it a read of another ROM, or of "
            "another version of the firmware?"}},
        {"UnmatchedAgreeing", even, odd, {{"x1", another_rom}, {"x2", another_rom}}, {
            "MT32A.BIN and MT32B.BIN: read-unmatched: x1 matches neither dump: it agrees with "
            "MT32A.BIN at 0% of 32,241 places and with MT32B.BIN at 0% of 32,251 places, where a "
            "read of the chip agrees at 75% or more: is it a read of another ROM, or of another "
            "version of the firmware? It agrees with x2, which matches neither dump either.",
            "MT32A.BIN and MT32B.BIN: read-unmatched: x2 matches neither dump: it agrees with "
            "MT32A.BIN at 0% of 32,241 places and with MT32B.BIN at 0% of 32,251 places, where a "
            "read of the chip agrees at 75% or more: is it a read of another ROM, or of another "
            "version of the firmware? It agrees with x1, which matches neither dump either."}},
        {"UnmatchedAgreeingWithTwo", even, odd,
            {{"x1", another_rom}, {"x2", another_rom}, {"x3", another_rom}}, {
            "MT32A.BIN and MT32B.BIN: read-unmatched: x1 matches neither dump: it agrees with "
            "MT32A.BIN at 0% of 32,241 places and with MT32B.BIN at 0% of 32,251 places, where a "
            "read of the chip agrees at 75% or more: is it a read of another ROM, or of another "
            "version of the firmware? It agrees with x2 and x3, which match neither dump either.",
            "MT32A.BIN and MT32B.BIN: read-unmatched: x2 matches neither dump: it agrees with "
            "MT32A.BIN at 0% of 32,241 places and with MT32B.BIN at 0% of 32,251 places, where a "
            "read of the chip agrees at 75% or more: is it a read of another ROM, or of another "
            "version of the firmware? It agrees with x1 and x3, which match neither dump either.",
            "MT32A.BIN and MT32B.BIN: read-unmatched: x3 matches neither dump: it agrees with "
            "MT32A.BIN at 0% of 32,241 places and with MT32B.BIN at 0% of 32,251 places, where a "
            "read of the chip agrees at 75% or more: is it a read of another ROM, or of another "
            "version of the firmware? It agrees with x1 and x2, which match neither dump either."}},
        {"Both", even, even, {{"same.bin", even}}, {
            "MT32A.BIN and MT32B.BIN: read-both: same.bin matches both dumps, so the two hold "
            "much the same bytes: was one chip read twice?"}},
        {"SizeShort", even, odd, {{"half.bin", Bytes(even.begin(), even.begin() + 0x4000)}}, {
            "MT32A.BIN: read-size: half.bin holds 16,384 bytes, and the dump 32,768 bytes: only "
            "the places that both hold were compared.",
            "MT32A.BIN: reads-agree: the dump and its further read agree in every byte."}},
        {"SizeLonger", even, odd, {{"27C512.bin", joined(even, even)}}, {
            "MT32A.BIN: read-size: 27C512.bin holds 65,536 bytes, and the dump 32,768 bytes: only "
            "the places that both hold were compared.",
            "MT32A.BIN: reads-agree: the dump and its further read agree in every byte."}},
        {"EachWayAsOften", chip, odd, {{"again", flipped_each_way(chip, 8)}}, {
            "MT32A.BIN: reads-differ: the dump and its further read differ in 8 places, the first "
            "at 0x0000, 0x0040 and 0x0080. 8 of the 8 differing bytes differ in a single bit, 4 "
            "towards 1 and 4 towards 0: as a marginal read or weak cells give. Clean the pins, "
            "reseat the chip, read it again until the reads agree, and use a read that the others "
            "agree with as the dump."}},
    };
    // clang-format on
}

// A fixture of its own, since TestWithParam takes a single parameter type and these rows are of
// another type than those of ReadCheck.
class ReadSentence : public ::testing::TestWithParam<SentenceRow> {};

// Skips as many findings as check_dumps gives for the same dumps, prints the rest with
// finding_line, and compares the two lists whole, so that wording, numbers and order are all held
// fast.
TEST_P(ReadSentence, WordForWord) {
    const SentenceRow& row = GetParam();
    const CheckOutcome outcome = check(row.even, row.odd, row.reads);
    const std::size_t dumps_findings =
        check_dumps(contents_of(row.even), contents_of(row.odd)).size();
    std::vector<std::string> lines;
    for (std::size_t at = dumps_findings; at < outcome.findings.size(); ++at) {
        lines.push_back(finding_line(outcome.findings[at]));
    }
    EXPECT_EQ(lines, row.lines);
}

INSTANTIATE_TEST_SUITE_P(EveryBranch, ReadSentence, ::testing::ValuesIn(sentence_rows()),
                         [](const ::testing::TestParamInfo<SentenceRow>& info) {
                             return std::string(info.param.name);
                         });

// Every address line and every data bit, unreliable, is named, with its pin of the 28-pin
// package.
TEST(ReadCheck, EveryLineAndBitNamedWithItsPin) {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    // Checks a spoiled read of the even chip, and looks for the words inside the sentence of a
    // reads-differ finding. A search for a part leaves open the counts and places around it, which
    // vary with the seed.
    const auto named = [&](const Bytes& read, const std::string& words) {
        const CheckOutcome outcome = check(even, odd, {{"read", read}});
        const bool found = std::any_of(
            outcome.findings.begin(), outcome.findings.end(), [&](const Finding& finding) {
                return finding.code == Code::reads_differ &&
                       finding_sentence(finding).find(words) != std::string::npos;
            });
        EXPECT_TRUE(found) << "no \"" << words << "\"; found:" << listed(outcome.findings);
    };
    // Indexed by address line: A0 is on pin 10 and A14 on pin 27. The numbers are written out
    // here, apart from the checked code, so a wrong pin in a sentence shows.
    const int address_pins[] = {10, 9, 8, 7, 6, 5, 4, 3, 25, 24, 21, 23, 2, 26, 27};
    for (int line = 0; line < 15; ++line) {
        // The words include the pin in brackets straight after the line, so "A1 (pin 9)" is not
        // found in a sentence about A10. Each line has a seed of its own, 20 to 34, and the data
        // bits below take 40 to 47.
        named(address_line_unreliable(even, line, 300, 20 + static_cast<unsigned>(line)),
              "address pin A" + std::to_string(line) + " (pin " +
                  std::to_string(address_pins[line]) + ")");
    }
    // Indexed by data bit. The step from 13 to 15 is right: pin 14 is the ground of this package.
    const int data_pins[] = {11, 12, 13, 15, 16, 17, 18, 19};
    for (int bit = 0; bit < 8; ++bit) {
        // A random bit equals the chip's own about half of the time, so 300 places leave some 150
        // that differ, far more than the 8 from which a pattern is named.
        named(data_bit_unreliable(even, bit, 300, 40 + static_cast<unsigned>(bit)),
              "data pin D" + std::to_string(bit) + " (pin " + std::to_string(data_pins[bit]) + ")");
    }
}

// Three good reads leave nothing against the image: notes alone, as the console's status 0.
TEST(ReadCheck, GoodReadsGiveNotesAlone) {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    const CheckOutcome outcome = check(even, odd, {{"a", even}, {"b", odd}, {"c", even}});
    for (const Finding& finding : outcome.findings) {
        // The loop takes in the findings about the dumps too, so the two patterns must themselves
        // give nothing graver than a note.
        EXPECT_EQ(code_kind(finding.code), Kind::note) << finding_line(finding);
    }
}

// The places where the reads differ, per dump: the page marks them in its pictures.
TEST(ReadCheck, DifferingPlacesFlagged) {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    Bytes read = odd;
    read[0x10] ^= 0x81;
    // 0x7FFF is the last place of the dump, so a comparison that stopped one byte early would miss
    // it.
    read[0x7FFF] ^= 0x81;
    // The read of the odd chip is given first, so the flags must go by the dump that a read
    // matches and not by the order of the reads: index 0 is the even dump, index 1 the odd.
    const CheckOutcome outcome = check(even, odd, {{"odd again", read}, {"even again", even}});
    // ASSERT, not EXPECT: it ends the test on a wrong size, before the loop below indexes the
    // flags up to dump_size.
    ASSERT_EQ(outcome.differing_places[0].size(), dump_size);
    ASSERT_EQ(outcome.differing_places[1].size(), dump_size);
    EXPECT_EQ(std::count(outcome.differing_places[0].begin(), outcome.differing_places[0].end(), 1),
              0);
    std::vector<std::size_t> flagged;
    for (std::size_t place = 0; place < dump_size; ++place) {
        if (outcome.differing_places[1][place] != 0) {
            flagged.push_back(place);
        }
    }
    EXPECT_EQ(flagged, (std::vector<std::size_t>{0x10, 0x7FFF}));
}

// A read that is a stream, read a byte past 64 KiB, holds more than that.
TEST(ReadCheck, StreamReadSize) {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    // Twice 32,768 bytes and one more make 65,537. The first half equals the even dump, which is
    // why the read is matched to MT32A.BIN.
    const Bytes stream = joined(joined(even, even), {0x00});
    // The read's contents are built by hand because contents_of always says that the size is
    // exact. Here 0x10000 bytes are handed over, the size is 65,537, and the last value marks it
    // as a lower bound, so the sentence says "more than 65,536 bytes" and not the number read.
    const CheckOutcome outcome =
        check_dumps_and_reads(contents_of(even), contents_of(odd),
                              {{"zero device", {stream.data(), 0x10000, stream.size(), true}}});
    // Guards the index that follows. Taking the first finding as the one about the read also
    // relies on the two dumps giving none of their own.
    ASSERT_FALSE(outcome.findings.empty());
    EXPECT_EQ(finding_line(outcome.findings[0]),
              "MT32A.BIN: read-size: zero device holds more than 65,536 bytes, and the dump "
              "32,768 bytes: only the places that both hold were compared.");
}

// The line after no fault, by how many reads of each chip were compared: a read of both dumps,
// or of neither, is none.
TEST(ReadCheck, NoFaultLine) {
    const auto A = ReadMatch::even;
    const auto B = ReadMatch::odd;
    // The words "further read" go with the first count that is not none, and that count sets
    // singular or plural: "1 further read of MT32A.BIN and 2 of MT32B.BIN", but "none of MT32A.BIN
    // and 2 further reads of MT32B.BIN". The row B, A, B shows that the counts go by chip,
    // whatever the order of the reads.
    const std::vector<std::pair<std::vector<ReadMatch>, std::string>> rows = {
        {{}, "No fault found in MT32A.BIN and MT32B.BIN."},
        {{ReadMatch::both, ReadMatch::none}, "No fault found in MT32A.BIN and MT32B.BIN."},
        {{A},
         "No fault found in MT32A.BIN and MT32B.BIN, with 1 further read of MT32A.BIN and "
         "none of MT32B.BIN compared."},
        {{B, A, B},
         "No fault found in MT32A.BIN and MT32B.BIN, with 1 further read of MT32A.BIN "
         "and 2 of MT32B.BIN compared."},
        {{B},
         "No fault found in MT32A.BIN and MT32B.BIN, with none of MT32A.BIN and 1 further "
         "read of MT32B.BIN compared."},
        {{A, A, B, ReadMatch::both},
         "No fault found in MT32A.BIN and MT32B.BIN, with 2 further "
         "reads of MT32A.BIN and 1 of MT32B.BIN compared."},
        {{B, B},
         "No fault found in MT32A.BIN and MT32B.BIN, with none of MT32A.BIN and 2 further "
         "reads of MT32B.BIN compared."},
    };
    for (const auto& [matches, line] : rows) {
        EXPECT_EQ(no_fault_line(matches), line);
    }
}

// With no reads, the outcome is check_dumps's, and every place is unflagged.
TEST(ReadCheck, NoReadsIsCheckDumps) {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = even;
    const CheckOutcome outcome = check(even, odd, {});
    const std::vector<Finding> alone = check_dumps(contents_of(even), contents_of(odd));
    // Ends the test if the lists differ in length, since the loop below indexes both by the length
    // of one.
    ASSERT_EQ(outcome.findings.size(), alone.size());
    for (std::size_t at = 0; at < alone.size(); ++at) {
        EXPECT_EQ(finding_line(outcome.findings[at]), finding_line(alone[at]));
    }
    EXPECT_TRUE(outcome.matches.empty());
    // Without reads the flags are still there, one zero for each byte of the dump, so a caller can
    // index them by place without asking whether reads were given.
    EXPECT_EQ(outcome.differing_places[0], std::vector<unsigned char>(dump_size, 0));
}

}  // namespace
