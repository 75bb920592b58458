// control-rom-combiner: interleaves the two 32 KiB chip dumps "MT32A.BIN" (even bytes) and
// "MT32B.BIN" (odd bytes) in the current folder into the 64 KiB image "MT32_CONTROL.ROM".

#include <csignal>
#include <cstdio>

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
constexpr int missing_byte = 0xFF;

// The run has one thread, so the per-call stream locking of getc and putc buys nothing and
// would cost more than the copying itself.
int read_byte(std::FILE* stream) {
#ifdef _WIN32
    return _getc_nolock(stream);
#else
    return getc_unlocked(stream);
#endif
}

int write_byte(int byte, std::FILE* stream) {
#ifdef _WIN32
    return _putc_nolock(byte, stream);
#else
    return putc_unlocked(byte, stream);
#endif
}

// On POSIX a folder opens for reading and then fails every read. Reading the first byte (and
// putting it back) tells such a dump from a real one before the image is touched.
bool can_read(std::FILE* dump) {
    const int first = read_byte(dump);
    if (first == EOF) {
        return std::ferror(dump) == 0;
    }
    return std::ungetc(first, dump) != EOF;
}

// Copies the next byte of the dump to the image. Returns the message of the failure that must
// stop the run, or nullptr.
const char* copy_byte(std::FILE* dump, const char* read_error_message, std::FILE* image) {
    int byte = read_byte(dump);
    if (byte == EOF) {
        if (std::ferror(dump) != 0) {
            return read_error_message;
        }
        byte = missing_byte;
    }
    return write_byte(byte, image) == EOF ? write_error_message : nullptr;
}

}  // namespace

int main() {
#ifdef SIGXFSZ
    // Past a file-size limit a write must fail with an error that is reported, rather than the
    // signal ending the run with a partial image left behind.
    (void)std::signal(SIGXFSZ, SIG_IGN);
#endif

    std::FILE* even_dump = std::fopen(even_dump_name, "rb");
    std::FILE* odd_dump = std::fopen(odd_dump_name, "rb");
    if (even_dump == nullptr || odd_dump == nullptr || !can_read(even_dump) ||
        !can_read(odd_dump)) {
        (void)std::fputs(dump_missing_message, stderr);
        return 1;
    }

    std::FILE* image = std::fopen(image_name, "wb");
    if (image == nullptr) {
        (void)std::fputs(image_unopened_message, stderr);
        return 1;
    }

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
    // Closing flushes the last of the image, so its result decides whether the image is whole.
    if (std::fclose(image) != 0 && failure == nullptr) {
        failure = write_error_message;
    }
    if (failure != nullptr) {
        // Nothing that looks like a finished image may be left behind.
        (void)std::remove(image_name);
        (void)std::fputs(failure, stderr);
        return 1;
    }

    (void)std::fputs(done_message, stdout);
    return 0;
}
