// The dump check for the web page, which calls it in a run's fresh instance before the tool's
// main(): output printed after main() has ended the runtime is lost, so the findings come back in
// memory, as text that the page splits. Compiled into the web build only.

#include <cstddef>
#include <string>
#include <vector>

#include "dump_check.h"

namespace {

DumpContents contents(const unsigned char* bytes, unsigned bytes_read, double size) {
    // JavaScript numbers hold a file's size exactly up to 2^53 bytes, which no file reaches.
    return {bytes, bytes_read, size > 0 ? static_cast<std::uint64_t>(size) : 0, false};
}

const char* page_label(DumpSide dump) { return dump == DumpSide::both ? "both" : dump_label(dump); }

// Further reads, handed over one by one before a check, and what the last check found of them.
struct PageReads {
    std::vector<std::vector<unsigned char>> bytes;
    std::vector<ReadContents> reads;
    CheckOutcome outcome;
};

PageReads& page_reads() {
    static PageReads state;
    return state;
}

}  // namespace

// Takes a further read for the next check_dumps_for_page: its first bytes (up to 65,536), its
// whole size and its name, in UTF-8. The bytes are copied: the page may free its buffer.
extern "C" void add_read_for_page(const unsigned char* bytes, unsigned bytes_read, double size,
                                  const char* name) {
    PageReads& state = page_reads();
    state.bytes.emplace_back(bytes, bytes + (bytes != nullptr ? bytes_read : 0));
    state.reads.push_back({name != nullptr ? name : "", contents(nullptr, 0, size)});
}

// One finding a line, "CODE\tKIND\tDUMP\tSENTENCE\n", where KIND is "fault" or "note" and DUMP is
// "MT32A.BIN", "MT32B.BIN" or "both"; "" when nothing was found. The dumps are checked with the
// reads that add_read_for_page took since the last check, which are then forgotten. The text
// stays valid until the next call.
extern "C" const char* check_dumps_for_page(const unsigned char* even, unsigned even_bytes,
                                            double even_size, const unsigned char* odd,
                                            unsigned odd_bytes, double odd_size) {
    static std::string text;
    text.clear();
    PageReads& state = page_reads();
    // Each read's bytes are pointed to only now, once no read is added that could move them.
    for (std::size_t index = 0; index < state.reads.size(); ++index) {
        state.reads[index].contents.bytes = state.bytes[index].data();
        state.reads[index].contents.bytes_read = state.bytes[index].size();
    }
    state.outcome = check_dumps_and_reads(contents(even, even_bytes, even_size),
                                          contents(odd, odd_bytes, odd_size), state.reads);
    state.reads.clear();
    state.bytes.clear();
    for (const Finding& finding : state.outcome.findings) {
        text += std::string(code_name(finding.code)) + '\t' +
                (code_kind(finding.code) == Kind::note ? "note" : "fault") + '\t' +
                page_label(finding.dump) + '\t' + finding_sentence(finding) + '\n';
    }
    return text.c_str();
}

// After check_dumps_for_page: one line per read, in the order given, the dump that it matches:
// "MT32A.BIN", "MT32B.BIN", "both" or "none". Valid until the next call.
extern "C" const char* read_matches_for_page() {
    static std::string text;
    text.clear();
    for (const ReadMatch match : page_reads().outcome.matches) {
        text += match == ReadMatch::even   ? "MT32A.BIN\n"
                : match == ReadMatch::odd  ? "MT32B.BIN\n"
                : match == ReadMatch::both ? "both\n"
                                           : "none\n";
    }
    return text.c_str();
}

// After check_dumps_for_page: for dump 0 (MT32A.BIN) or 1 (MT32B.BIN), 32,768 flags, 1 at each
// place where its reads differ. Valid until the next check; nullptr for another dump.
extern "C" const unsigned char* differing_places_for_page(int dump) {
    if (dump != 0 && dump != 1) {
        return nullptr;
    }
    std::vector<unsigned char>& flags = page_reads().outcome.differing_places[dump];
    flags.resize(dump_places, 0);
    return flags.data();
}

// After check_dumps_for_page: the line that says that no fault was found, as the console tool
// says it, with how many further reads of each chip were compared. Valid until the next call.
extern "C" const char* no_fault_line_for_page() {
    static std::string text;
    text = no_fault_line(page_reads().outcome.matches);
    return text.c_str();
}
