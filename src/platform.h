// What a run needs of the system beyond the C and C++ standard libraries. Each platform provides
// it in a source file of its own, which the build picks: posix/platform.cpp or
// windows/platform.cpp.

#ifndef CONTROL_ROM_COMBINER_PLATFORM_H
#define CONTROL_ROM_COMBINER_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#ifndef _WIN32
#include <stdio.h>
#endif

// Sets the process up before any file is touched: a standard stream that the run was started
// without is opened on the null device, so that no file the run opens can take its place; a
// write past a file-size limit, or into a pipe whose reader has gone, fails with an error instead
// of ending the run; a console that the run has to itself stays open at the end.
void prepare_run();

// Whether the opened dump is a folder, which POSIX lets open for reading and then fails every
// read on: it is as good as no dump.
bool is_folder(std::FILE* file);

// The whole size of the opened file, for the dump check, which reads only its start. Returns false
// where the system cannot tell it.
bool file_size(std::FILE* file, std::uint64_t& size);

// Opens the image for writing and empties it, unless it is, or cannot be told apart from, either
// dump or the run's standard output or error, which writing it would destroy, or a file behind a
// symbolic link that the run could not name to remove it again after a failure. From the moment it
// may have changed the file, a signal or console event that ends the run removes the image first.
// Returns nullptr where the image cannot be opened: an old image is then as it was, and a file
// that the run made for it is gone again, but for two that stay empty: a new file whose own
// status cannot be read (nothing tells that the name still leads to it), and one made behind a
// symbolic link that led nowhere (made without O_EXCL, so not certainly the run's own); and one
// that the system then fails to tell apart or to remove stays too.
std::FILE* open_image(const char* name, std::FILE* even_dump, std::FILE* odd_dump);

// After a failure: empties and removes the image that open_image opened, whether or not its
// stream is still open; where the folder forbids removing it, an empty file stays.
void remove_image();

// The image is whole and closed: from here on a signal ends the run but leaves the image.
void keep_image();

// The run has one thread, so the per-call stream locking of getc and putc buys nothing and would
// cost more than the copying itself. These run for every byte, where a call out of line would
// cost more than the copy: they are inlined wherever they are used.
#ifdef _WIN32
[[gnu::always_inline]] inline int read_byte(std::FILE* stream) { return _getc_nolock(stream); }
[[gnu::always_inline]] inline int write_byte(int byte, std::FILE* stream) {
    return _putc_nolock(byte, stream);
}
#else
[[gnu::always_inline]] inline int read_byte(std::FILE* stream) { return getc_unlocked(stream); }
[[gnu::always_inline]] inline int write_byte(int byte, std::FILE* stream) {
    return putc_unlocked(byte, stream);
}
#endif

// What control-rom-split needs beyond the functions above: judging each output's name, writing
// each output to a temporary file of its own, and putting it in place. From the first temporary
// file on, a signal or console event that ends the run removes those that are still there.

// What an output's name is now. Only absent and file may be replaced: a rename would replace a
// link, which may lead to a file that the user keeps, and a folder, a device or a FIFO is no
// chip file. On Windows a read-only, hidden or system file is kept too.
enum class OutputName { absent, file, link, folder, special, kept, unknown };
OutputName judge_output(const char* name);

// The most outputs that a run has temporary files for, each by its index.
constexpr std::size_t most_temporaries = 4;

// Makes a new temporary file in the current folder for the output of the given index and name,
// with the mode that fopen gives a new file, and opens it unbuffered for writing. Returns nullptr
// where it cannot; a file that it made is then gone again.
std::FILE* create_temporary(std::size_t index, const char* output_name);

// Whether the opened file's bytes have reached the disk (fsync; FlushFileBuffers on Windows).
bool sync_file(std::FILE* file);

// Renames the output's temporary file over the output's name, replacing a file there.
bool replace_with_temporary(std::size_t index, const char* output_name);

// Removes every temporary file that is still there.
void remove_temporaries();

// The dump check's needs of the system.

// A name in the current folder, and whether it leads to a folder.
struct FolderEntry {
    std::string name;
    bool is_folder;
};

// The entries of the current folder, in no set order, or none where it cannot be read: the check
// names what the folder holds in place of a dump that it does not find, and tells a dump that is
// a folder from one that may not be read where opening it says only that it was refused.
std::vector<FolderEntry> current_folder_entries();

// Whether the opened file is a regular one, whose size tells how many bytes it holds; a device, a
// FIFO or a pipe is read as a stream instead, as the combiner reads it.
bool is_regular_file(std::FILE* file);

// The width in characters of the terminal or console that the stream writes to: 80 where the
// system does not tell it, and 0 where the stream is no terminal or console (a file, a pipe).
int terminal_width(std::FILE* stream);

// What control-rom-check's further reads need of the system.

// The run's arguments after the program's name, in UTF-8. On Windows they are taken from the
// UTF-16 command line, so that a name outside the ANSI code page reaches the tool whole.
std::vector<std::string> run_arguments(int argc, char** argv);

// Whether the argument asks for the use in the system's own way, beside --help: exactly "/?" on
// Windows, nothing on POSIX.
bool asks_for_use(const std::string& argument);

// Opens the file of the UTF-8 name for reading only, as fopen(name, "rb") does; on Windows through
// its UTF-16 name.
std::FILE* open_to_read(const std::string& name);

// Whether the two opened files are one file, reached through any names: the same device and
// inode on POSIX, the same volume and file index on Windows; unknown where the system cannot tell.
enum class SameFile { different, same, unknown };
SameFile same_open_file(std::FILE* one, std::FILE* other);

// Whether the UTF-8 name leads to a folder: only to word why a file of that name could not be
// opened, as Windows refuses to open a folder.
bool names_folder(const std::string& name);

#endif
