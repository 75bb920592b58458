// The dump check on its own: a table of bad dumps made by a seeded generator, each with the
// findings it must give and the codes it must not; and correct pairs cut from the firmware that
// Debian ships (ipxe-qemu's option ROMs, seabios's BIOS and VGA ROMs), which must give none.
//
// To add a bad dump: write a small named function that makes it below the generator, and put a
// row in bad_dumps().

#include "dump_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "pattern.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t dump_size = 0x8000;
constexpr std::size_t window_size = 2 * dump_size;
constexpr unsigned char erased = 0xFF;

Bytes filled(std::size_t size, unsigned char value) { return Bytes(size, value); }

Bytes joined(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A chip read with a data bit that never changes.
Bytes bit_stuck(Bytes bytes, int bit, bool value) {
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(value ? byte | (1U << bit) : byte & ~(1U << bit));
    }
    return bytes;
}

// The text as UTF-16, each character's other byte 0x00, little-endian or big-endian.
Bytes widened(const Bytes& text, bool big_endian) {
    Bytes wide;
    for (const unsigned char character : text) {
        wide.push_back(big_endian ? 0x00 : character);
        wide.push_back(big_endian ? character : 0x00);
    }
    return wide;
}

// The text with `count` bytes that are no text in it, `byte`, one every 500.
Bytes with_binary(Bytes text, std::size_t count, unsigned char byte = 0x01) {
    for (std::size_t at = 0; at < count; ++at) {
        text[at * 500] = byte;
    }
    return text;
}

// A chip read with data lines shorted to the line `from`: each of the bits `to` is that bit.
Bytes bits_tied_to(Bytes bytes, int from, std::initializer_list<int> to) {
    for (auto& byte : bytes) {
        for (const int bit : to) {
            const unsigned value = (byte >> from) & 1U;
            byte = static_cast<unsigned char>((byte & ~(1U << bit)) | (value << bit));
        }
    }
    return bytes;
}

// A chip read with an address line that never changes: each byte is the one at its address with
// that line low.
Bytes line_dead(Bytes bytes, int line) {
    const std::size_t step = std::size_t{1} << line;
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        bytes[offset] = bytes[offset & ~step];
    }
    return bytes;
}

// A copy with one byte in `every` changed.
Bytes nearly(Bytes bytes, std::size_t every) {
    for (std::size_t offset = 0; offset < bytes.size(); offset += every) {
        bytes[offset] = static_cast<unsigned char>(bytes[offset] ^ 0x5A);
    }
    return bytes;
}

// Bytes of data alone: none is 0x00 or 0xFF, and no long run is of one value, so that two such
// dumps are compared at every place.
Bytes data_only(std::size_t size, unsigned seed) {
    Bytes bytes = pattern(size, seed);
    for (auto& byte : bytes) {
        byte = byte == 0x00 ? 0x01 : byte == 0xFF ? 0xFE : byte;
    }
    return bytes;
}

// `count` bytes of data with data bit `bit` stuck at `value`, none of them 0x00 or 0xFF (the
// next bit up is changed in those), then `fill` up to a dump's size.
Bytes stuck_among(std::size_t count, int bit, bool value, unsigned char fill) {
    Bytes bytes = bit_stuck(data_only(count, 29), bit, value);
    const unsigned next_bit = 1U << ((bit + 1) % 8);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(byte == 0x00 || byte == 0xFF ? byte ^ next_bit : byte);
    }
    bytes.resize(dump_size, fill);
    return bytes;
}

// A copy whose bytes from `from` up to `to` are 0x00.
Bytes zeroed(Bytes bytes, std::size_t from, std::size_t to) {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(from),
              bytes.begin() + static_cast<std::ptrdiff_t>(to), 0x00);
    return bytes;
}

// A copy whose first `count` bytes are other data.
Bytes first_changed(Bytes bytes, std::size_t count) {
    for (std::size_t offset = 0; offset < count; ++offset) {
        bytes[offset] = bytes[offset] == 0x83 ? 0x84 : 0x83;
    }
    return bytes;
}

// Blocks of 20 bytes: `fill` bytes of 0xAA, as padding is, then 0x99 up to 16, then 4 bytes of
// `data`. Two such dumps that differ in `data` alone agree at 16 of every 20 places.
Bytes padded_blocks(std::size_t fill, unsigned char data) {
    Bytes bytes(dump_size);
    for (std::size_t offset = 0; offset < dump_size; ++offset) {
        const std::size_t at = offset % 20;
        bytes[offset] = at < fill ? 0xAA : at < 16 ? 0x99 : data;
    }
    return bytes;
}

// A blank chip, all `blank`, with stray bytes: `count` runs of `burst` bytes 0x12, one every
// `every` bytes.
Bytes with_strays(unsigned char blank, std::size_t count, std::size_t every = 40,
                  std::size_t burst = 1) {
    Bytes bytes(dump_size, blank);
    for (std::size_t stray = 0; stray < count; ++stray) {
        for (std::size_t at = 0; at < burst; ++at) {
            bytes[stray * every + at] = 0x12;
        }
    }
    return bytes;
}

// A chip whose first half is 0x00 with 100 stray bytes alone, and whose second half is erased.
Bytes half_erased_with_strays() {
    Bytes bytes = with_strays(0x00, 100);
    std::fill(bytes.begin() + dump_size / 2, bytes.end(), erased);
    return bytes;
}

// 100 stray bytes on an erased chip: `alone` of them alone, the others in runs of `run`.
Bytes strays_partly_alone(std::size_t alone, std::size_t run) {
    Bytes bytes = with_strays(erased, alone);
    for (std::size_t at = 0; at < 100 - alone; ++at) {
        bytes[0x4000 + (at / run) * 40 + at % run] = 0x12;
    }
    return bytes;
}

// Each pair of bytes in the other order.
Bytes pairs_swapped(Bytes bytes) {
    for (std::size_t offset = 0; offset + 1 < bytes.size(); offset += 2) {
        std::swap(bytes[offset], bytes[offset + 1]);
    }
    return bytes;
}

// An image of code with English messages in it, as a device's firmware holds, and its two lanes.
struct Pair {
    Bytes even;
    Bytes odd;
};

// `count` messages, each 1 KiB after the one before.
Pair image_with_texts(unsigned seed, std::size_t count = 20) {
    Bytes image = pattern(window_size, seed);
    const char* const messages[] = {
        "Copyright (C) the manufacturer and its licensors, all rights reserved",
        "Sound module version with the internal memory for the performance patches",
        "Checking the internal battery, then the patch memory: please wait",
        "Exclusive message received with a checksum error",
        "There is no card in the slot for the additional sounds and tones",
    };
    std::size_t at = 0x1000;
    for (std::size_t placed = 0; placed < count; ++placed) {
        const std::string text(messages[placed % std::size(messages)]);
        std::copy(text.begin(), text.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        image[at + text.size()] = 0;
        at += 0x400;
    }
    Pair pair;
    for (std::size_t offset = 0; offset < window_size; offset += 2) {
        pair.even.push_back(image[offset]);
        pair.odd.push_back(image[offset + 1]);
    }
    return pair;
}

// The image cut into its two halves, as if each chip held one: the wrong way to split it.
Pair cut_in_halves(const Pair& lanes) {
    Bytes image;
    for (std::size_t offset = 0; offset < dump_size; ++offset) {
        image.push_back(lanes.even[offset]);
        image.push_back(lanes.odd[offset]);
    }
    return {Bytes(image.begin(), image.begin() + dump_size), Bytes(image.begin() + dump_size,
                                                                   image.end())};
}

// Bytes that are never printable, and runs of text among them that score `score` in the text
// score: each "the and" scores 2 ("the", "and"), a last "the xyz" 1.
Bytes scoring_texts(unsigned score, unsigned seed) {
    Bytes bytes = pattern(dump_size, seed);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(byte | 0x80);
    }
    std::size_t at = 0x100;
    for (unsigned scored = 0; scored < score; scored += 2, at += 0x40) {
        const std::string text = score - scored >= 2 ? "the and" : "the xyz";
        std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        bytes[at + text.size()] = 0x00;
    }
    return bytes;
}

// The pair with `count` runs of text written into its image, one every 64 bytes from the image's
// offset `at`, each in 8 bytes that 0x00 fills after it: as the image reads them, or, where
// `exchanged`, with each pair of the image's bytes swapped, so that they read with the dumps
// exchanged and in no other order. In pairs of scoring_texts(0, ...), each "the an" scores 1
// where it reads, and nothing scores elsewhere.
Pair with_runs(Pair pair, const std::string& run, std::size_t count, std::size_t at,
               bool exchanged) {
    for (std::size_t placed = 0; placed < count; ++placed) {
        Bytes slot(8, 0x00);
        std::copy(run.begin(), run.end(), slot.begin());
        if (exchanged) {
            slot = pairs_swapped(slot);
        }
        for (std::size_t index = 0; index < slot.size(); ++index) {
            const std::size_t offset = at + placed * 0x40 + index;
            (offset % 2 == 0 ? pair.even : pair.odd)[offset / 2] = slot[index];
        }
    }
    return pair;
}

std::vector<Finding> check(const Bytes& even, const Bytes& odd) {
    const auto contents = [](const Bytes& bytes) {
        const bool size_at_least = false;
        return DumpContents{bytes.data(), std::min(bytes.size(), window_size), bytes.size(),
                            size_at_least};
    };
    return check_dumps(contents(even), contents(odd));
}

struct Expected {
    const char* code;
    DumpSide dump;
    std::optional<std::vector<std::uint64_t>> numbers = std::nullopt;
};

struct BadDumps {
    const char* name;
    Bytes even;
    Bytes odd;
    std::vector<Expected> must;
    std::vector<const char*> must_not;
};

void PrintTo(const BadDumps& c, std::ostream* out) { *out << c.name; }

std::string listed(const std::vector<Finding>& findings) {
    std::ostringstream text;
    for (const auto& finding : findings) {
        text << "\n  " << finding_line(finding);
    }
    return findings.empty() ? " none" : text.str();
}

std::vector<BadDumps> bad_dumps() {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    const Pair texts = image_with_texts(3);
    const Pair one_text = image_with_texts(15, 1);
    const Bytes alike = data_only(dump_size, 20);
    const Bytes text = text_lines("A listing of the read.\n", dump_size);
    const Pair no_texts{scoring_texts(0, 27), scoring_texts(0, 28)};
    // Runs that read with the dumps exchanged, beside runs that read as the image is.
    const auto exchanged_texts = [&](std::size_t exchanged, std::size_t chosen) {
        return with_runs(with_runs(no_texts, "the an", exchanged, 0x4000, true), "the an", chosen,
                         0x8000, false);
    };
    const Pair exchanged_12 = exchanged_texts(12, 0);
    const Pair exchanged_11 = exchanged_texts(11, 0);
    const Pair exchanged_15_beside_5 = exchanged_texts(15, 5);
    const Pair exchanged_14_beside_5 = exchanged_texts(14, 5);
    const Pair exchanged_runs_of_5 = with_runs(no_texts, "the a", 24, 0x4000, true);
    // MT32A.BIN without its first byte, whose runs read with it moved back, beside runs that read
    // as the image is.
    const auto lost_first_byte = [&](std::size_t moved, std::size_t chosen) {
        const Pair whole = with_runs(no_texts, "the an", moved, 0x4000, false);
        return with_runs({Bytes(whole.even.begin() + 1, whole.even.end()), whole.odd}, "the an",
                         chosen, 0x8000, false);
    };
    const Pair lost_12 = lost_first_byte(12, 0);
    const Pair lost_11 = lost_first_byte(11, 0);
    const Pair lost_15_beside_5 = lost_first_byte(15, 5);
    const Pair lost_14_beside_5 = lost_first_byte(14, 5);
    // MT32A.BIN's texts scoring `alone` read alone, beside runs that read in the image.
    const auto halves_beside = [&](unsigned alone, std::size_t chosen) {
        return with_runs({scoring_texts(alone, 25), no_texts.odd}, "the an", chosen, 0x4000,
                         false);
    };
    const Pair halves_36_beside_12 = halves_beside(36, 12);
    const Pair halves_39_beside_13 = halves_beside(39, 13);
    const Pair halves_38_beside_13 = halves_beside(38, 13);
    // MT32A.BIN's texts scoring 35 and, last, a "the .." that scores 1 and is probed only past
    // its letters, in the next 32 bytes: the score may stop early only for what is left from the
    // run's start.
    Bytes halves_last_run_probed_late = scoring_texts(35, 25);
    const std::string last_run = "the ..";
    std::copy(last_run.begin(), last_run.end(), halves_last_run_probed_late.begin() + 32700);
    const auto A = DumpSide::even;
    const auto B = DumpSide::odd;
    const auto both = DumpSide::both;
    const std::vector<std::uint64_t> none;
    // clang-format off
    return {
        {"EmptyEvenDump", {}, odd, {{"empty", A, none}},
            {"text", "short", "constant", "stuck-bit", "address-mirror", "identical", "swapped"}},
        {"BothEmpty", {}, {}, {{"empty", A}, {"empty", B}}, {"constant", "identical"}},
        {"IntelHex", text_lines(":10010000214601360121470136007EFE09D2190140\r\n", 90000), odd,
            {{"text", A, {{1}}}}, {"long", "short", "stuck-bit", "address-mirror", "swapped"}},
        {"SRecords", even, text_lines("S1130000285F245F2212226A000424290008237C2A\n", 2000),
            {{"text", B, {{2}}}}, {"short", "stuck-bit", "constant", "swapped"}},
        {"OtherText", text_lines("This file is a listing of the read.\n", dump_size), odd,
            {{"text", A, {{0}}}}, {"stuck-bit", "address-mirror"}},
        // A UTF-8 byte order mark, and UTF-16 in either byte order, with its mark or without.
        {"Utf8WithMark", joined({0xEF, 0xBB, 0xBF}, text_lines("A listing of the read.\n", 30000)),
            odd, {{"text", A, {{0}}}}, {"short", "stuck-bit", "bits-tied"}},
        {"IntelHexInUtf16", widened(text_lines(":10010000214601360121470136007EFE09D2190140\r\n",
            dump_size), false), odd, {{"text", A, {{1}}}}, {"long", "stuck-bit", "bits-tied"}},
        {"SRecordsInUtf16BigEndianWithMark", even, joined({0xFE, 0xFF},
            widened(text_lines("S1130000285F245F2212226A000424290008237C2A\n", dump_size), true)),
            {{"text", B, {{2}}}}, {"long", "stuck-bit"}},
        {"TextInUtf16WithMark", joined({0xFF, 0xFE},
            widened(text_lines("A listing of the read.\n", dump_size / 2), false)), odd,
            {{"text", A, {{0}}}}, {}},
        // 99.9% of all the bytes read must be text, tabs and "~" among them.
        {"Text999PerMille", with_binary(text_lines("A listing of the read.\n", dump_size), 32),
            odd, {{"text", A, {{0}}}}, {}},
        {"TextJustUnder999PerMille",
            with_binary(text_lines("A listing of the read.\n", dump_size), 33), odd, {},
            {"text"}},
        {"TabsAndTildes", text_lines("a\tb~c\n", dump_size), odd, {{"text", A, {{0}}}}, {}},
        // 31,968 bytes of text in 32,000, 99.9% to the byte.
        {"TextExactly999PerMille",
            with_binary(text_lines("A listing of the read.\n", 32000), 32), odd,
            {{"text", A, {{0}}}}, {}},
        // The bytes beside the text ones are none: 33 of them are too many.
        {"BackspacesAreNoText", with_binary(text, 33, 0x08), odd, {}, {"text"}},
        {"VerticalTabsAreNoText", with_binary(text, 33, 0x0B), odd, {}, {"text"}},
        {"UnitSeparatorsAreNoText", with_binary(text, 33, 0x1F), odd, {}, {"text"}},
        {"DeletesAreNoText", with_binary(text, 33, 0x7F), odd, {}, {"text"}},
        // Firmware that opens with 8 KiB of text is no text file.
        {"TextThenCode", joined(text_lines("A listing of the read.\n", 0x2000),
            pattern(dump_size - 0x2000, 24)), odd, {}, {"text"}},
        {"ReadAs27C128", pattern(16384, 4), odd, {{"short", A, {{16384, 16384}}}},
            {"constant", "address-mirror", "stuck-bit"}},
        {"ShortOddDump", even, pattern(100, 5), {{"short", B, {{100, 32668}}}},
            {"stuck-bit", "constant"}},
        {"LongDump", pattern(40000, 6), odd, {{"long", A, {{40000, 0}}}},
            {"short", "double-differ"}},
        {"LongerThan64KiB", pattern(3 * dump_size, 7), odd, {{"long", A, {{3 * dump_size, 0}}}},
            {"double-differ"}},
        {"ReadAs27C512", joined(even, even), odd, {{"double-same", A, none}},
            {"long", "double-differ", "address-mirror", "identical"}},
        {"DataInUpperHalf", even, joined(filled(dump_size, erased), odd),
            {{"double-upper", B, none}}, {"long", "constant", "stuck-bit", "address-mirror"}},
        {"HalvesDiffer", joined(even, odd), odd, {{"double-differ", A, none}},
            {"long", "double-same", "identical"}},
        // A 27C512 read of a 27C256: the data, then a blank half; one byte more is another half.
        {"ReadAs27C512WithBlankUpperHalf", joined(even, filled(dump_size, erased)), odd,
            {{"double-lower", A, none}}, {"double-differ", "double-same", "long"}},
        {"UpperHalfNearlyBlank", joined(even, joined(filled(dump_size - 1, erased), Bytes(1, 0))),
            odd, {{"double-differ", A, none}}, {"double-lower"}},
        {"ErasedAsA27C512", filled(window_size, erased), odd, {{"constant", A}},
            {"double-lower", "double-same"}},
        {"ErasedEvenChip", filled(dump_size, erased), odd, {{"constant", A, {{0xFF, dump_size}}}},
            {"stuck-bit", "address-mirror", "identical", "swapped"}},
        {"NoContact", even, filled(dump_size, 0x00), {{"constant", B, {{0x00, dump_size}}}},
            {"stuck-bit", "address-mirror"}},
        {"BothErased", filled(dump_size, erased), filled(dump_size, erased),
            {{"constant", A}, {"constant", B}}, {"identical", "stuck-bit"}},
        {"Erased27C512", filled(window_size, erased), odd, {{"constant", A}},
            {"double-same", "double-upper", "long"}},
        // An erased or unseated chip, or one without contact, with stray bytes.
        {"ErasedWithOneStray", with_strays(erased, 1), odd,
            {{"nearly-blank", A, {{0xFF, 32767, 32768}}}},
            {"constant", "stuck-bit", "bits-tied", "address-mirror"}},
        {"ErasedWith328Strays", even, with_strays(erased, 328, 99),
            {{"nearly-blank", B, {{0xFF, 32440, 32768}}}}, {"stuck-bit", "address-mirror"}},
        {"NoContactWith200Strays", with_strays(0x00, 200), odd,
            {{"nearly-blank", A, {{0x00, 32568, 32768}}}}, {"stuck-bit", "address-mirror"}},
        {"BothErasedWithOneStray", with_strays(erased, 1), with_strays(erased, 1),
            {{"nearly-blank", A}, {"nearly-blank", B}}, {"identical"}},
        // The limits: 98% of the bytes blank, 80% of the others alone.
        {"Blank98Percent", with_strays(erased, 655), odd, {{"nearly-blank", A}}, {}},
        {"BlankJustUnder98Percent", with_strays(erased, 656), odd, {}, {"nearly-blank"}},
        {"Strays80PercentAlone", strays_partly_alone(80, 2), odd, {{"nearly-blank", A}}, {}},
        {"StraysJustUnder80PercentAlone", strays_partly_alone(79, 3), odd, {},
            {"nearly-blank"}},
        // Strays in bursts are no chip's blank; nor are 0xFF and 0x00 counted together.
        {"StraysInBurstsOf2", with_strays(erased, 200, 40, 2), odd, {}, {"nearly-blank"}},
        {"HalfErasedHalfNoContact", half_erased_with_strays(), odd, {}, {"nearly-blank"}},
        {"ChipReadTwice", even, even, {{"identical", both}},
            {"constant", "swapped"}},
        {"ChipReadTwiceWithFlippedBits", even, nearly(even, 200), {{"identical", both}}, {}},
        // A second read with 1 byte in 40 wrong is still one chip; two chips agree far less.
        {"TwoChipsMuchAlike", even, nearly(even, 40), {{"identical", both}}, {}},
        {"AlikeAt60Percent", alike, first_changed(alike, 13107), {}, {"identical"}},
        // The limit: 75% of the places compared.
        {"AlikeAt75Percent", alike, first_changed(alike, 8192),
            {{"identical", both, {{24576, 32768, 0}}}}, {}},
        {"AlikeJustUnder75Percent", alike, first_changed(alike, 8193), {}, {"identical"}},
        // A place where either dump holds 0x00 is not compared, as where either holds 0xFF.
        {"ZerosOfEitherDumpNotCompared", zeroed(alike, 0, 4096), zeroed(alike, 4096, 8192),
            {{"identical", both, {{24576, 24576, 0}}}}, {}},
        // At least 256 places must be compared: the others here are 0xFF.
        {"Fewest256PlacesCompared", joined(data_only(256, 22), filled(dump_size - 256, erased)),
            joined(data_only(256, 22), filled(dump_size - 256, erased)),
            {{"identical", both, {{256, 256, 1}}}}, {}},
        {"Only255PlacesCompared", joined(data_only(255, 22), filled(dump_size - 255, erased)),
            joined(data_only(255, 22), filled(dump_size - 255, erased)), {}, {"identical"}},
        // Padding that both share is not compared where it runs 16 bytes or more.
        {"SharedPaddingRunsOf15", padded_blocks(15, 0x83), padded_blocks(15, 0x84),
            {{"identical", both}}, {}},
        {"SharedPaddingRunsOf16", padded_blocks(16, 0x83), padded_blocks(16, 0x84), {},
            {"identical"}},
        // Too few places that are not blank in both to tell one chip from two.
        {"SameShortDumps", pattern(100, 14), pattern(100, 14), {{"short", A}, {"short", B}},
            {"identical"}},
        {"D3StuckHigh", bit_stuck(even, 3, true), odd, {{"stuck-bit", A, {{3, 1}}}},
            {"address-mirror", "identical"}},
        {"D0AndD7StuckLow", even, bit_stuck(bit_stuck(odd, 0, false), 7, false),
            {{"stuck-bit", B, {{0, 0}}}, {"stuck-bit", B, {{7, 0}}}}, {}},
        {"ShortDumpWithStuckBit", bit_stuck(pattern(20000, 8), 5, false), odd,
            {{"short", A}, {"stuck-bit", A, {{5, 0}}}}, {}},
        // At least 256 bytes that are not 0xFF must tell; 0x00 counts among them.
        {"StuckIn256Bytes", stuck_among(256, 3, true, erased), odd,
            {{"stuck-bit", A, {{3, 1}}}}, {}},
        {"StuckIn255Bytes", stuck_among(255, 3, true, erased), odd, {}, {"stuck-bit"}},
        {"StuckIn255BytesAmongZeros", stuck_among(255, 7, false, 0x00), odd,
            {{"stuck-bit", A, {{7, 0}}}}, {}},
        {"D2AndD3Tied", bits_tied_to(even, 2, {3}), odd, {{"bits-tied", A, {{0x0C}}}},
            {"stuck-bit"}},
        // Three tied bits make one finding.
        {"D1D4AndD5Tied", even, bits_tied_to(odd, 4, {1, 5}), {{"bits-tied", B, {{0x32}}}},
            {"stuck-bit"}},
        // Two bits stuck alike are stuck, not tied.
        {"D2AndD3StuckLow", bit_stuck(bit_stuck(even, 2, false), 3, false), odd,
            {{"stuck-bit", A, {{2, 0}}}, {"stuck-bit", A, {{3, 0}}}}, {"bits-tied"}},
        // At least 256 bytes that are neither 0x00 nor 0xFF must tell: the others here are 0xFF.
        {"TiedIn256Bytes", joined(bits_tied_to(data_only(256, 23), 0, {7}),
            filled(dump_size - 256, erased)), odd, {{"bits-tied", A, {{0x81}}}}, {}},
        {"TiedIn255Bytes", joined(bits_tied_to(data_only(255, 23), 0, {7}),
            filled(dump_size - 255, erased)), odd, {}, {"bits-tied"}},
        {"A0Dead", line_dead(even, 0), odd, {{"address-mirror", A, {{0}}}}, {"stuck-bit"}},
        {"A13Dead", even, line_dead(odd, 13), {{"address-mirror", B, {{13}}}}, {}},
        // A 27C64 in a 27C256's place: A13 and A14 do nothing, and A13 is named.
        {"ReadAs27C64", line_dead(line_dead(even, 14), 13), odd,
            {{"address-mirror", A, {{13}}}}, {}},
        {"ChipsExchanged", texts.odd, texts.even, {{"swapped", both}}, {"identical"}},
        {"BytePairsSwapped", pairs_swapped(texts.even), pairs_swapped(texts.odd),
            {{"swapped", both}}, {}},
        {"ExchangedAndPairsSwapped", pairs_swapped(texts.odd), pairs_swapped(texts.even),
            {{"swapped", both}}, {}},
        {"EvenPairsSwapped", pairs_swapped(texts.even), texts.odd, {{"swapped", both}}, {}},
        {"OddPairsSwapped", texts.even, pairs_swapped(texts.odd), {{"swapped", both}}, {}},
        // An image cut into halves, not into even and odd bytes: its dumps' texts read alone.
        {"ImageCutIntoHalves", cut_in_halves(texts).even, cut_in_halves(texts).odd,
            {{"not-interleaved", both}}, {"swapped"}},
        {"HalvesScore36", scoring_texts(36, 25), scoring_texts(0, 26),
            {{"not-interleaved", both, {{36, 0}}}}, {}},
        {"HalvesScore35", scoring_texts(35, 25), scoring_texts(0, 26), {}, {"not-interleaved"}},
        {"ChipsExchangedAreNoHalves", texts.odd, texts.even, {{"swapped", both}},
            {"not-interleaved"}},
        // Read alone, at least 36 together and 3 times the image's score.
        {"HalvesScore36Beside12", halves_36_beside_12.even, halves_36_beside_12.odd,
            {{"not-interleaved", both, {{36, 12}}}}, {}},
        {"HalvesScore39Beside13", halves_39_beside_13.even, halves_39_beside_13.odd,
            {{"not-interleaved", both, {{39, 13}}}}, {}},
        {"HalvesScore38Beside13", halves_38_beside_13.even, halves_38_beside_13.odd, {},
            {"not-interleaved"}},
        // Each dump's texts add to the other's.
        {"HalvesScore18Each", scoring_texts(18, 25), scoring_texts(18, 26),
            {{"not-interleaved", both, {{36, 0}}}}, {}},
        {"HalvesLastRunProbedLate", halves_last_run_probed_late, scoring_texts(0, 26),
            {{"not-interleaved", both, {{36, 0}}}}, {}},
        // Another order: a score of at least 12, and 3 times the image's, in runs of 6 bytes or
        // more; a run of 5 scores nothing.
        {"ExchangedScores12", exchanged_12.even, exchanged_12.odd,
            {{"swapped", both, {{swapped_dumps_exchanged, 12, 0, 1}}}}, {}},
        {"ExchangedScores11", exchanged_11.even, exchanged_11.odd, {}, {"swapped"}},
        {"ExchangedScores15Beside5", exchanged_15_beside_5.even, exchanged_15_beside_5.odd,
            {{"swapped", both, {{swapped_dumps_exchanged, 15, 5, 1}}}}, {}},
        {"ExchangedScores14Beside5", exchanged_14_beside_5.even, exchanged_14_beside_5.odd, {},
            {"swapped"}},
        {"ExchangedRunsOf5Bytes", exchanged_runs_of_5.even, exchanged_runs_of_5.odd, {},
            {"swapped"}},
        // The same limits for a dump moved by a byte.
        {"LostByteScores12", lost_12.even, lost_12.odd, {{"shifted", A, {{32767, 12, 0}}}}, {}},
        {"LostByteScores11", lost_11.even, lost_11.odd, {}, {"shifted"}},
        {"LostByteScores15Beside5", lost_15_beside_5.even, lost_15_beside_5.odd,
            {{"shifted", A, {{32767, 15, 5}}}}, {}},
        {"LostByteScores14Beside5", lost_14_beside_5.even, lost_14_beside_5.odd, {},
            {"shifted"}},
        // A dump that lost or gained its first byte reads well moved by that byte, and exchanged.
        {"EvenLostFirstByte", Bytes(texts.even.begin() + 1, texts.even.end()), texts.odd,
            {{"shifted", A}, {"short", A}}, {"swapped"}},
        {"OddGainedFirstByte", texts.even, joined({0x00}, texts.odd),
            {{"shifted", B}, {"long", B}}, {"swapped"}},
        {"ShortByOneInOrder", texts.even, Bytes(texts.odd.begin(), texts.odd.end() - 1), {},
            {"shifted", "swapped"}},
        // One message scores too little either way to name another order.
        {"LittleTextExchanged", one_text.odd, one_text.even, {}, {"swapped"}},
        {"ShortAndExchanged", texts.odd, Bytes(texts.even.begin(), texts.even.begin() + 20000),
            {{"short", B}, {"swapped", both}}, {}},
    };
    // clang-format on
}

class DumpCheck : public ::testing::TestWithParam<BadDumps> {};

TEST_P(DumpCheck, Findings) {
    const BadDumps& c = GetParam();
    const auto findings = check(c.even, c.odd);
    for (const auto& expected : c.must) {
        const bool found =
            std::any_of(findings.begin(), findings.end(), [&](const Finding& finding) {
                return std::string(code_name(finding.code)) == expected.code &&
                       finding.dump == expected.dump &&
                       (!expected.numbers || finding.numbers == *expected.numbers);
            });
        EXPECT_TRUE(found) << "no \"" << expected.code << "\" about " << dump_label(expected.dump)
                           << (expected.numbers ? " with the expected numbers" : "")
                           << "; found:" << listed(findings);
    }
    for (const char* code : c.must_not) {
        for (const auto& finding : findings) {
            EXPECT_NE(std::string(code_name(finding.code)), code) << "found:" << listed(findings);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BadDumps, DumpCheck, ::testing::ValuesIn(bad_dumps()),
                         [](const ::testing::TestParamInfo<BadDumps>& info) {
                             return std::string(info.param.name);
                         });

// Every branch of every sentence, each from dumps that give it, with every line that the pair
// gives, word for word: a number, a word or a plural that changes fails here.
struct Sentences {
    const char* name;
    Bytes even;
    Bytes odd;
    std::vector<std::string> lines;
};

void PrintTo(const Sentences& c, std::ostream* out) { *out << c.name; }

std::vector<Sentences> sentence_rows() {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    const Pair texts = image_with_texts(3);
    // clang-format off
    return {
        // empty
        {"Empty", {}, odd, {
            "MT32A.BIN: empty: the file holds no byte, so its half of the image is all 0xFF: "
            "read the chip again."}},
        // text, by its kind
        {"OtherText", text_lines("This file is a listing of the read.\n", dump_size), odd, {
            "MT32A.BIN: text: it is text, not a raw binary dump: save the read as binary (.bin)."}},
        {"IntelHexText", text_lines(":10010000214601360121470136007EFE09D2190140\r\n", 9000), odd, {
            "MT32A.BIN: text: it is Intel HEX text (\":\" records), not a raw binary dump: save "
            "the read as binary (.bin)."}},
        {"SRecordText", even, text_lines("S1130000285F245F2212226A000424290008237C2A\n", 2000), {
            "MT32B.BIN: text: it is S-record text (S0 to S9 records), not a raw binary dump: "
            "save the read as binary (.bin)."}},
        // short: one byte or many, one place or many, and the sizes of the smaller chips
        {"ShortOfOneByte", Bytes(1, 0x12), odd, {
            "MT32A.BIN: short: it holds 1 byte, not 32,768: the last 32,767 places of its half "
            "of the image are 0xFF. Read the chip again.",
            "MT32A.BIN: constant: every byte used is 0x12 (1 byte): the reader seems faulty: "
            "read the chip again."}},
        {"ShortByOnePlace", pattern(dump_size - 1, 4), odd, {
            "MT32A.BIN: short: it holds 32,767 bytes, not 32,768: the last place of its half of "
            "the image is 0xFF. Read the chip again."}},
        {"ShortAs27C128", pattern(0x4000, 4), odd, {
            "MT32A.BIN: short: it holds 16,384 bytes, not 32,768: the last 16,384 places of its "
            "half of the image are 0xFF. Was the chip read as a 27C128? Read it as a 27C256."}},
        {"ShortAs27C64", pattern(0x2000, 4), odd, {
            "MT32A.BIN: short: it holds 8,192 bytes, not 32,768: the last 24,576 places of its "
            "half of the image are 0xFF. Was the chip read as a 27C64? Read it as a 27C256."}},
        // long: of a header's size, or of a larger chip's read
        {"LongAs27C010", pattern(0x20000, 6), odd, {
            "MT32A.BIN: long: it holds 131,072 bytes, more than 32,768: only its first 32,768 "
            "were used. Was the reader set to a larger chip? Set it to the chip's type, a "
            "27C256."}},
        {"LongJustUnder128KiB", pattern(0x20000 - 1, 6), odd, {
            "MT32A.BIN: long: it holds 131,071 bytes, more than 32,768: only its first 32,768 "
            "were used. A header that the reader's software wrote in front would shift its half "
            "of the image: save the read as plain binary."}},
        {"Long", pattern(dump_size + 1, 6), odd, {
            "MT32A.BIN: long: it holds 32,769 bytes, more than 32,768: only its first 32,768 "
            "were used. A header that the reader's software wrote in front would shift its half "
            "of the image: save the read as plain binary."}},
        // the three kinds of a 64 KiB dump
        {"DoubleSame", joined(even, even), odd, {
            "MT32A.BIN: double-same: it holds 65,536 bytes, its 32 KiB twice, as a chip read as "
            "a 27C512 gives: the first half was used, and the image is right."}},
        {"DoubleUpper", joined(filled(dump_size, erased), even), odd, {
            "MT32A.BIN: double-upper: it holds 65,536 bytes, and its first half, the one that "
            "was used, is blank (all 0xFF), while its data is in the second half: read the chip "
            "as a 27C256, or keep only the second half of the file."}},
{"DoubleLower", joined(even, filled(dump_size, erased)), odd, {
            "MT32A.BIN: double-lower: it holds 65,536 bytes, its 32 KiB and then a blank half "
            "(all 0xFF), as a chip read as a 27C512 gives: the first half was used, and the "
            "image is right."}},
                {"DoubleDiffer", joined(even, odd), odd, {
            "MT32A.BIN: double-differ: it holds 65,536 bytes whose halves differ, as a 27C512, a "
            "whole image or another chip would: only the first half was used."}},
        // constant: erased, no contact, another value
        {"ConstantErased", filled(dump_size, erased), odd, {
            "MT32A.BIN: constant: every byte used is 0xFF (32,768 bytes): an erased chip, an "
            "empty socket or a chip that is not seated reads so."}},
        {"ConstantNoContact", even, filled(dump_size, 0x00), {
            "MT32B.BIN: constant: every byte used is 0x00 (32,768 bytes): a chip without contact "
            "reads so: check how it sits in the reader."}},
        {"ConstantOther", filled(dump_size, 0x8E), odd, {
            "MT32A.BIN: constant: every byte used is 0x8E (32,768 bytes): the reader seems "
            "faulty: read the chip again."}},
        // nearly-blank: erased, no contact
        {"NearlyBlankErased", with_strays(erased, 1), odd, {
            "MT32A.BIN: nearly-blank: nearly every byte used is 0xFF (32,767 of 32,768), and "
            "most others stand alone among them: an erased chip, an empty socket or a chip that "
            "is not seated reads so, with stray bytes."}},
        {"NearlyBlankNoContact", even, with_strays(0x00, 200), {
            "MT32B.BIN: nearly-blank: nearly every byte used is 0x00 (32,568 of 32,768), and "
            "most others stand alone among them: a chip without contact reads so, with stray "
            "bytes: check how it sits in the reader."}},
        // identical: the same bytes, or nearly
        {"IdenticalSame", even, even, {
            "MT32A.BIN and MT32B.BIN: identical: the two dumps hold the same bytes: one chip was "
            "probably read twice, or one file copied over the other."}},
        {"IdenticalNearly", even, nearly(even, 200), {
            "MT32A.BIN and MT32B.BIN: identical: the two dumps agree at 32,338 of the 32,500 "
            "places compared, where neither is 0xFF or 0x00 and not both are fill: one chip was "
            "probably read twice, or one file copied over the other."}},
        // stuck-bit at 0 and at 1
        {"StuckBitAtOne", bit_stuck(even, 3, true), odd, {
            "MT32A.BIN: stuck-bit: data bit D3 is 1 in every byte used: a pin without contact or "
            "a faulty chip reads so."}},
        {"StuckBitAtZero", even, bit_stuck(odd, 6, false), {
            "MT32B.BIN: stuck-bit: data bit D6 is 0 in every byte used: a pin without contact or "
            "a faulty chip reads so."}},
        // bits-tied: two bits, or more
        {"TwoBitsTied", bits_tied_to(even, 2, {3}), odd, {
            "MT32A.BIN: bits-tied: data bits D2 and D3 are equal in every byte used that is "
            "neither 0x00 nor 0xFF: those data pins seem shorted together."}},
        {"ThreeBitsTied", even, bits_tied_to(odd, 4, {1, 5}), {
            "MT32B.BIN: bits-tied: data bits D1, D4 and D5 are equal in every byte used that is "
            "neither 0x00 nor 0xFF: those data pins seem shorted together."}},
        // address-mirror: A0, whose half is a byte, and a higher line
        {"MirrorA0", line_dead(even, 0), odd, {
            "MT32A.BIN: address-mirror: every block of 2 bytes holds the same byte twice: pin A0 "
            "seems to have no effect (unless the chip holds its data twice on purpose)."}},
        {"MirrorA14", even, line_dead(odd, 14), {
            "MT32B.BIN: address-mirror: every block of 32,768 bytes holds the same 16,384 bytes "
            "twice: pin A14 seems to have no effect (unless the chip holds its data twice on "
            "purpose). Was the chip read as a 27C128? Read it as a 27C256."}},
        {"MirrorA13", even, line_dead(odd, 13), {
            "MT32B.BIN: address-mirror: every block of 16,384 bytes holds the same 8,192 bytes "
            "twice: pin A13 seems to have no effect (unless the chip holds its data twice on "
            "purpose)."}},
        // swapped: the dumps exchanged, or the pairs of both
// shifted: a byte lost, or gained
        {"ShiftedLost", Bytes(texts.even.begin() + 1, texts.even.end()), texts.odd, {
            "MT32A.BIN: short: it holds 32,767 bytes, not 32,768: the last place of its half of "
            "the image is 0xFF. Read the chip again.",
            "MT32A.BIN: shifted: it holds 32,767 bytes, and the image's texts read far better "
            "with its bytes moved one place later: the read seems to have lost the chip's first "
            "byte: read the chip again."}},
        {"ShiftedGained", texts.even, joined({0x00}, texts.odd), {
            "MT32B.BIN: long: it holds 32,769 bytes, more than 32,768: only its first 32,768 "
            "were used. A header that the reader's software wrote in front would shift its half "
            "of the image: save the read as plain binary.",
            "MT32B.BIN: shifted: it holds 32,769 bytes, and the image's texts read far better "
            "with its bytes moved one place earlier: the read seems to have gained a byte in "
            "front: read the chip again, or remove the file's first byte."}},
        {"SwappedExchangedWithShortDump", texts.odd,
            Bytes(texts.even.begin(), texts.even.begin() + 20000), {
            "MT32B.BIN: short: it holds 20,000 bytes, not 32,768: the last 12,768 places of its "
            "half of the image are 0xFF. Read the chip again.",
            "MT32A.BIN and MT32B.BIN: swapped: the image's texts read far better with the two "
            "dumps exchanged: the dumps seem the wrong way round: exchange the two files' names."}},
                {"SwappedExchanged", texts.odd, texts.even, {
            "MT32A.BIN and MT32B.BIN: swapped: the image's texts read far better with the two "
            "dumps exchanged: the dumps seem the wrong way round: exchange the two files' names. "
            "If the image is still wrong, a read that lost or gained a byte at its start looks "
            "the same: read both chips again."}},
        {"SwappedExchangedAndPairs", pairs_swapped(texts.odd), pairs_swapped(texts.even), {
            "MT32A.BIN and MT32B.BIN: swapped: the image's texts read far better with the two "
            "dumps exchanged and the bytes of each pair swapped in both: the dumps seem the "
            "wrong way round, and the reader may have saved each 16-bit word in the other byte "
            "order: set it to keep the chip's byte order, and read the chips again, then "
            "exchange the two files' names."}},
        {"SwappedEvenPairs", pairs_swapped(texts.even), texts.odd, {
            "MT32A.BIN and MT32B.BIN: swapped: the image's texts read far better with the bytes "
            "of each pair swapped in MT32A.BIN alone: the reader may have saved each 16-bit word "
            "in the other byte order: set it to keep the chip's byte order, and read that chip "
            "again."}},
        {"SwappedOddPairs", texts.even, pairs_swapped(texts.odd), {
            "MT32A.BIN and MT32B.BIN: swapped: the image's texts read far better with the bytes "
            "of each pair swapped in MT32B.BIN alone: the reader may have saved each 16-bit word "
            "in the other byte order: set it to keep the chip's byte order, and read that chip "
            "again."}},
        // not-interleaved
        {"NotInterleaved", cut_in_halves(texts).even, cut_in_halves(texts).odd, {
            "MT32A.BIN and MT32B.BIN: not-interleaved: the image's texts read far better in each "
            "dump alone than interleaved: MT32A.BIN seems to hold the first half of an image and "
            "MT32B.BIN the second, where each chip holds every other byte: split the image into "
            "its even and its odd bytes instead."}},
                {"SwappedPairs", pairs_swapped(texts.even), pairs_swapped(texts.odd), {
            "MT32A.BIN and MT32B.BIN: swapped: the image's texts read far better with the bytes "
            "of each pair swapped in both dumps: the reader may have saved each 16-bit word in "
            "the other byte order: set it to keep the chip's byte order, and read the chips "
            "again."}},
    };
    // clang-format on
}

class SentenceCheck : public ::testing::TestWithParam<Sentences> {};

TEST_P(SentenceCheck, WordForWord) {
    const Sentences& c = GetParam();
    std::vector<std::string> lines;
    for (const auto& finding : check(c.even, c.odd)) {
        lines.push_back(finding_line(finding));
    }
    EXPECT_EQ(lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(EveryBranch, SentenceCheck, ::testing::ValuesIn(sentence_rows()),
                         [](const ::testing::TestParamInfo<Sentences>& info) {
                             return std::string(info.param.name);
                         });

TEST(DumpCheck, GoodPairGivesNoFinding) {
    const Pair texts = image_with_texts(9);
    EXPECT_EQ(listed(check(texts.even, texts.odd)), " none");
    EXPECT_EQ(listed(check(pattern(dump_size, 10), pattern(dump_size, 11))), " none");
}

// The firmware of the corpus, by the Debian package that ships it.
struct Firmware {
    const char* package;
    // Where the package puts it: the folders differ from one Debian release to the next.
    std::vector<fs::path> folders;
    bool (*wanted)(const fs::path& file);
};

Bytes read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool is_constant_or_printable(Bytes::const_iterator begin, Bytes::const_iterator end) {
    const bool constant =
        std::all_of(begin, end, [&](unsigned char byte) { return byte == *begin; });
    const bool printable = std::all_of(begin, end, [](unsigned char byte) {
        return (byte >= 0x20 && byte <= 0x7E) || byte == '\t' || byte == '\r' || byte == '\n';
    });
    return constant || printable;
}

// The 64 KiB windows of a firmware file at every 32 KiB, padded with 0xFF where the file ends, and
// each full one again with its last 8 KiB erased, as a control ROM ends in unused space. A window
// whose firmware bytes are all one value or all printable is no control ROM, and is left out.
std::vector<Bytes> windows(const Bytes& firmware) {
    std::vector<Bytes> result;
    const auto keep = [&](std::size_t start, std::size_t end) {
        const auto begin = firmware.begin() + static_cast<std::ptrdiff_t>(start);
        const auto finish = firmware.begin() + static_cast<std::ptrdiff_t>(end);
        if (!is_constant_or_printable(begin, finish)) {
            Bytes window(begin, finish);
            window.resize(window_size, erased);
            result.push_back(window);
        }
    };
    for (std::size_t start = 0; start < firmware.size(); start += dump_size) {
        const std::size_t end = std::min(firmware.size(), start + window_size);
        keep(start, end);
        if (end - start == window_size) {
            keep(start, end - 0x2000);
        }
    }
    return result;
}

TEST(FirmwareCorpus, CorrectPairsGiveNoFinding) {
    const Firmware corpus[] = {
        // Debian 12 keeps its ROMs in /usr/lib/ipxe/qemu, Debian 13 in /usr/share/qemu, beside
        // what other packages put there.
        {"ipxe-qemu", {"/usr/lib/ipxe/qemu", "/usr/share/qemu"},
         [](const fs::path& file) {
             const std::string name = file.filename().string();
             return file.extension() == ".rom" &&
                    (name.rfind("pxe-", 0) == 0 || name.rfind("efi-", 0) == 0);
         }},
        {"seabios", {"/usr/share/seabios"},
         [](const fs::path& file) { return file.extension() == ".bin"; }},
    };
    std::size_t pairs = 0;
    std::size_t files = 0;
    for (const auto& firmware : corpus) {
        std::vector<fs::path> found;
        for (const auto& folder : firmware.folders) {
            std::error_code error;
            for (const auto& entry : fs::directory_iterator(folder, error)) {
                // A link names a file that is there under its own name too.
                if (entry.is_regular_file() && !entry.is_symlink() &&
                    firmware.wanted(entry.path())) {
                    found.push_back(entry.path());
                }
            }
        }
        std::sort(found.begin(), found.end());
        ASSERT_FALSE(found.empty()) << "no firmware of " << firmware.package
                                    << ": install Debian's package " << firmware.package;
        for (const auto& file : found) {
            ++files;
            std::size_t at = 0;
            for (const auto& window : windows(read_file(file))) {
                const std::size_t number = at++;
                Bytes even;
                Bytes odd;
                for (std::size_t i = 0; i < window_size; i += 2) {
                    even.push_back(window[i]);
                    odd.push_back(window[i + 1]);
                }
                ++pairs;
                EXPECT_EQ(listed(check(even, odd)), " none") << file << ", its window " << number;
            }
        }
    }
    std::cout << "checked " << pairs << " correct pairs from " << files << " firmware files\n";
    RecordProperty("pairs", static_cast<int>(pairs));
}

}  // namespace
