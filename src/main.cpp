// control-rom-combiner: interleaves the two 32 KiB chip dumps "MT32A.BIN" (even bytes) and
// "MT32B.BIN" (odd bytes) in the current folder into the 64 KiB image "MT32_CONTROL.ROM".

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>

#include <climits>
#include <cstring>
#endif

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

// Stream buffers sized to the job, so that a full dump is read in one system call and the image
// is written in one; on a network share that also saves a round trip per 4 KiB.
char even_dump_buffer[bytes_per_dump];
char odd_dump_buffer[bytes_per_dump];
char image_buffer[2 * bytes_per_dump];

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

// On POSIX a folder opens for reading and then fails every read; it is as good as no dump.
bool is_folder(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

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
        byte = missing_byte;
    }
    return write_byte(byte, image) == EOF ? write_error_message : nullptr;
}

#ifdef _WIN32

// Whether the open file is the one that the name's file information describes.
bool is_file(const BY_HANDLE_FILE_INFORMATION& named, std::FILE* file) {
    BY_HANDLE_FILE_INFORMATION open{};
    return GetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file))),
                                      &open) != 0 &&
           named.dwVolumeSerialNumber == open.dwVolumeSerialNumber &&
           named.nFileIndexHigh == open.nFileIndexHigh && named.nFileIndexLow == open.nFileIndexLow;
}

// Whether the name leads to one of the open dumps, for example through a hard link.
bool names_a_dump(const char* name, std::FILE* even_dump, std::FILE* odd_dump) {
    const HANDLE named =
        CreateFileA(name, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION named_info{};
    const bool same = GetFileInformationByHandle(named, &named_info) != 0 &&
                      (is_file(named_info, even_dump) || is_file(named_info, odd_dump));
    (void)CloseHandle(named);
    return same;
}

HANDLE image_handle = INVALID_HANDLE_VALUE;

// Runs on a thread of its own. The C library still holds the image open, and Windows deletes no
// file that is open, so the handle is closed under it; the process then ends at once, without the
// library flushing the image again, and with the status that Ctrl-C gives by default.
BOOL WINAPI remove_image_and_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    (void)CloseHandle(image_handle);
    (void)DeleteFileA(image_name);
    (void)TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

// From here on, a Ctrl-C, Ctrl-Break or closed console window removes the partial image.
void watch_partial_image(std::FILE* image) {
    image_handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(image)));
    (void)SetConsoleCtrlHandler(remove_image_and_end, TRUE);
}

// The image is whole and closed: a Ctrl-C or a closed window at the prompt must not take it.
void keep_image() { (void)SetConsoleCtrlHandler(remove_image_and_end, FALSE); }

void remove_image() { (void)std::remove(image_name); }

// Started from Explorer, the tool gets a console of its own, which closes the moment the tool
// ends; waiting for Enter lets its message be read. In a console that others share (a command
// prompt, a batch file), or with input or output redirected, nothing waits.
void wait_for_enter_in_own_console() {
    DWORD process_ids[2];
    DWORD mode = 0;
    if (GetConsoleProcessList(process_ids, 2) != 1 ||
        GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) == 0 ||
        GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) == 0) {
        return;
    }
    (void)std::fputs("\nPress Enter to close this window.", stdout);
    (void)std::fflush(stdout);
    for (int typed = std::getchar(); typed != '\n' && typed != EOF; typed = std::getchar()) {
    }
}

void keep_own_console_open_at_exit() { (void)std::atexit(wait_for_enter_in_own_console); }

#else

// Whether the open file is the one that the name's status describes.
bool is_file(const struct stat& named, std::FILE* file) {
    struct stat open {};
    return fstat(fileno(file), &open) == 0 && named.st_dev == open.st_dev &&
           named.st_ino == open.st_ino;
}

// Whether the name leads to one of the open dumps, through a symbolic or a hard link.
bool names_a_dump(const char* name, std::FILE* even_dump, std::FILE* odd_dump) {
    struct stat named {};
    return stat(name, &named) == 0 && (is_file(named, even_dump) || is_file(named, odd_dump));
}

// The file that the image's name leads to, once links are followed, when it is a regular file:
// what a failed or interrupted run removes. A link the user made stays; a device stays too.
char image_target[PATH_MAX];
volatile std::sig_atomic_t image_is_whole = 0;

}  // namespace

extern "C" {
static void remove_image_and_die(int signal_number) {
    if (image_is_whole == 0) {
        (void)unlink(image_target);
    }
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}
}

namespace {

// Notes which file a failed run must remove, and from here on lets an interrupt, a termination
// or a hang-up remove it too; the run still ends by that signal, so that the shell sees it. A
// signal that the run was started with ignored (nohup, a background job) stays ignored.
void watch_partial_image(std::FILE* image) {
    struct stat status {};
    if (fstat(fileno(image), &status) == 0 && S_ISREG(status.st_mode) &&
        realpath(image_name, image_target) == nullptr) {
        (void)std::strncpy(image_target, image_name, sizeof image_target - 1);
    }
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        if (sigaction(signal_number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
            continue;
        }
        action.sa_handler = remove_image_and_die;
        action.sa_flags = 0;
        (void)sigemptyset(&action.sa_mask);
        (void)sigaction(signal_number, &action, nullptr);
    }
}

// The image is whole and closed: a signal from here on ends the run but leaves the image.
void keep_image() { image_is_whole = 1; }

void remove_image() { (void)unlink(image_target); }

void keep_own_console_open_at_exit() {}

#endif

}  // namespace

int main() {
#ifdef SIGXFSZ
    // Past a file-size limit a write must fail with an error that is reported, rather than the
    // signal ending the run with a partial image left behind.
    (void)std::signal(SIGXFSZ, SIG_IGN);
#endif
    keep_own_console_open_at_exit();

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

    // Truncating an image name that leads to a dump would destroy the one copy of that chip.
    if (names_a_dump(image_name, even_dump, odd_dump)) {
        (void)std::fputs(image_unopened_message, stderr);
        return 1;
    }
    std::FILE* image = std::fopen(image_name, "wb");
    if (image == nullptr) {
        (void)std::fputs(image_unopened_message, stderr);
        return 1;
    }
    (void)std::setvbuf(image, image_buffer, _IOFBF, sizeof image_buffer);
    watch_partial_image(image);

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
        remove_image();
        (void)std::fputs(failure, stderr);
        return 1;
    }

    keep_image();
    (void)std::fputs(done_message, stdout);
    return 0;
}
