// control-rom-check: names what is wrong with the two chip dumps "MT32A.BIN" (even bytes) and
// "MT32B.BIN" (odd bytes) in the current folder, one line per finding, before their image is
// used. It changes no file. Its status is that of cmp and diff: 0 where it found nothing or only
// notes, 1 where it found a fault, 2 where the check could not be made.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "dump_check.h"
#include "platform.h"

namespace {

constexpr int no_fault_status = 0;
constexpr int fault_status = 1;
constexpr int unchecked_status = 2;

constexpr const char* even_dump_name = "MT32A.BIN";
constexpr const char* odd_dump_name = "MT32B.BIN";

constexpr const char* even_read_error_message = "Error reading MT32A.BIN.\n";
constexpr const char* odd_read_error_message = "Error reading MT32B.BIN.\n";
constexpr const char* no_fault_message = "No fault found in MT32A.BIN and MT32B.BIN.";
constexpr const char* output_error_message = "Error writing the check's output.\n";

// The check looks at a dump's first 64 KiB, as much as a 27C512 holds; a stream, whose size is
// the bytes it gives, is read one byte further, to tell one of 64 KiB from a longer one.
constexpr std::size_t bytes_checked = 0x10000;
constexpr std::size_t bytes_streamed = bytes_checked + 1;
unsigned char even_bytes[bytes_streamed];
unsigned char odd_bytes[bytes_streamed];

std::string in_lower_case(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char letter) {
        return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
    });
    return text;
}

// The file of the folder that was probably meant as the dump, or "": the dump's name with an
// extension added, as Explorer hides it ("MT32B.BIN.bin"), the name without ".BIN", or the name
// in other letter cases, which only a system that tells cases apart can hold. The first such name
// in order is taken, so that a run says the same every time.
std::string near_miss(const char* dump_name, const std::vector<FolderEntry>& entries) {
    const std::string dump = in_lower_case(dump_name);
    const std::string without_extension = dump.substr(0, dump.rfind('.'));
    std::string found;
    for (const FolderEntry& entry : entries) {
        const std::string name = in_lower_case(entry.name);
        const bool extension_added = name.size() > dump.size() + 1 &&
                                     name.compare(0, dump.size(), dump) == 0 &&
                                     name[dump.size()] == '.';
        const bool near = name == dump || name == without_extension || extension_added;
        if (near && !entry.is_folder && (found.empty() || entry.name < found)) {
            found = entry.name;
        }
    }
    return found;
}

// The entry of the folder that is the dump, whatever its letter case, as Windows finds it.
bool is_folder_in_listing(const char* dump_name, const std::vector<FolderEntry>& entries) {
    const std::string dump = in_lower_case(dump_name);
    return std::any_of(entries.begin(), entries.end(), [&](const FolderEntry& entry) {
        return entry.is_folder && in_lower_case(entry.name) == dump;
    });
}

std::string folder_message(const char* dump_name) {
    return std::string(dump_name) + " is a folder, not a file.\n";
}

// Why the dump could not be opened, from fopen's error: it is not there, where the folder may
// hold it under a name near its own; it is a folder, which Windows refuses to open; it may not be
// read; or the system failed otherwise.
std::string unopened_message(const char* dump_name, int error) {
    const std::vector<FolderEntry> entries = current_folder_entries();
    if (error == ENOENT) {
        const std::string near = near_miss(dump_name, entries);
        return std::string(dump_name) + " not found." +
               (near.empty() ? std::string()
                             : " The folder holds " + near + ": rename it to " + dump_name + ".") +
               '\n';
    }
    if (is_folder_in_listing(dump_name, entries)) {
        return folder_message(dump_name);
    }
    if (error == EACCES || error == EPERM) {
        return std::string(dump_name) + " may not be read.\n";
    }
    return std::string(dump_name) + " cannot be opened.\n";
}

// Opens the dump, or adds to `problems` why it cannot be checked.
std::FILE* open_dump(const char* dump_name, std::string& problems) {
    errno = 0;
    std::FILE* const dump = std::fopen(dump_name, "rb");
    if (dump == nullptr) {
        problems += unopened_message(dump_name, errno);
    } else if (is_folder(dump)) {
        problems += folder_message(dump_name);
    }
    return dump;
}

// Reads the dump's size and its first 64 KiB, these in one call: the stream has no buffer of its
// own, so the read goes straight into `bytes`. A file whose size says nothing of its bytes (0, as
// a device, a FIFO or /proc gives it, or one that is no regular file) is read as a stream, as the
// combiner reads it, and its size is the bytes that it gave. A regular file that gives fewer
// bytes than its size, with no error, changed while it was read: its bytes are not all there to
// judge. Returns the message that must end the run, or nullptr.
const char* read_dump(std::FILE* dump, const char* read_error_message, unsigned char* bytes,
                      DumpContents& contents) {
    std::uint64_t size = 0;
    if (!file_size(dump, size)) {
        return read_error_message;
    }
    (void)std::setvbuf(dump, nullptr, _IONBF, 0);
    if (size == 0 || !is_regular_file(dump)) {
        const std::size_t read = std::fread(bytes, 1, bytes_streamed, dump);
        if (std::ferror(dump) != 0) {
            return read_error_message;
        }
        contents = {bytes, std::min(read, bytes_checked), read, read == bytes_streamed};
        return nullptr;
    }
    const std::size_t wanted = size < bytes_checked ? static_cast<std::size_t>(size) : bytes_checked;
    const std::size_t read = std::fread(bytes, 1, wanted, dump);
    if (read < wanted) {
        return read_error_message;
    }
    contents = {bytes, read, size, false};
    return nullptr;
}

// The line broken between words into lines of fewer characters than the width, each after the
// first indented by two spaces: a line that fills the last column makes some consoles add an
// empty one. A word longer than the room stands alone. No width (0) keeps the line whole.
std::string wrapped(const std::string& line, int width) {
    constexpr std::size_t indent = 2;
    if (width <= 0) {
        return line + '\n';
    }
    const auto room = static_cast<std::size_t>(width) - 1;
    std::string text;
    std::size_t column = 0;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::size_t word = end - at;
        if (column > 0 && column + 1 + word > room) {
            text += "\n  ";
            column = indent;
        } else if (column > 0) {
            text += ' ';
            ++column;
        }
        text.append(line, at, word);
        column += word;
        at = end + 1;
    }
    return text + '\n';
}

void close_dump(std::FILE* dump) {
    // Nothing of the dumps can be lost by closing them, so how that went does not matter.
    if (dump != nullptr) {
        (void)std::fclose(dump);
    }
}

}  // namespace

int main() {
    prepare_run();

    // Each dump that cannot be checked is named, with why.
    std::string problems;
    std::FILE* even_dump = open_dump(even_dump_name, problems);
    std::FILE* odd_dump = open_dump(odd_dump_name, problems);
    if (!problems.empty()) {
        close_dump(even_dump);
        close_dump(odd_dump);
        (void)std::fputs(problems.c_str(), stderr);
        return unchecked_status;
    }
    DumpContents even{};
    DumpContents odd{};
    const char* failure = read_dump(even_dump, even_read_error_message, even_bytes, even);
    if (failure == nullptr) {
        failure = read_dump(odd_dump, odd_read_error_message, odd_bytes, odd);
    }
    close_dump(even_dump);
    close_dump(odd_dump);
    if (failure != nullptr) {
        (void)std::fputs(failure, stderr);
        return unchecked_status;
    }

    // Notes alone say nothing against the image: they are printed, and then that no fault was
    // found.
    // In a terminal or a console, each finding is broken to fit its width; a file or a pipe gets
    // one line per finding.
    const int width = terminal_width(stdout);
    bool fault_found = false;
    for (const Finding& finding : check_dumps(even, odd)) {
        fault_found = fault_found || code_kind(finding.code) == Kind::fault;
        (void)std::fputs(wrapped(finding_line(finding), width).c_str(), stdout);
    }
    if (!fault_found) {
        (void)std::fputs(wrapped(no_fault_message, width).c_str(), stdout);
    }
    // A verdict that did not reach its reader (a full disk, a pipe whose reader left) is no
    // verdict: the last flush, or any write before it, failed.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        (void)std::fputs(output_error_message, stderr);
        return unchecked_status;
    }
    return fault_found ? fault_status : no_fault_status;
}
