// control-rom-split: makes the chip files to burn from the 64 KiB image "MT32_CONTROL.ROM" in the
// current folder: the even bytes for the even-byte chip and the odd bytes for the odd-byte chip,
// once for a 27C256 and twice for a 27C512. Each file is written whole to a temporary file, and
// only once all four are, each is renamed over its name.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "chip_files.h"
#include "platform.h"

namespace {

constexpr const char* use_text =
    "Usage: control-rom-split [--help | --version]\n"
    "Run in the folder that holds MT32_CONTROL.ROM. Writes MT32A-27C256.BIN and MT32B-27C256.BIN\n"
    "(the image's even and odd bytes, 32,768 each) and MT32A-27C512.BIN and MT32B-27C512.BIN\n"
    "(the same bytes twice, 65,536 each), and prints each file's size, CRC-32 and sums.\n";

constexpr const char* image_missing_message = "MT32_CONTROL.ROM not found.\n";
constexpr const char* image_folder_message = "MT32_CONTROL.ROM is a folder, not an image.\n";
constexpr const char* image_unreadable_message = "MT32_CONTROL.ROM may not be read.\n";
constexpr const char* image_read_error_message = "Error reading MT32_CONTROL.ROM.\n";
constexpr const char* no_file_made_message =
    "Can't make a file in this folder. No file was changed.\n";

// What follows an output's name where its name is refused, by what the name is now.
const char* refusal(OutputName name) {
    switch (name) {
        case OutputName::link:
            return " is a symbolic link, which is never replaced. No file was written.\n";
        case OutputName::folder:
            return " is a folder. No file was written.\n";
        case OutputName::special:
            return " is a device or a FIFO, not a file. No file was written.\n";
        case OutputName::kept:
            return " is read-only, hidden or a system file. No file was written.\n";
        case OutputName::unknown:
            return " cannot be told apart from a link or a device. No file was written.\n";
        case OutputName::absent:
        case OutputName::file:
            break;
    }
    return nullptr;
}

static_assert(chip_file_count <= most_temporaries, "each chip file needs a temporary file");

// One byte more than an image, so that a longer file shows; the chip files' bytes.
unsigned char image[split_image_read_limit];
unsigned char chip_bytes[chip_file_count][largest_chip_file];

// Reads the image straight into `image`, the stream having no buffer of its own: one read of its
// bytes, and one that finds its end. Returns the message that must end the run, or "".
std::string read_image() {
    std::FILE* file = std::fopen(split_image_name, "rb");
    if (file == nullptr) {
        return errno == ENOENT ? image_missing_message : image_unreadable_message;
    }
    if (is_folder(file)) {
        (void)std::fclose(file);
        return image_folder_message;
    }
    (void)std::setvbuf(file, nullptr, _IONBF, 0);
    const std::size_t read = std::fread(image, 1, sizeof image, file);
    const bool failed = read < sizeof image && std::ferror(file) != 0;
    // Nothing of the image can be lost by closing it.
    (void)std::fclose(file);
    return failed ? image_read_error_message : image_size_message(read);
}

// Writes the bytes to the temporary file and closes it. Tells whether every write, the flush,
// the sync and the close succeeded and the file holds the bytes' size.
bool write_whole(std::FILE* file, const unsigned char* bytes, std::size_t size) {
    std::uint64_t written = 0;
    const bool whole = std::fwrite(bytes, 1, size, file) == size && std::fflush(file) == 0 &&
                       std::ferror(file) == 0 && file_size(file, written) && written == size &&
                       sync_file(file);
    return std::fclose(file) == 0 && whole;
}

// What a failed rename says: the outputs that the run replaced before it, or that none was.
std::string replace_failure_message(std::size_t failed) {
    std::string message = std::string("Can't replace ") + chip_files[failed].name + ". ";
    if (failed == 0) {
        return message + "No file was changed.\n";
    }
    for (std::size_t index = 0; index < failed; ++index) {
        message += chip_files[index].name;
        message += index + 2 < failed ? ", " : index + 2 == failed ? " and " : "";
    }
    return message + (failed == 1 ? " was" : " were") + " replaced; the others are as they were.\n";
}

int fail(const std::string& message) {
    (void)std::fputs(message.c_str(), stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    prepare_run();

    if (argc > 1) {
        const bool alone = argc == 2;
        if (alone && std::strcmp(argv[1], "--help") == 0) {
            (void)std::fputs(use_text, stdout);
            return 0;
        }
        if (alone && std::strcmp(argv[1], "--version") == 0) {
            (void)std::fputs("control-rom-split " TOOL_VERSION "\n", stdout);
            return 0;
        }
        return fail(use_text);
    }

    const std::string unusable = read_image();
    if (!unusable.empty()) {
        return fail(unusable);
    }
    for (const ChipFile& file : chip_files) {
        const char* refused = refusal(judge_output(file.name));
        if (refused != nullptr) {
            return fail(file.name + std::string(refused));
        }
    }

    // Every output is written whole before the first is put in place, so that no run leaves new
    // 27C256 files beside old 27C512 files of another image.
    for (std::size_t index = 0; index < chip_file_count; ++index) {
        const ChipFile& file = chip_files[index];
        make_chip_file(image, file, chip_bytes[index]);
        std::FILE* temporary = create_temporary(index, file.name);
        if (temporary == nullptr) {
            remove_temporaries();
            return fail(no_file_made_message);
        }
        if (!write_whole(temporary, chip_bytes[index], chip_file_size(file))) {
            remove_temporaries();
            return fail(std::string("Error writing ") + file.name + ". No file was changed.\n");
        }
    }
    for (std::size_t index = 0; index < chip_file_count; ++index) {
        if (!replace_with_temporary(index, chip_files[index].name)) {
            remove_temporaries();
            return fail(replace_failure_message(index));
        }
    }

    std::string lines;
    for (std::size_t index = 0; index < chip_file_count; ++index) {
        lines += chip_file_line(chip_files[index].name, chip_bytes[index],
                                chip_file_size(chip_files[index]));
    }
    (void)std::fputs((lines + chip_files_done).c_str(), stdout);
    return 0;
}
