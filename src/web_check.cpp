// The dump check for the web page, which calls it in a run's fresh instance before the tool's
// main(): output printed after main() has ended the runtime is lost, so the findings come back in
// memory, as text that the page splits. Compiled into the web build only.

#include <string>

#include "dump_check.h"

namespace {

DumpContents contents(const unsigned char* bytes, unsigned bytes_read, double size) {
    // JavaScript numbers hold a file's size exactly up to 2^53 bytes, which no file reaches.
    return {bytes, bytes_read, size > 0 ? static_cast<std::uint64_t>(size) : 0, false};
}

const char* page_label(DumpSide dump) { return dump == DumpSide::both ? "both" : dump_label(dump); }

}  // namespace

// One finding a line, "CODE\tKIND\tDUMP\tSENTENCE\n", where KIND is "fault" or "note" and DUMP is
// "MT32A.BIN", "MT32B.BIN" or "both"; "" when nothing was found. The text stays valid until the
// next call.
extern "C" const char* check_dumps_for_page(const unsigned char* even, unsigned even_bytes,
                                            double even_size, const unsigned char* odd,
                                            unsigned odd_bytes, double odd_size) {
    static std::string text;
    text.clear();
    for (const Finding& finding :
         check_dumps(contents(even, even_bytes, even_size), contents(odd, odd_bytes, odd_size))) {
        text += std::string(code_name(finding.code)) + '\t' +
                (code_kind(finding.code) == Kind::note ? "note" : "fault") + '\t' +
                page_label(finding.dump) + '\t' + finding_sentence(finding) + '\n';
    }
    return text.c_str();
}
