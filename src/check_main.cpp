// control-rom-check: names what is wrong with the two chip dumps "MT32A.BIN" (even bytes) and
// "MT32B.BIN" (odd bytes) in the current folder, one line per finding, before their image is
// used. It changes no file. Its status is that of cmp and diff: 0 where it found nothing or only
// notes, 1 where it found a fault, 2 where the check could not be made.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "dump_check.h"
#include "platform.h"

namespace {

constexpr int no_fault_status = 0;
constexpr int fault_status = 1;
constexpr int unchecked_status = 2;

constexpr const char* even_dump_name = "MT32A.BIN";
constexpr const char* odd_dump_name = "MT32B.BIN";

constexpr const char* dump_missing_message = "MT32A.BIN or MT32B.BIN not found.\n";
constexpr const char* even_read_error_message = "Error reading MT32A.BIN.\n";
constexpr const char* odd_read_error_message = "Error reading MT32B.BIN.\n";
constexpr const char* no_fault_message = "No fault found in MT32A.BIN and MT32B.BIN.\n";

// The check looks at a dump's first 64 KiB, as much as a 27C512 holds.
constexpr std::size_t bytes_checked = 0x10000;
unsigned char even_bytes[bytes_checked];
unsigned char odd_bytes[bytes_checked];

// Reads the dump's size and its first 64 KiB, these in one call: the stream has no buffer of its
// own, so the read goes straight into `bytes`. Returns the message that must end the run, or
// nullptr.
const char* read_dump(std::FILE* dump, const char* read_error_message, unsigned char* bytes,
                      DumpContents& contents) {
    if (is_folder(dump)) {
        return dump_missing_message;
    }
    std::uint64_t size = 0;
    if (!file_size(dump, size)) {
        return read_error_message;
    }
    (void)std::setvbuf(dump, nullptr, _IONBF, 0);
    const std::size_t wanted =
        size < bytes_checked ? static_cast<std::size_t>(size) : bytes_checked;
    const std::size_t read = wanted > 0 ? std::fread(bytes, 1, wanted, dump) : 0;
    if (read < wanted && std::ferror(dump) != 0) {
        return read_error_message;
    }
    contents = {bytes, read, size};
    return nullptr;
}

}  // namespace

int main() {
    prepare_run();

    std::FILE* even_dump = std::fopen(even_dump_name, "rb");
    std::FILE* odd_dump = std::fopen(odd_dump_name, "rb");
    if (even_dump == nullptr || odd_dump == nullptr) {
        (void)std::fputs(dump_missing_message, stderr);
        return unchecked_status;
    }
    DumpContents even{};
    DumpContents odd{};
    const char* failure = read_dump(even_dump, even_read_error_message, even_bytes, even);
    if (failure == nullptr) {
        failure = read_dump(odd_dump, odd_read_error_message, odd_bytes, odd);
    }
    // Nothing of the dumps can be lost by closing them, so how that went does not matter.
    (void)std::fclose(even_dump);
    (void)std::fclose(odd_dump);
    if (failure != nullptr) {
        (void)std::fputs(failure, stderr);
        return unchecked_status;
    }

    // Notes alone say nothing against the image: they are printed, and then that no fault was
    // found.
    bool fault_found = false;
    for (const Finding& finding : check_dumps(even, odd)) {
        fault_found = fault_found || code_kind(finding.code) == Kind::fault;
        (void)std::fputs((finding_line(finding) + '\n').c_str(), stdout);
    }
    if (!fault_found) {
        (void)std::fputs(no_fault_message, stdout);
    }
    return fault_found ? fault_status : no_fault_status;
}
