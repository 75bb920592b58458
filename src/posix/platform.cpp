// The run's needs of a POSIX system: Linux, and any other Unix the tool is built for, and the web
// page as well, which is built from this file by emscripten (cmake/web.cmake): whoever changes it
// changes the page too, and runs the web preset's browser tests.
//
// Its parts, in order:
// - the 64-bit file offsets and inode numbers that the build asks for, asserted;
// - the state that a signal handler may read: the ending signals, the mask at start, and the
//   image's name, target, descriptor and status; with empty_and_unlink, which works on them;
// - the signal handler, remove_image_and_end, in an extern "C" block of its own, and the
//   collecting, blocking and arming of the ending signals;
// - opening the image (open_or_create), judging it (may_be_same_file, must_not_write), and
//   giving up one that was never emptied (give_up_unemptied);
// - the seam's functions of platform.h: prepare_run, is_folder, file_size, open_image,
//   remove_image and keep_image;
// - the dump check's: current_folder_entries, is_regular_file and terminal_width.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>

#include "platform.h"

// With 32-bit offsets and inode numbers, fstat fails with EOVERFLOW on any file whose inode
// number needs 64 bits, as on network shares, large XFS volumes and overlays, and the image could
// never be judged there. The build asks for 64-bit ones (_FILE_OFFSET_BITS=64) on every system.
constexpr std::size_t bytes_of_64_bits = 8;
static_assert(sizeof(off_t) == bytes_of_64_bits, "files must be opened with 64-bit offsets");
static_assert(sizeof(stat::st_ino) == bytes_of_64_bits, "fstat must give 64-bit inode numbers");

namespace {

// The signals that end a run and, while the image is incomplete, remove it first: every one whose
// default action ends the process and that a process can catch, but those that say the process
// itself is broken (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS, SIGABRT), which keep their
// default. SIGRTMIN and SIGRTMAX are function calls in glibc and musl, so the set is made at run
// time, by collect_ending_signals; a name that the system lacks is left out.
sigset_t ending_signals;

// The signal mask that the run was started with, which each stretch with the ending signals
// blocked returns to: a signal that came blocked stays blocked.
sigset_t mask_at_start;

// What the signal handler and remove_image work on. A signal handler may only read these, so
// they are set before the handlers are armed and never changed while they are.
const char* image_name = nullptr;
// The file the image's name led to when it was opened, for an image behind a symbolic link.
const char* image_target = nullptr;
// A descriptor of the image of its own, which stays open after the stream's has been closed, so
// that a failed close can still empty the file.
int image_descriptor = -1;
// The device and inode that the image's judgement found: what a name must still lead to before
// it is unlinked. A second fstat there could fail (a network share dropping out) and leave the
// emptied file behind.
struct stat image_status {};
volatile std::sig_atomic_t image_is_whole = 0;

bool is_same_file(const struct stat& one, const struct stat& other) {
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Unlinks the name only while it still leads to the opened image, so that a name swapped during
// the run never costs a dump; a symbolic link is followed where asked. Tells whether the name is
// gone. Safe in a signal handler: it calls only lstat, stat and unlink.
bool unlink_if_image(const char* name, bool follow_link) {
    struct stat named {};
    const int looked = follow_link ? stat(name, &named) : lstat(name, &named);
    return looked == 0 && is_same_file(named, image_status) && unlink(name) == 0;
}

// Empties the image through its descriptor, then unlinks the name that still leads to it: the
// image's own name, or else the file that it led to when opened, where the name is a symbolic
// link (or where removing the name itself failed). Safe in a signal handler: it calls only
// ftruncate, lstat, stat and unlink.
void empty_and_unlink() {
    if (ftruncate(image_descriptor, 0) != 0) {
        // The unlink below still removes the image, where the folder allows it.
    }
    if (!unlink_if_image(image_name, false) && image_target != nullptr) {
        (void)unlink_if_image(image_target, true);
    }
}

}  // namespace

extern "C" {
// A signal handler needs C language linkage, which no function in an anonymous namespace has.
// The signal is raised again with its default action, so that the run ends by it: the status,
// and a core dump where the system makes one for it, stay the signal's own. It stays blocked
// until the handler returns, and ends the run then.
static void remove_image_and_end(int signal_number) {
    if (image_is_whole == 0 && image_descriptor >= 0) {
        empty_and_unlink();
    }
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}
}

namespace {

void collect_ending_signals() {
    (void)sigemptyset(&ending_signals);
    for (const int signal_number : {
             SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
             SIGPROF,
#ifdef SIGIO
             SIGIO,
#endif
#ifdef SIGPOLL
             SIGPOLL,
#endif
#ifdef SIGPWR
             SIGPWR,
#endif
#ifdef SIGSTKFLT
             SIGSTKFLT,
#endif
         }) {
        (void)sigaddset(&ending_signals, signal_number);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        (void)sigaddset(&ending_signals, signal_number);
    }
#endif
}

// A signal that comes while the ending signals are blocked waits until the mask is restored.
void block_ending_signals() { (void)sigprocmask(SIG_BLOCK, &ending_signals, nullptr); }

void restore_signal_mask() { (void)sigprocmask(SIG_SETMASK, &mask_at_start, nullptr); }

// From here on an ending signal removes the image; one that the run was started with ignored
// (nohup, a background job) stays ignored.
void arm_signal_handlers() {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction action {};
        if (sigismember(&ending_signals, signal_number) != 1 ||
            sigaction(signal_number, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) {
            continue;
        }
        action.sa_handler = remove_image_and_end;
        action.sa_flags = 0;
        action.sa_mask = ending_signals;
        (void)sigaction(signal_number, &action, nullptr);
    }
}

constexpr int write_flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
// A new image may be read and written by all whom the umask lets, as with fopen.
constexpr mode_t new_file_mode = 0666;

// Opens the image for writing without emptying it, making it where there is none. A new file is
// made with the ending signals blocked, so that a signal never leaves an empty file that the run
// made; an existing one is opened with them unblocked, since that open may wait (a FIFO with no
// reader, a hung network share) and must stay interruptible, and a signal there changes nothing.
// Returns with the ending signals blocked, and tells whether the run made the file under its
// name itself (O_EXCL), which alone makes the file certainly the run's own.
int open_or_create(const char* name, bool& created) {
    block_ending_signals();
    created = true;
    int descriptor = open(name, write_flags | O_CREAT | O_EXCL, new_file_mode);
    if (descriptor >= 0 || errno != EEXIST) {
        return descriptor;
    }
    created = false;
    restore_signal_mask();
    descriptor = open(name, write_flags);
    const int open_error = errno;
    block_ending_signals();
    if (descriptor >= 0 || open_error != ENOENT) {
        return descriptor;
    }
    // A symbolic link that leads nowhere yet: its target is made, without waiting on whatever
    // may have appeared there meanwhile, which may be another file than one the run made.
    descriptor = open(name, write_flags | O_CREAT | O_NONBLOCK, new_file_mode);
    if (descriptor >= 0) {
        (void)fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    }
    return descriptor;
}

// Whether the open descriptor may be the file that the status describes: it is, or fstat cannot
// tell, whatever its error. Every descriptor asked about is open here (prepare_run opened 1 and 2
// where the run lacked them), so even EBADF comes from a faulty file system, not a closed one.
bool may_be_same_file(const struct stat& status, int descriptor) {
    struct stat open_status {};
    return fstat(descriptor, &open_status) != 0 || is_same_file(status, open_status);
}

// Whether writing the opened image might destroy a dump, or write into the run's own messages.
bool must_not_write(const struct stat& image, std::FILE* even_dump, std::FILE* odd_dump) {
    return may_be_same_file(image, fileno(even_dump)) ||
           may_be_same_file(image, fileno(odd_dump)) ||
           (S_ISREG(image.st_mode) && (may_be_same_file(image, STDOUT_FILENO) ||
                                       may_be_same_file(image, STDERR_FILENO)));
}

// Gives up an image that was never emptied: the run's descriptors of it close, and a file that the
// run made under the image's name goes again. It is unlinked only while the name still leads to
// the file that the judgement saw, and never emptied, since the name may by now lead to another
// file. Where the judgement's fstat failed, nothing tells the file apart, and it stays.
void give_up_unemptied(const char* name, int descriptor, bool created, bool status_known,
                       std::FILE* stream) {
    if (created && status_known) {
        (void)unlink_if_image(name, false);
    }
    if (image_descriptor >= 0) {
        (void)close(image_descriptor);
        image_descriptor = -1;
    }
    if (stream != nullptr) {
        (void)std::fclose(stream);
    } else {
        (void)close(descriptor);
    }
}

}  // namespace

void prepare_run() {
    // A descriptor 0, 1 or 2 that the run was started without would go to the first file that
    // it opens: the image could then be its own standard error. Each such one is opened on
    // /dev/null, as open gives the lowest free descriptor; where that fails (a chroot without
    // /dev), the run goes on, and the image's judgement still refuses such an image.
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF) {
            const int null_device = open("/dev/null", O_RDWR);
            if (null_device >= 0 && null_device != descriptor) {
                (void)close(null_device);
            }
        }
    }
    // Past a file-size limit a write must fail with an error that is reported, rather than the
    // signal ending the run with a partial image left behind.
    (void)std::signal(SIGXFSZ, SIG_IGN);
    // As does a write into a pipe or FIFO whose reader has gone: the image's write then fails
    // with EPIPE and is reported, and a "Done." that cannot reach its reader is merely lost.
    (void)std::signal(SIGPIPE, SIG_IGN);
    collect_ending_signals();
    (void)sigprocmask(SIG_SETMASK, nullptr, &mask_at_start);
}

bool is_folder(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode);
}

bool file_size(std::FILE* file, std::uint64_t& size) {
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || status.st_size < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}

std::FILE* open_image(const char* name, std::FILE* even_dump, std::FILE* odd_dump) {
    bool created = false;
    const int descriptor = open_or_create(name, created);
    if (descriptor < 0) {
        restore_signal_mask();
        return nullptr;
    }
    // Everything that can refuse the image runs before it is emptied, so that a refusal leaves an
    // old image as it was.
    const bool status_known = fstat(descriptor, &image_status) == 0;
    std::FILE* image = nullptr;
    if (status_known && !must_not_write(image_status, even_dump, odd_dump)) {
        image = fdopen(descriptor, "wb");
    }
    // A device, such as /dev/full, is written but never emptied or removed.
    const bool is_file = S_ISREG(image_status.st_mode);
    if (image != nullptr && is_file) {
        image_descriptor = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    }
    if (image == nullptr || (is_file && (image_descriptor < 0 || ftruncate(descriptor, 0) != 0))) {
        give_up_unemptied(name, descriptor, created, status_known, image);
        restore_signal_mask();
        return nullptr;
    }
    if (is_file) {
        image_name = name;
        image_target = realpath(name, nullptr);
    }
    arm_signal_handlers();
    // A signal that came meanwhile is handled here, and finds the image already empty.
    restore_signal_mask();
    return image;
}

void remove_image() {
    if (image_descriptor < 0) {
        return;
    }
    block_ending_signals();
    empty_and_unlink();
    restore_signal_mask();
}

void keep_image() {
    image_is_whole = 1;
    if (image_descriptor >= 0) {
        (void)close(image_descriptor);
    }
}

// The dump check's needs of the system.

std::vector<FolderEntry> current_folder_entries() {
    std::vector<FolderEntry> entries;
    DIR* const folder = opendir(".");
    if (folder == nullptr) {
        return entries;
    }
    for (const dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
        struct stat status {};
        entries.push_back(
            {entry->d_name, stat(entry->d_name, &status) == 0 && S_ISDIR(status.st_mode)});
    }
    (void)closedir(folder);
    return entries;
}

bool is_regular_file(std::FILE* file) {
    struct stat status {};
    return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

int terminal_width(std::FILE* stream) {
    constexpr int unknown_width = 80;
    const int descriptor = fileno(stream);
    if (isatty(descriptor) == 0) {
        return 0;
    }
    winsize size{};
    return ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col
                                                                         : unknown_width;
}
