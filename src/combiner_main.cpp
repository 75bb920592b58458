// control-rom-combiner: interleaves the two 32 KiB chip dumps "MT32A.BIN" (even bytes) and
// "MT32B.BIN" (odd bytes) in the current folder into the 64 KiB image "MT32_CONTROL.ROM".

#include <cstdio>

#include "platform.h"

namespace {

constexpr const char* even_dump_name = "MT32A.BIN";
constexpr const char* odd_dump_name = "MT32B.BIN";
constexpr const char* image_name = "MT32_CONTROL.ROM";

constexpr const char* dump_missing_message = "MT32A.BIN or MT32B.BIN not found.\n";
constexpr const char* image_unopened_message = "Can't open output file !!";
constexpr const char* even_read_error_message = "Error reading MT32A.BIN.\n";
constexpr const char* odd_read_error_message = "Error reading MT32B.BIN.\n";
constexpr const char* write_error_message = "Error writing MT32_CONTROL.ROM.\n";
constexpr const char* done_message = "Done.\n";

constexpr int bytes_per_dump = 0x8000;
// What an erased ROM cell reads as: the fill for the lane of a dump that ends early.
constexpr int erased_byte = 0xFF;

// Stream buffers sized to the job, so that a full dump is read in one system call and the image
// is written in one; on a network share that also saves a round trip per 4 KiB.
char even_dump_buffer[bytes_per_dump];
char odd_dump_buffer[bytes_per_dump];
char image_buffer[2 * bytes_per_dump];

// Reads the first byte of the dump and puts it back, so that a dump that cannot be read is
// reported before the image is touched. Returns the message that must end the run, or nullptr.
const char* check_dump(std::FILE* dump, const char* read_error_message) {
    if (is_folder(dump)) {
        return dump_missing_message;
    }
    const int first = read_byte(dump);
    if (first == EOF) {
        return std::ferror(dump) != 0 ? read_error_message : nullptr;
    }
    return std::ungetc(first, dump) == EOF ? read_error_message : nullptr;
}

// Copies the next byte of the dump to the image. Returns the message of the failure that must
// stop the run, or nullptr. It runs for each of the 65,536 bytes, where a call out of line
// would cost more than the copy itself.
[[gnu::always_inline]] inline const char* copy_byte(std::FILE* dump, const char* read_error_message,
                                                    std::FILE* image) {
    int byte = read_byte(dump);
    if (byte == EOF) {
        if (std::ferror(dump) != 0) {
            return read_error_message;
        }
        byte = erased_byte;
    }
    return write_byte(byte, image) == EOF ? write_error_message : nullptr;
}

}  // namespace

int main() {
    prepare_run();

    std::FILE* even_dump = std::fopen(even_dump_name, "rb");
    std::FILE* odd_dump = std::fopen(odd_dump_name, "rb");
    if (even_dump == nullptr || odd_dump == nullptr) {
        (void)std::fputs(dump_missing_message, stderr);
        return 1;
    }
    (void)std::setvbuf(even_dump, even_dump_buffer, _IOFBF, sizeof even_dump_buffer);
    (void)std::setvbuf(odd_dump, odd_dump_buffer, _IOFBF, sizeof odd_dump_buffer);
    const char* unusable = check_dump(even_dump, even_read_error_message);
    if (unusable == nullptr) {
        unusable = check_dump(odd_dump, odd_read_error_message);
    }
    if (unusable != nullptr) {
        (void)std::fputs(unusable, stderr);
        return 1;
    }

    std::FILE* image = open_image(image_name, even_dump, odd_dump);
    if (image == nullptr) {
        (void)std::fputs(image_unopened_message, stderr);
        return 1;
    }
    (void)std::setvbuf(image, image_buffer, _IOFBF, sizeof image_buffer);

    const char* failure = nullptr;
    for (int offset = 0; offset < bytes_per_dump && failure == nullptr; ++offset) {
        failure = copy_byte(even_dump, even_read_error_message, image);
        if (failure == nullptr) {
            failure = copy_byte(odd_dump, odd_read_error_message, image);
        }
    }

    // Nothing of the dumps can be lost by closing them, so how that went does not matter.
    (void)std::fclose(even_dump);
    (void)std::fclose(odd_dump);
    // The image is whole only if its last flush, the stream's error flag and its close all say
    // so: Windows' msvcrt drops the error of the flush that fclose does.
    if ((std::fflush(image) != 0 || std::ferror(image) != 0) && failure == nullptr) {
        failure = write_error_message;
    }
    if (std::fclose(image) != 0 && failure == nullptr) {
        failure = write_error_message;
    }
    if (failure != nullptr) {
        // Nothing that looks like a finished image may be left behind.
        remove_image();
        (void)std::fputs(failure, stderr);
        return 1;
    }

    keep_image();
    (void)std::fputs(done_message, stdout);
    return 0;
}
