// control-rom-check: names what is wrong with the two chip dumps "MT32A.BIN" (even bytes) and
// "MT32B.BIN" (odd bytes) in the current folder, one line per finding, before their image is
// used; given further reads of the chips as arguments, it matches each to its dump and says
// whether each chip's reads agree. It changes no file. Its status is that of cmp and diff: 0
// where it found nothing or only notes, 1 where it found a fault, 2 where the check could not be
// made.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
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

constexpr const char* output_error_message = "Error writing the check's output.\n";
constexpr const char* use_text =
    "Usage: control-rom-check [--help | --version] [--] [READ...]\n"
    "Run in the folder that holds MT32A.BIN (the even bytes) and MT32B.BIN (the odd bytes).\n"
    "Names what is wrong with them, one line per finding. Each READ is a file that holds a\n"
    "further read of either chip: each is matched to its dump, and the reads of each chip are\n"
    "compared byte for byte. Status: 0 no fault found, 1 a fault found, 2 no check made.\n";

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

std::string folder_message(const std::string& name) { return name + " is a folder, not a file.\n"; }

// Why the file could not be opened, from fopen's error: it is not there, where the folder may
// hold a dump under a name near its own; it is a folder, which Windows refuses to open; it may
// not be read; or the system failed otherwise. A further read is named as it was given, with no
// near miss looked for.
std::string unopened_message(const std::string& name, int error, bool is_dump) {
    const std::vector<FolderEntry> entries =
        is_dump ? current_folder_entries() : std::vector<FolderEntry>();
    if (error == ENOENT) {
        const std::string near = is_dump ? near_miss(name.c_str(), entries) : std::string();
        return name + " not found." +
               (near.empty() ? std::string()
                             : " The folder holds " + near + ": rename it to " + name + ".") +
               '\n';
    }
    if (is_dump ? is_folder_in_listing(name.c_str(), entries) : names_folder(name)) {
        return folder_message(name);
    }
    if (error == EACCES || error == EPERM) {
        return name + " may not be read.\n";
    }
    return name + " cannot be opened.\n";
}

// Opens the dump or the further read for reading only, or adds to `problems` why it cannot be
// checked.
std::FILE* open_to_check(const std::string& name, bool is_dump, std::string& problems) {
    errno = 0;
    std::FILE* const file = open_to_read(name);
    if (file == nullptr) {
        problems += unopened_message(name, errno, is_dump);
    } else if (is_folder(file)) {
        problems += folder_message(name);
    }
    return file;
}

// Reads the dump's size and its first 64 KiB, these in one call: the stream has no buffer of its
// own, so the read goes straight into `bytes`. A file whose size says nothing of its bytes (0, as
// a device, a FIFO or /proc gives it, or one that is no regular file) is read as a stream, as the
// combiner reads it, and its size is the bytes that it gave. A regular file that gives fewer
// bytes than its size, with no error, changed while it was read: its bytes are not all there to
// judge. Returns whether it was read.
bool read_dump(std::FILE* dump, unsigned char* bytes, DumpContents& contents) {
    std::uint64_t size = 0;
    if (!file_size(dump, size)) {
        return false;
    }
    (void)std::setvbuf(dump, nullptr, _IONBF, 0);
    if (size == 0 || !is_regular_file(dump)) {
        const std::size_t read = std::fread(bytes, 1, bytes_streamed, dump);
        if (std::ferror(dump) != 0) {
            return false;
        }
        contents = {bytes, std::min(read, bytes_checked), read, read == bytes_streamed};
        return true;
    }
    const std::size_t wanted =
        size < bytes_checked ? static_cast<std::size_t>(size) : bytes_checked;
    const std::size_t read = std::fread(bytes, 1, wanted, dump);
    contents = {bytes, read, size, false};
    return read == wanted;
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

// Adds to `problems` why the read may not be taken beside the file `other`, a dump or a read
// given before it: the two are one file, or that cannot be told. Returns whether it did.
bool refused_as(std::FILE* read, const std::string& read_name, std::FILE* other,
                const std::string& other_name, bool other_is_dump, std::string& problems) {
    switch (same_open_file(read, other)) {
        case SameFile::same:
            problems += read_name + (other_is_dump ? " is " + other_name +
                                                         " itself, not a further read of it.\n"
                                                   : " is the same file as " + other_name + ".\n");
            return true;
        case SameFile::unknown:
            problems +=
                "Cannot tell whether " + read_name + " is the same file as " + other_name + ".\n";
            return true;
        case SameFile::different:
            break;
    }
    return false;
}

// The further reads given: each file is the one opened, refused where it is a dump's own file or
// one given before it, through any name, or where that cannot be told. Adds to `problems` each
// refusal.
void refuse_same_files(const std::vector<std::string>& names, const std::vector<std::FILE*>& reads,
                       std::FILE* even_dump, std::FILE* odd_dump, std::string& problems) {
    for (std::size_t index = 0; index < reads.size(); ++index) {
        const std::string& name = names[index];
        if (refused_as(reads[index], name, even_dump, even_dump_name, true, problems) ||
            refused_as(reads[index], name, odd_dump, odd_dump_name, true, problems)) {
            continue;
        }
        for (std::size_t before = 0; before < index; ++before) {
            if (refused_as(reads[index], name, reads[before], names[before], false, problems)) {
                break;
            }
        }
    }
}

// The text printed, then whether it reached its reader: a verdict that did not (a full disk, a
// pipe whose reader left) is no verdict: the last flush, or any write before it, failed.
int finish_output(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        (void)std::fputs(output_error_message, stderr);
        return unchecked_status;
    }
    return status;
}

// Options come first of all; "--" ends them, and every other argument names a further read, which
// is added to `read_names`. Returns options_taken, or the status that ends the run: after the use
// or the version, or an unknown option.
constexpr int options_taken = -1;
int take_options(const std::vector<std::string>& arguments, std::vector<std::string>& read_names) {
    bool options_ended = false;
    for (const std::string& argument : arguments) {
        const bool option =
            !options_ended && ((!argument.empty() && argument[0] == '-') || asks_for_use(argument));
        if (!option) {
            read_names.push_back(argument);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--help" || asks_for_use(argument)) {
            (void)std::fputs(use_text, stdout);
            return finish_output(no_fault_status);
        } else if (argument == "--version") {
            (void)std::fputs("control-rom-check " TOOL_VERSION "\n", stdout);
            return finish_output(no_fault_status);
        } else {
            (void)std::fputs(("Unknown option: " + argument + "\n" + use_text).c_str(), stderr);
            return unchecked_status;
        }
    }
    return options_taken;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_run();

    std::vector<std::string> read_names;
    const int options_status = take_options(run_arguments(argc, argv), read_names);
    if (options_status != options_taken) {
        return options_status;
    }

    // Each dump and each read that cannot be checked is named, with why.
    std::string problems;
    std::FILE* even_dump = open_to_check(even_dump_name, true, problems);
    std::FILE* odd_dump = open_to_check(odd_dump_name, true, problems);
    std::vector<std::FILE*> read_files(read_names.size());
    std::transform(read_names.begin(), read_names.end(), read_files.begin(),
                   [&](const std::string& name) { return open_to_check(name, false, problems); });
    const auto close_all = [&] {
        close_dump(even_dump);
        close_dump(odd_dump);
        for (std::FILE* read : read_files) {
            close_dump(read);
        }
    };
    if (problems.empty()) {
        refuse_same_files(read_names, read_files, even_dump, odd_dump, problems);
    }
    if (!problems.empty()) {
        close_all();
        (void)std::fputs(problems.c_str(), stderr);
        return unchecked_status;
    }
    DumpContents even{};
    DumpContents odd{};
    std::string failure;
    if (!read_dump(even_dump, even_bytes, even)) {
        failure = std::string("Error reading ") + even_dump_name + ".\n";
    } else if (!read_dump(odd_dump, odd_bytes, odd)) {
        failure = std::string("Error reading ") + odd_dump_name + ".\n";
    }
    // Each read's buffer is left unfilled, as the dumps' are: the read fills what is judged.
    std::vector<std::unique_ptr<unsigned char[]>> read_bytes(read_names.size());
    std::vector<ReadContents> reads(read_names.size());
    for (std::size_t index = 0; index < read_names.size() && failure.empty(); ++index) {
        read_bytes[index].reset(new unsigned char[bytes_streamed]);
        reads[index].name = read_names[index];
        if (!read_dump(read_files[index], read_bytes[index].get(), reads[index].contents)) {
            failure = "Error reading " + read_names[index] + ".\n";
        }
    }
    close_all();
    if (!failure.empty()) {
        (void)std::fputs(failure.c_str(), stderr);
        return unchecked_status;
    }

    // Notes alone say nothing against the image: they are printed, and then that no fault was
    // found, with how many reads of each chip were compared.
    // In a terminal or a console, each finding is broken to fit its width; a file or a pipe gets
    // one line per finding.
    const int width = terminal_width(stdout);
    bool fault_found = false;
    const CheckOutcome outcome = check_dumps_and_reads(even, odd, reads);
    for (const Finding& finding : outcome.findings) {
        fault_found = fault_found || code_kind(finding.code) == Kind::fault;
        (void)std::fputs(wrapped(finding_line(finding), width).c_str(), stdout);
    }
    if (!fault_found) {
        (void)std::fputs(wrapped(no_fault_line(outcome.matches), width).c_str(), stdout);
    }
    return finish_output(fault_found ? fault_status : no_fault_status);
}
