// Further reads of the chips, compared with the dumps: each read matched to the dump that it
// agrees with, then each dump compared with its reads, byte by byte, and the places where they
// differ weighed for the pattern that a faulty contact or weak cells leave.
//
// Map: the limits; Plane, a dump or a read as the comparison sees it; agreement, the measure of
// `identical` taken the best of three ways, and matching by it; the comparison of one dump with
// its reads (the reference, the differing bytes, their pattern); check_dumps_and_reads; the words
// of the sentences (read_sentence) and no_fault_line.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dump_check.h"
#include "fill_runs.h"
#include "grouped_count.h"

namespace {

constexpr std::size_t places = dump_places;
constexpr unsigned char erased = 0xFF;
constexpr unsigned char no_contact = 0x00;
constexpr std::size_t percent = 100;
// A 27C256 has address lines A0 to A14, and 8 data bits.
constexpr int address_lines = 15;
constexpr int data_bits = 8;
// Agreement is measured as `identical` measures it: only at places where neither byte is 0x00
// or 0xFF and not both lie in a run of 16 or more equal bytes, and over 256 such places at least.
constexpr std::size_t least_compared = 256;
// Over real firmware, every kind of bad read of a chip agreed with its dump at 79% or more, the
// other chip at 66% at most, and another ROM at 9% at most.
constexpr std::size_t match_percent = 75;
// Fewer differing places than this name no pattern.
constexpr std::size_t least_pattern_places = 8;
// The patterns' limits, in the order that they are tested.
constexpr std::size_t address_line_percent = 90;
constexpr std::size_t least_address_judged = 8;
constexpr std::size_t data_bit_percent = 90;
constexpr std::size_t runs_percent = 50;
constexpr std::size_t single_bit_percent = 80;
// How many of the first differing places a finding names.
constexpr std::size_t first_places_named = 3;

// A dump or a read as the comparison sees it: its first 32 KiB, 0xFF past its end, how many of
// them the file holds, and each place's kind: is_data where its byte is neither 0x00 nor 0xFF,
// in_fill where it lies in a run of 16 or more equal bytes. Two planes are compared at a place
// where the two kinds, and-ed, are is_data alone.
constexpr unsigned char is_data = 1;
constexpr unsigned char in_fill = 2;
// A file that holds the 32 KiB whole is read where it lies; a shorter one is copied, and padded.
// The kinds are all written once made, so they are made unfilled: filling 32 KiB first would cost
// as much as comparing them.
struct Plane {
    const unsigned char* bytes;
    std::size_t length;
    std::vector<unsigned char> padded;
    std::unique_ptr<unsigned char[]> kinds;
};

Plane plane_of(const DumpContents& contents) {
    std::size_t held = contents.bytes != nullptr ? contents.bytes_read : 0;
    if (held > contents.size) {
        held = static_cast<std::size_t>(contents.size);
    }
    held = std::min(held, places);
    Plane plane{contents.bytes, held, {}, nullptr};
    if (held < places) {
        plane.padded.assign(contents.bytes, contents.bytes + held);
        plane.padded.resize(places, erased);
        plane.bytes = plane.padded.data();
    }
    // make_unique would fill them with zeros.
    plane.kinds.reset(new unsigned char[places]);
    const unsigned char* const bytes = plane.bytes;
    unsigned char* const kinds = plane.kinds.get();
    for (std::size_t place = 0; place < places; ++place) {
        kinds[place] = bytes[place] != erased && bytes[place] != no_contact ? is_data : 0;
    }
    mark_fill_runs(bytes, places, kinds, in_fill);
    return plane;
}

struct Agreement {
    std::size_t agreeing;
    std::size_t compared;
};

bool agrees(const Agreement& agreement) {
    return agreement.compared >= least_compared &&
           agreement.agreeing * percent >= agreement.compared * match_percent;
}

// How far the read agrees with the other plane, in three ways, each costlier than the one before:
// byte for byte; with one data bit ignored, as a read with an open data pin gives; and with one
// address line allowed to read its mirror, as a read with a loose address pin gives. Byte for byte
// alone does not do: such reads agree at about half of the places. The loops read through
// pointers and count without a branch, so that the compiler counts many places at once.

Agreement plain_agreement(const Plane& read, const Plane& other) {
    const unsigned char* const bytes = read.bytes;
    const unsigned char* const others = other.bytes;
    const unsigned char* const kinds = read.kinds.get();
    const unsigned char* const other_kinds = other.kinds.get();
    // Counted in bytes a chunk at a time, which the compiler adds up 16 or 32 at once: no chunk
    // counts past 255.
    constexpr std::size_t chunk = 128;
    std::size_t compared = 0;
    std::size_t agreeing = 0;
    for (std::size_t start = 0; start < places; start += chunk) {
        unsigned char chunk_compared = 0;
        unsigned char chunk_agreeing = 0;
        for (std::size_t place = start; place < start + chunk; ++place) {
            const unsigned char counted = (kinds[place] & other_kinds[place]) == is_data ? 1 : 0;
            chunk_compared = static_cast<unsigned char>(chunk_compared + counted);
            chunk_agreeing = static_cast<unsigned char>(
                chunk_agreeing + (counted & (bytes[place] == others[place] ? 1 : 0)));
        }
        compared += chunk_compared;
        agreeing += chunk_agreeing;
    }
    return {agreeing, compared};
}

std::size_t data_bit_agreement(const Plane& read, const Plane& other) {
    constexpr std::size_t byte_values = 256;
    std::array<std::size_t, byte_values> differences{};
    for (std::size_t place = 0; place < places; ++place) {
        if ((read.kinds[place] & other.kinds[place]) == is_data) {
            ++differences[read.bytes[place] ^ other.bytes[place]];
        }
    }
    std::size_t best = differences[0];
    for (int bit = 0; bit < data_bits; ++bit) {
        best = std::max(best, differences[0] + differences[std::size_t{1} << bit]);
    }
    return best;
}

std::size_t mirror_agreement(const Plane& read, const Plane& other) {
    const unsigned char* const bytes = read.bytes;
    const unsigned char* const others = other.bytes;
    const unsigned char* const kinds = read.kinds.get();
    const unsigned char* const other_kinds = other.kinds.get();
    const auto agrees_at = [&](std::size_t place, std::size_t mirror) -> std::size_t {
        const unsigned char byte = bytes[place];
        const std::size_t counted = (kinds[place] & other_kinds[place]) == is_data ? 1U : 0U;
        const std::size_t same = byte == others[place] ? 1U : 0U;
        const std::size_t mirrored = byte == others[mirror] ? 1U : 0U;
        return counted & (same | mirrored);
    };
    std::size_t best = 0;
    for (int line = 0; line < address_lines; ++line) {
        const std::size_t step = std::size_t{1} << line;
        std::size_t agreeing = 0;
        for (std::size_t block = 0; block < places; block += 2 * step) {
            for (std::size_t place = block; place < block + step; ++place) {
                agreeing += agrees_at(place, place + step) + agrees_at(place + step, place);
            }
        }
        best = std::max(best, agreeing);
    }
    return best;
}

// The read's agreement with each plane, each way taken only where no plane agrees in the ways
// before it: a read that agrees byte for byte is compared no further.
template <std::size_t count>
std::array<Agreement, count> agreements_of(const Plane& read,
                                           const std::array<const Plane*, count>& others) {
    std::array<Agreement, count> found{};
    const auto any_agrees = [&] {
        return std::any_of(found.begin(), found.end(),
                           [](const Agreement& one) { return agrees(one); });
    };
    for (std::size_t at = 0; at < count; ++at) {
        found[at] = plain_agreement(read, *others[at]);
    }
    if (!any_agrees()) {
        for (std::size_t at = 0; at < count; ++at) {
            found[at].agreeing =
                std::max(found[at].agreeing, data_bit_agreement(read, *others[at]));
        }
    }
    if (!any_agrees()) {
        for (std::size_t at = 0; at < count; ++at) {
            found[at].agreeing = std::max(found[at].agreeing, mirror_agreement(read, *others[at]));
        }
    }
    return found;
}

// A byte of one read that differs from the reference at a place.
struct Difference {
    std::size_t place;
    unsigned char reference;
    unsigned char read;
};

unsigned bit_count(unsigned value) {
    unsigned count = 0;
    for (; value != 0; value &= value - 1) {
        ++count;
    }
    return count;
}

using Pattern = std::array<std::uint64_t, 4>;

// The address line whose mirror's byte the differing bytes hold at 90% or more of the places
// where that byte is data, at least 8 of them, the one with the most if several; or none.
Pattern address_line_pattern(const std::vector<Difference>& differences,
                             const std::vector<unsigned char>& reference) {
    Pattern best{reads_pattern_none, 0, 0, 0};
    for (int line = 0; line < address_lines; ++line) {
        const std::size_t step = std::size_t{1} << line;
        std::size_t judged = 0;
        std::size_t mirrored = 0;
        for (const Difference& difference : differences) {
            const unsigned char mirror = reference[difference.place ^ step];
            const bool is_data_byte = mirror != erased && mirror != no_contact;
            judged += is_data_byte ? 1 : 0;
            mirrored += is_data_byte && difference.read == mirror ? 1 : 0;
        }
        if (judged >= least_address_judged && mirrored * percent >= judged * address_line_percent &&
            mirrored > best[2]) {
            best = {reads_pattern_address_line, static_cast<std::uint64_t>(line), mirrored, judged};
        }
    }
    return best;
}

// The differing bytes that differ in a single bit: in each bit alone, and towards 1 and 0.
struct SingleBits {
    std::array<std::size_t, data_bits> in_bit;
    std::size_t towards_one;
    std::size_t towards_zero;
};

SingleBits single_bits_of(const std::vector<Difference>& differences) {
    SingleBits single{};
    for (const Difference& difference : differences) {
        const unsigned flipped = difference.reference ^ difference.read;
        if (bit_count(flipped) != 1) {
            continue;
        }
        for (int bit = 0; bit < data_bits; ++bit) {
            single.in_bit[static_cast<std::size_t>(bit)] += flipped == (1U << bit) ? 1 : 0;
        }
        ++((difference.read & flipped) != 0 ? single.towards_one : single.towards_zero);
    }
    return single;
}

// The differing places that lie beside another.
std::size_t places_beside_another(const std::vector<unsigned char>& differing) {
    std::size_t beside = 0;
    for (std::size_t place = 0; place < places; ++place) {
        const bool before = place > 0 && differing[place - 1] != 0;
        const bool after = place + 1 < places && differing[place + 1] != 0;
        beside += differing[place] != 0 && (before || after) ? 1 : 0;
    }
    return beside;
}

// What the differences point to, tested in order: an address line whose mirror the differing
// bytes hold (judged only where that byte is data, and at 8 such places at least: that the places
// share an address bit is no test, as half of all places share any bit); one data bit alone;
// places in runs; single bits; and else whole bytes. Gives the pattern and its three numbers.
Pattern pattern_of(const std::vector<Difference>& differences,
                   const std::vector<unsigned char>& differing, std::size_t differing_count,
                   const std::vector<unsigned char>& reference) {
    if (differing_count < least_pattern_places) {
        return {reads_pattern_none, 0, 0, 0};
    }
    const Pattern address_line = address_line_pattern(differences, reference);
    if (address_line[0] != reads_pattern_none) {
        return address_line;
    }
    const std::size_t all = differences.size();
    const SingleBits single = single_bits_of(differences);
    for (int bit = 0; bit < data_bits; ++bit) {
        const std::size_t alone = single.in_bit[static_cast<std::size_t>(bit)];
        if (alone * percent >= all * data_bit_percent) {
            return {reads_pattern_data_bit, static_cast<std::uint64_t>(bit), alone, 0};
        }
    }
    const std::size_t beside_another = places_beside_another(differing);
    if (beside_another * percent >= differing_count * runs_percent) {
        return {reads_pattern_runs, beside_another, 0, 0};
    }
    if ((single.towards_one + single.towards_zero) * percent >= all * single_bit_percent) {
        return {reads_pattern_single_bits, single.towards_one, single.towards_zero, 0};
    }
    return {reads_pattern_whole_bytes, 0, 0, 0};
}

// A dump's reads as compared: the dump's plane first, then its further reads', with their names
// and each one's length of comparison.
struct Member {
    const Plane* plane;
    std::string name;  // "" for the dump
    std::size_t length;
};

// Flags each place where a read differs from the dump, over each read's length. The places are
// read through pointers, so that the compiler compares many at once.
void flag_differing(const std::vector<Member>& members, unsigned char* flags) {
    const unsigned char* const dump = members[0].plane->bytes;
    for (std::size_t member = 1; member < members.size(); ++member) {
        const unsigned char* const bytes = members[member].plane->bytes;
        const std::size_t length = members[member].length;
        for (std::size_t place = 0; place < length; ++place) {
            flags[place] =
                static_cast<unsigned char>(flags[place] | (bytes[place] != dump[place] ? 1U : 0U));
        }
    }
}

// The byte that most of the reads that hold the place hold; a tie goes to the dump, then to the
// earlier read.
unsigned char majority_at(const std::vector<Member>& members, std::size_t place) {
    std::size_t most = 0;
    unsigned char majority = members[0].plane->bytes[place];
    for (const Member& candidate : members) {
        const unsigned char value = candidate.plane->bytes[place];
        const auto holds = static_cast<std::size_t>(
            std::count_if(members.begin(), members.end(), [&](const Member& member) {
                return place < member.length && member.plane->bytes[place] == value;
            }));
        if (place < candidate.length && holds > most) {
            most = holds;
            majority = value;
        }
    }
    return majority;
}

// The next place from `place` on where a read differs, or `places`: most places differ in no
// read, and are passed 8 at a time.
std::size_t next_differing(const unsigned char* flags, std::size_t place) {
    constexpr std::size_t word_bytes = 8;
    while (place < places) {
        std::uint64_t word = 0;
        if (place % word_bytes == 0 && place + word_bytes <= places) {
            std::memcpy(&word, flags + place, word_bytes);
            if (word == 0) {
                place += word_bytes;
                continue;
            }
        }
        if (flags[place] != 0) {
            return place;
        }
        ++place;
    }
    return places;
}

// The dump compared with its reads: reads-agree where every read holds its bytes, else
// reads-differ. With the dump and one read, neither can be told to be the wrong one, and the
// dump is the reference; with three reads or more, the byte-wise majority is, and the finding
// names those that differ from it.
void compare_reads(const std::vector<Member>& members, DumpSide side,
                   std::vector<unsigned char>& differing, std::vector<Finding>& findings) {
    const std::uint64_t further = members.size() - 1;
    const bool by_majority = members.size() > 2;
    unsigned char* const flags = differing.data();
    flag_differing(members, flags);
    if (std::memchr(flags, 1, places) == nullptr) {
        findings.push_back({Code::reads_agree, side, {further}});
        return;
    }
    const unsigned char* const dump = members[0].plane->bytes;
    std::vector<unsigned char> reference(dump, dump + places);
    std::vector<Difference> differences;
    std::vector<bool> member_differs(members.size(), false);
    std::size_t differing_count = 0;
    std::vector<std::uint64_t> first_places;
    for (std::size_t place = next_differing(flags, 0); place < places;
         place = next_differing(flags, place + 1)) {
        ++differing_count;
        if (first_places.size() < first_places_named) {
            first_places.push_back(place);
        }
        if (by_majority) {
            reference[place] = majority_at(members, place);
        }
        for (std::size_t member = 0; member < members.size(); ++member) {
            const unsigned char value = members[member].plane->bytes[place];
            if (place < members[member].length && value != reference[place]) {
                differences.push_back({place, reference[place], value});
                member_differs[member] = true;
            }
        }
    }
    const Pattern pattern = pattern_of(differences, differing, differing_count, reference);
    Finding finding{Code::reads_differ,
                    side,
                    {further, differing_count, differences.size(), pattern[0], pattern[1],
                     pattern[2], pattern[3]}};
    finding.numbers.insert(finding.numbers.end(), first_places.begin(), first_places.end());
    for (std::size_t member = 0; by_majority && member < members.size(); ++member) {
        if (member_differs[member]) {
            finding.names.push_back(members[member].name);
        }
    }
    findings.push_back(finding);
}

ReadMatch match_of(const std::array<Agreement, 2>& agreements) {
    const bool with_even = agrees(agreements[0]);
    const bool with_odd = agrees(agreements[1]);
    if (with_even && with_odd) {
        return ReadMatch::both;
    }
    return with_even ? ReadMatch::even : with_odd ? ReadMatch::odd : ReadMatch::none;
}

// A read that matches no dump, with how far it agrees with each, and the others that match none
// but agree with it.
Finding unmatched_finding(std::size_t index, const std::vector<ReadContents>& reads,
                          const std::vector<Plane>& planes,
                          const std::array<Agreement, 2>& agreements,
                          const std::vector<ReadMatch>& matches) {
    Finding finding{Code::read_unmatched,
                    DumpSide::both,
                    {agreements[0].agreeing, agreements[0].compared, agreements[1].agreeing,
                     agreements[1].compared}};
    finding.names.push_back(reads[index].name);
    for (std::size_t other = 0; other < reads.size(); ++other) {
        if (other != index && matches[other] == ReadMatch::none &&
            agrees(agreements_of<1>(planes[index], {&planes[other]})[0])) {
            finding.names.push_back(reads[other].name);
        }
    }
    return finding;
}

// Each read's own findings, in the order given: one that matches no dump; one that matches both;
// one of another size than its dump's.
void add_read_findings(const std::vector<ReadContents>& reads, const std::vector<Plane>& planes,
                       const std::vector<std::array<Agreement, 2>>& agreements,
                       const std::array<const DumpContents*, 2>& dump_contents,
                       CheckOutcome& outcome) {
    for (std::size_t index = 0; index < reads.size(); ++index) {
        const ReadMatch match = outcome.matches[index];
        if (match == ReadMatch::none) {
            outcome.findings.push_back(
                unmatched_finding(index, reads, planes, agreements[index], outcome.matches));
            continue;
        }
        Finding finding{match == ReadMatch::both ? Code::read_both : Code::read_size,
                        match == ReadMatch::even  ? DumpSide::even
                        : match == ReadMatch::odd ? DumpSide::odd
                                                  : DumpSide::both,
                        {}};
        finding.names.push_back(reads[index].name);
        const DumpContents& read = reads[index].contents;
        const DumpContents& dump = *dump_contents[match == ReadMatch::odd ? 1 : 0];
        if (match != ReadMatch::both) {
            finding.numbers = {read.size, read.size_at_least ? 1U : 0U, dump.size,
                               dump.size_at_least ? 1U : 0U};
        }
        if (match == ReadMatch::both || read.size != dump.size ||
            read.size_at_least != dump.size_at_least) {
            outcome.findings.push_back(finding);
        }
    }
}

// Each dump with its reads, where it has any.
void compare_each_dump(const std::array<Plane, 2>& dumps, const std::vector<ReadContents>& reads,
                       const std::vector<Plane>& planes, CheckOutcome& outcome) {
    for (std::size_t dump = 0; dump < dumps.size(); ++dump) {
        const ReadMatch wanted = dump == 0 ? ReadMatch::even : ReadMatch::odd;
        std::vector<Member> members{{&dumps[dump], "", dumps[dump].length}};
        for (std::size_t index = 0; index < reads.size(); ++index) {
            if (outcome.matches[index] == wanted) {
                members.push_back({&planes[index], reads[index].name,
                                   std::min(planes[index].length, dumps[dump].length)});
            }
        }
        if (members.size() > 1) {
            compare_reads(members, dump == 0 ? DumpSide::even : DumpSide::odd,
                          outcome.differing_places[dump], outcome.findings);
        }
    }
}

}  // namespace

// The two dumps are told apart by their names at every call.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters)
CheckOutcome check_dumps_and_reads(const DumpContents& even, const DumpContents& odd,
                                   const std::vector<ReadContents>& reads) {
    CheckOutcome outcome;
    outcome.findings = check_dumps(even, odd);
    for (auto& flags : outcome.differing_places) {
        flags.assign(places, 0);
    }
    if (reads.empty()) {
        return outcome;
    }
    const std::array<Plane, 2> dumps{plane_of(even), plane_of(odd)};
    const std::array<const DumpContents*, 2> dump_contents{&even, &odd};
    std::vector<Plane> planes;
    planes.reserve(reads.size());
    std::vector<std::array<Agreement, 2>> agreements;
    for (const ReadContents& read : reads) {
        planes.push_back(plane_of(read.contents));
        agreements.push_back(agreements_of<2>(planes.back(), {dumps.data(), dumps.data() + 1}));
        outcome.matches.push_back(match_of(agreements.back()));
    }
    add_read_findings(reads, planes, agreements, dump_contents, outcome);
    compare_each_dump(dumps, reads, planes, outcome);
    return outcome;
}

namespace {

std::uint64_t number(const Finding& finding, std::size_t n) {
    return n < finding.numbers.size() ? finding.numbers[n] : 0;
}

std::string name(const Finding& finding, std::size_t n) {
    return n < finding.names.size() ? finding.names[n] : std::string();
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t at = 0; at < words.size(); ++at) {
        text += (at == 0 ? "" : at + 1 == words.size() ? " and " : ", ") + words[at];
    }
    return text;
}

// "32,768 bytes", "more than 65,536 bytes": a read that matched, and its dump, hold 256 bytes at
// least.
std::string bytes_held(std::uint64_t size, bool at_least) {
    return (at_least ? "more than " + grouped_count(size - 1) : grouped_count(size)) + " bytes";
}

// "0x01A0": a place of the dump, as a reader's software shows an address.
std::string place_value(std::uint64_t place) {
    static constexpr char digits[] = "0123456789ABCDEF";
    constexpr unsigned digit_bits = 4;
    constexpr unsigned digit_mask = 0xF;
    std::string text = "0x";
    for (int digit = 3; digit >= 0; --digit) {
        text += digits[(place >> (static_cast<unsigned>(digit) * digit_bits)) & digit_mask];
    }
    return text;
}

// How far the read agrees with one dump, or that too few places could be compared.
std::string agreement_words(const char* dump, std::uint64_t agreeing, std::uint64_t compared) {
    if (compared < least_compared) {
        return std::string("with ") + dump + " at too few places to tell (" +
               grouped_count(compared) + ")";
    }
    return std::string("with ") + dump + " at " + std::to_string(agreeing * percent / compared) +
           "% of " + grouped_count(compared) + " places";
}

std::string unmatched_sentence(const Finding& finding) {
    const std::string read = name(finding, 0);
    std::string sentence;
    if (number(finding, 1) < least_compared && number(finding, 3) < least_compared) {
        sentence = read +
                   " holds too little data to match to a dump: fewer than 256 places could be "
                   "compared with either, where neither byte is 0xFF or 0x00 and not both are "
                   "fill.";
    } else {
        sentence = read + " matches neither dump: it agrees " +
                   agreement_words("MT32A.BIN", number(finding, 0), number(finding, 1)) + " and " +
                   agreement_words("MT32B.BIN", number(finding, 2), number(finding, 3)) +
                   ", where a read of the chip agrees at 75% or more: is it a read of another "
                   "ROM, or of another version of the firmware?";
    }
    if (finding.names.size() > 1) {
        const std::vector<std::string> others(finding.names.begin() + 1, finding.names.end());
        sentence += " It agrees with " + listed(others) + ", which " +
                    (others.size() == 1 ? "matches" : "match") + " neither dump either.";
    }
    return sentence;
}

// The pins of a 27C256 in its 28-pin package, by address line and by data bit.
constexpr std::array<int, address_lines> address_pins{10, 9,  8,  7,  6, 5,  4, 3,
                                                      25, 24, 21, 23, 2, 26, 27};
constexpr std::array<int, data_bits> data_pins{11, 12, 13, 15, 16, 17, 18, 19};

std::string pattern_sentence(const Finding& finding) {
    const std::uint64_t places_differing = number(finding, 1);
    const std::uint64_t bytes_differing = number(finding, 2);
    const std::uint64_t first = number(finding, 4);
    const std::uint64_t second = number(finding, 5);
    const std::uint64_t third = number(finding, 6);
    switch (number(finding, 3)) {
        case reads_pattern_address_line:
            return std::string(" At ") + grouped_count(second) + " of the " + grouped_count(third) +
                   " differing bytes where it can be told, a read holds the byte whose address "
                   "differs in A" +
                   std::to_string(first % address_lines) + ": the contact of address pin A" +
                   std::to_string(first % address_lines) + " (pin " +
                   std::to_string(address_pins[first % address_lines]) + ") seems unreliable.";
        case reads_pattern_data_bit:
            return std::string(" ") + grouped_count(second) + " of the " +
                   grouped_count(bytes_differing) + " differing bytes differ in data bit D" +
                   std::to_string(first % data_bits) + " alone: the contact of data pin D" +
                   std::to_string(first % data_bits) + " (pin " +
                   std::to_string(data_pins[first % data_bits]) + ") seems unreliable.";
        case reads_pattern_runs:
            return std::string(" ") + grouped_count(first) + " of the " +
                   grouped_count(places_differing) +
                   " places lie beside another that differs: the chip's contact in the reader "
                   "seems unreliable: check its pins and how it sits.";
        case reads_pattern_single_bits:
            return std::string(" ") + grouped_count(first + second) + " of the " +
                   grouped_count(bytes_differing) + " differing bytes differ in a single bit, " +
                   grouped_count(first) + " towards 1 and " + grouped_count(second) +
                   " towards 0: " +
                   (first > second ? "mostly towards 1, as weak cells that lose their charge read."
                    : first < second ? "mostly towards 0, as a marginal read gives."
                                     : "as a marginal read or weak cells give.");
        case reads_pattern_whole_bytes:
            return " Whole bytes differ, in no pattern of one pin or of runs: the chip or the "
                   "reader seems unreliable.";
        default:
            break;
    }
    return "";
}

std::string differ_sentence(const Finding& finding) {
    const std::uint64_t further = number(finding, 0);
    const std::uint64_t differing = number(finding, 1);
    std::vector<std::string> firsts;
    // The first differing places follow the pattern's three numbers.
    constexpr std::size_t first_places_at = 7;
    for (std::size_t at = first_places_at; at < finding.numbers.size(); ++at) {
        firsts.push_back(place_value(finding.numbers[at]));
    }
    std::string sentence =
        (further == 1 ? std::string("the dump and its further read ")
                      : "the dump and its " + grouped_count(further) + " further reads ") +
        "differ in " +
        (differing == 1 ? std::string("1 place, at ")
                        : grouped_count(differing) + " places, the first at ") +
        listed(firsts) + ".";
    if (further > 1) {
        std::vector<std::string> named(finding.names.size());
        std::transform(finding.names.begin(), finding.names.end(), named.begin(),
                       [](const std::string& read) { return read.empty() ? "the dump" : read; });
        sentence += " Differing from the byte-wise majority of the reads: " + listed(named) + ".";
    }
    return sentence + pattern_sentence(finding) +
           " Clean the pins, reseat the chip, read it again until the reads agree, and use a read "
           "that the others agree with as the dump.";
}

}  // namespace

std::string read_sentence(const Finding& finding) {
    switch (finding.code) {
        case Code::read_unmatched:
            return unmatched_sentence(finding);
        case Code::read_both:
            return name(finding, 0) +
                   " matches both dumps, so the two hold much the same bytes: was one chip read "
                   "twice?";
        case Code::read_size:
            return name(finding, 0) + " holds " +
                   bytes_held(number(finding, 0), number(finding, 1) != 0) + ", and the dump " +
                   bytes_held(number(finding, 2), number(finding, 3) != 0) +
                   ": only the places that both hold were compared.";
        case Code::reads_agree:
            return number(finding, 0) == 1
                       ? std::string("the dump and its further read agree in every byte.")
                       : "the dump and its " + grouped_count(number(finding, 0)) +
                             " further reads agree in every byte.";
        case Code::reads_differ:
            return differ_sentence(finding);
        default:
            break;
    }
    return "";
}

std::string no_fault_line(const std::vector<ReadMatch>& matches) {
    const auto of_even =
        static_cast<std::uint64_t>(std::count(matches.begin(), matches.end(), ReadMatch::even));
    const auto of_odd =
        static_cast<std::uint64_t>(std::count(matches.begin(), matches.end(), ReadMatch::odd));
    if (of_even == 0 && of_odd == 0) {
        return "No fault found in MT32A.BIN and MT32B.BIN.";
    }
    const auto reads_of = [](std::uint64_t count, bool first) {
        return count == 0 ? std::string("none")
                          : grouped_count(count) +
                                (first ? (count == 1 ? " further read" : " further reads") : "");
    };
    return "No fault found in MT32A.BIN and MT32B.BIN, with " + reads_of(of_even, true) +
           " of MT32A.BIN and " + reads_of(of_odd, of_even == 0) + " of MT32B.BIN compared.";
}
