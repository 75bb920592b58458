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
// - opening the image (open_or_create), judging it (may_be_same_file, must_not_write, with the
//   dumps' status that is_folder kept), finding the file behind a symbolic link
//   (find_image_target), and giving up one that was never emptied (give_up_unemptied);
// - the seam's functions of platform.h: prepare_run, is_folder, file_size, open_image,
//   remove_image and keep_image;
// - what control-rom-split needs: its temporary files, with a signal handler of their own, and
//   its functions of platform.h;
// - the dump check's: current_folder_entries, is_regular_file and terminal_width;
// - its further reads': run_arguments, asks_for_use, open_to_read, same_open_file and
//   names_folder.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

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
// blocked returns to: a signal that came blocked stays blocked. The first stretch's block reads it.
sigset_t mask_at_start;

// What the signal handler and remove_image work on. A signal handler may only read these, so
// they are set before the handlers are armed and never changed while they are.
const char* image_name = nullptr;
// Where the image's name is a symbolic link, the file behind it when it was opened: its folder,
// held open, and its name there, which find_image_target found link by link. The folder's
// descriptor names the file without the absolute path, which may be longer than the system takes.
// The name is empty where the image's own name is the file.
int image_target_folder = AT_FDCWD;
char image_target_name[NAME_MAX + 1] = "";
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

// Unlinks the name in the folder only while it still leads to the opened image itself, not
// through a link, so that a name swapped during the run never costs a dump. Tells whether the
// name is gone. Safe in a signal handler: it calls only fstatat and unlinkat.
bool unlink_if_image(int folder, const char* name) {
    struct stat named {};
    return fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           is_same_file(named, image_status) && unlinkat(folder, name, 0) == 0;
}

// Empties the image through its descriptor, then unlinks the name that still leads to it: the
// image's own name, or else the file behind it, where the name is a symbolic link (or where
// removing the name itself failed). Safe in a signal handler: it calls only ftruncate, fstatat
// and unlinkat.
void empty_and_unlink() {
    if (ftruncate(image_descriptor, 0) != 0) {
        // The unlink below still removes the image, where the folder allows it.
    }
    if (!unlink_if_image(AT_FDCWD, image_name) && image_target_name[0] != '\0') {
        (void)unlink_if_image(image_target_folder, image_target_name);
    }
}

// Ends the run by the signal that a handler caught, with its default action. Safe in a signal
// handler: it calls only signal, sigprocmask and raise.
void end_by(int signal_number) {
    (void)std::signal(signal_number, SIG_DFL);
    sigset_t own_signal;
    (void)sigemptyset(&own_signal);
    (void)sigaddset(&own_signal, signal_number);
    (void)sigprocmask(SIG_UNBLOCK, &own_signal, nullptr);
    (void)std::raise(signal_number);
}

}  // namespace

extern "C" {
// A signal handler needs C language linkage, which no function in an anonymous namespace has.
// The signal is raised again with its default action, so that the run ends by it: the status,
// and a core dump where the system makes one for it, stay the signal's own. It is unblocked
// alone first, so that it ends the run inside the handler, while the handler's mask still holds
// back any other ending signal that came meanwhile: were the handler to return with both
// pending, the system could deliver the other first (Linux takes the lower number of those sent
// alike, SIGINT before SIGTERM).
static void remove_image_and_end(int signal_number) {
    if (image_is_whole == 0 && image_descriptor >= 0) {
        empty_and_unlink();
    }
    end_by(signal_number);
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

// The run's first block of the ending signals, which reads the mask that the run started with in
// the same call: the image's open, or the splitter's first temporary file.
void block_ending_signals_first() {
    (void)sigprocmask(SIG_BLOCK, &ending_signals, &mask_at_start);
}

void restore_signal_mask() { (void)sigprocmask(SIG_SETMASK, &mask_at_start, nullptr); }

// From here on an ending signal goes to the handler (the image's, or the splitter's temporary
// files'); one that the run was started with ignored (nohup, a background job) stays ignored. Each handler is set in the call that reads the action
// it replaces, and that action is put back where it was to ignore the signal: the ending signals
// are blocked meanwhile, so one that comes between the two calls waits, and is then dropped as
// ignored.
void arm_signal_handlers(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = ending_signals;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        struct sigaction replaced {};
        if (sigismember(&ending_signals, signal_number) == 1 &&
            sigaction(signal_number, &action, &replaced) == 0 && replaced.sa_handler == SIG_IGN) {
            (void)sigaction(signal_number, &replaced, nullptr);
        }
    }
}

constexpr int write_flags = O_WRONLY | O_NOCTTY | O_CLOEXEC;
// A new image may be read and written by all whom the umask lets, as with fopen.
constexpr mode_t new_file_mode = 0666;

// Opens the image for writing without emptying it, making it where there is none. An existing
// file is opened first, with the ending signals unblocked, since that open may wait (a FIFO with
// no reader, a hung network share) and must stay interruptible, and a signal there changes
// nothing; a rerun, which finds the old image, thus opens it in one call. A new file is made with
// the ending signals blocked, so that a signal never leaves an empty file that the run made.
// Returns with the ending signals blocked, and tells whether the run made the file under its
// name itself (O_EXCL), which alone makes the file certainly the run's own.
int open_or_create(const char* name, bool& created) {
    created = false;
    int descriptor = open(name, write_flags);
    const int open_error = errno;
    block_ending_signals_first();
    if (descriptor >= 0 || open_error != ENOENT) {
        return descriptor;
    }
    created = true;
    descriptor = open(name, write_flags | O_CREAT | O_EXCL, new_file_mode);
    if (descriptor >= 0 || errno != EEXIST) {
        return descriptor;
    }
    created = false;
    // A symbolic link that leads nowhere yet, or a file that appeared meanwhile: what is there is
    // opened, or the link's target made, without waiting on it, as it may be another file than
    // one the run made.
    descriptor = open(name, write_flags | O_CREAT | O_NONBLOCK, new_file_mode);
    if (descriptor >= 0) {
        (void)fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    }
    return descriptor;
}

// The status of each dump as is_folder read it, by the dump's descriptor. An open file keeps its
// device and inode, so the image's judgement takes these rather than ask again; a dump whose
// status could not be read stays one that may be the image.
struct DumpStatus {
    int descriptor = -1;
    bool known = false;
    struct stat status {};
};
DumpStatus dump_statuses[2];

// Reads the status of an opened dump, and keeps it for the image's judgement.
bool read_dump_status(int descriptor, struct stat& status) {
    const bool known = fstat(descriptor, &status) == 0;
    DumpStatus* const slot = std::find_if(
        std::begin(dump_statuses), std::end(dump_statuses), [=](const DumpStatus& kept) {
            return kept.descriptor < 0 || kept.descriptor == descriptor;
        });
    if (slot != std::end(dump_statuses)) {
        *slot = {descriptor, known, status};
    }
    return known;
}

// Whether the open descriptor may be the file that the status describes: it is, or fstat cannot
// tell, whatever its error. Every descriptor asked about is open here (prepare_run opened 1 and 2
// where the run lacked them), so even EBADF comes from a faulty file system, not a closed one.
bool may_be_same_file(const struct stat& status, int descriptor) {
    const DumpStatus* const kept =
        std::find_if(std::begin(dump_statuses), std::end(dump_statuses),
                     [=](const DumpStatus& dump) { return dump.descriptor == descriptor; });
    if (kept != std::end(dump_statuses)) {
        return !kept->known || is_same_file(status, kept->status);
    }
    struct stat open_status {};
    return fstat(descriptor, &open_status) != 0 || is_same_file(status, open_status);
}

// Whether writing the opened image might destroy a dump, or write into the run's own messages.
bool must_not_write(const struct stat& image, std::FILE* even_dump, std::FILE* odd_dump) {
    return may_be_same_file(image, fileno(even_dump)) ||
           may_be_same_file(image, fileno(odd_dump)) ||
           (S_ISREG(image.st_mode) &&
            (may_be_same_file(image, STDOUT_FILENO) || may_be_same_file(image, STDERR_FILENO)));
}

// The most symbolic links followed from the image's name to the file behind it: as many as Linux
// follows in one path, beyond which its open fails with ELOOP (sysconf(_SC_SYMLOOP_MAX) tells no
// limit there).
constexpr int most_links = 40;

// Takes the path's last part as the next name, in the folder that the parts before it lead to
// from the given folder, which that folder's descriptor then replaces. Tells whether both worked.
bool step_to(int& folder, char* path) {
    char* const slash = std::strrchr(path, '/');
    const char* const last = slash != nullptr ? slash + 1 : path;
    const std::size_t length = std::strlen(last);
    if (length >= sizeof image_target_name) {
        return false;
    }
    std::memcpy(image_target_name, last, length + 1);
    if (slash == nullptr) {
        return true;
    }
    // The root's folder keeps its slash.
    slash[slash == path ? 1 : 0] = '\0';
    const int next = openat(folder, path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder != AT_FDCWD) {
        (void)close(folder);
    }
    folder = next >= 0 ? next : AT_FDCWD;
    return next >= 0;
}

// Where the image's name is a symbolic link, follows it, link by link, to the file behind it,
// taking each link's target from that link's own folder, as the system does; the file's folder is
// held open and its name kept, for the removal. Tells whether the file that the name leads to is
// named so: the name is no link, or the file found is the opened image. Where it is not (a link
// that cannot be read, too many links, a folder on the way that cannot be opened), a failure could
// not remove the image, which must then not be emptied.
bool find_image_target(const char* name) {
    char link_target[PATH_MAX];
    const std::size_t name_length = std::strlen(name);
    if (name_length >= sizeof link_target) {
        return false;
    }
    std::memcpy(link_target, name, name_length + 1);
    int folder = AT_FDCWD;
    int links = 0;
    bool no_link_left = false;
    for (; links <= most_links && step_to(folder, link_target); ++links) {
        const ssize_t length =
            readlinkat(folder, image_target_name, link_target, sizeof link_target);
        if (length < 0) {
            no_link_left = errno == EINVAL;
            break;
        }
        if (static_cast<std::size_t>(length) >= sizeof link_target) {
            break;
        }
        link_target[length] = '\0';
    }
    struct stat target {};
    const bool found = no_link_left && links > 0 &&
                       fstatat(folder, image_target_name, &target, AT_SYMLINK_NOFOLLOW) == 0 &&
                       is_same_file(target, image_status);
    if (found) {
        image_target_folder = folder;
        return true;
    }
    if (folder != AT_FDCWD) {
        (void)close(folder);
    }
    // Where the name itself is no link, it names the file.
    image_target_name[0] = '\0';
    return no_link_left && links == 0;
}

// Gives up an image that was never emptied: the run's descriptors of it close, and a file that the
// run made under the image's name goes again. It is unlinked only while the name still leads to
// the file that the judgement saw, and never emptied, since the name may by now lead to another
// file. Where the judgement's fstat failed, nothing tells the file apart, and it stays.
void give_up_unemptied(const char* name, int descriptor, bool created, bool status_known,
                       std::FILE* stream) {
    if (created && status_known) {
        (void)unlink_if_image(AT_FDCWD, name);
    }
    if (image_descriptor >= 0) {
        (void)close(image_descriptor);
        image_descriptor = -1;
    }
    if (image_target_folder != AT_FDCWD) {
        (void)close(image_target_folder);
        image_target_folder = AT_FDCWD;
    }
    image_target_name[0] = '\0';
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
    // The tools write their messages once, at the end: a buffer of their own spares the C library
    // asking the system what standard output is (fstat, and on a terminal ioctl) to choose one.
    static char output_buffer[BUFSIZ];
    (void)std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
}

bool is_folder(std::FILE* file) {
    struct stat status {};
    return read_dump_status(fileno(file), status) && S_ISDIR(status.st_mode);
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
    // A device, such as /dev/full, is written but never emptied or removed. A file is emptied
    // only where a failure could name it to remove it again: a file that the run made (O_EXCL)
    // is under the name itself; the file behind a symbolic link is found here.
    const bool is_file = S_ISREG(image_status.st_mode);
    std::FILE* image = nullptr;
    if (status_known && !must_not_write(image_status, even_dump, odd_dump) &&
        (!is_file || created || find_image_target(name))) {
        image = fdopen(descriptor, "wb");
    }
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
    }
    arm_signal_handlers(remove_image_and_end);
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

// What control-rom-split needs: its temporary files, which a signal handler of their own removes,
// armed by arm_signal_handlers as the image's is; and judge_output, create_temporary, sync_file,
// replace_with_temporary and remove_temporaries of platform.h.

namespace {

// Room for an output's name, the process id and the attempt.
constexpr std::size_t temporary_name_room = 96;
// How many names a run tries for each temporary file.
constexpr int temporary_name_attempts = 100;
// The temporary file that the run made for each output. The signal handler only reads these;
// each changes with the ending signals blocked.
struct Temporary {
    char name[temporary_name_room];
    volatile std::sig_atomic_t present;
};
Temporary temporaries[most_temporaries];
bool removal_armed = false;

// Safe in a signal handler: it calls only unlink.
void unlink_temporaries() {
    for (std::size_t index = 0; index < most_temporaries; ++index) {
        if (temporaries[index].present != 0) {
            (void)unlink(temporaries[index].name);
            temporaries[index].present = 0;
        }
    }
}

}  // namespace

extern "C" {
// As remove_image_and_end: the run then ends by the signal itself, inside the handler.
static void remove_temporaries_and_end(int signal_number) {
    unlink_temporaries();
    end_by(signal_number);
}
}

OutputName judge_output(const char* name) {
    // The name itself is opened, a link included, without reading or waiting on what it is: a
    // FIFO or a device is judged without being opened for reading.
    const int descriptor = open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT ? OutputName::absent : OutputName::unknown;
    }
    struct stat status {};
    const bool known = fstat(descriptor, &status) == 0;
    (void)close(descriptor);
    if (!known) {
        return OutputName::unknown;
    }
    if (S_ISREG(status.st_mode)) {
        return OutputName::file;
    }
    if (S_ISLNK(status.st_mode)) {
        return OutputName::link;
    }
    return S_ISDIR(status.st_mode) ? OutputName::folder : OutputName::special;
}

std::FILE* create_temporary(std::size_t index, const char* output_name) {
    if (index >= most_temporaries || temporaries[index].present != 0) {
        return nullptr;
    }
    Temporary& temporary = temporaries[index];
    // The file is made and noted with the ending signals blocked, so that no signal leaves one
    // that the handler does not know of.
    if (!removal_armed) {
        block_ending_signals_first();
        arm_signal_handlers(remove_temporaries_and_end);
        removal_armed = true;
    } else {
        block_ending_signals();
    }
    int descriptor = -1;
    // A name that is taken (a file of a run that SIGKILL ended, say) is skipped.
    for (int attempt = 0; attempt < temporary_name_attempts && descriptor < 0; ++attempt) {
        (void)std::snprintf(temporary.name, sizeof temporary.name, "%s.%ld-%d.tmp", output_name,
                            static_cast<long>(getpid()), attempt);
        descriptor = open(temporary.name, write_flags | O_CREAT | O_EXCL, new_file_mode);
        if (descriptor < 0 && errno != EEXIST) {
            break;
        }
    }
    if (descriptor >= 0) {
        temporary.present = 1;
    }
    restore_signal_mask();
    std::FILE* file = descriptor >= 0 ? fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr && descriptor >= 0) {
        (void)close(descriptor);
        remove_temporaries();
    }
    if (file != nullptr) {
        (void)std::setvbuf(file, nullptr, _IONBF, 0);
    }
    return file;
}

bool sync_file(std::FILE* file) { return fsync(fileno(file)) == 0; }

bool replace_with_temporary(std::size_t index, const char* output_name) {
    if (index >= most_temporaries || temporaries[index].present == 0) {
        return false;
    }
    Temporary& temporary = temporaries[index];
    block_ending_signals();
    const bool replaced = rename(temporary.name, output_name) == 0;
    if (replaced) {
        temporary.present = 0;
    }
    restore_signal_mask();
    return replaced;
}

void remove_temporaries() {
    // Before the first temporary file, there is none, and the mask at start is not read yet.
    if (!removal_armed) {
        return;
    }
    block_ending_signals();
    unlink_temporaries();
    restore_signal_mask();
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

// What control-rom-check's further reads need.

std::vector<std::string> run_arguments(int argc, char** argv) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool asks_for_use(const std::string& /*argument*/) { return false; }

std::FILE* open_to_read(const std::string& name) { return std::fopen(name.c_str(), "rb"); }

SameFile same_open_file(std::FILE* one, std::FILE* other) {
    struct stat one_status {};
    struct stat other_status {};
    if (fstat(fileno(one), &one_status) != 0 || fstat(fileno(other), &other_status) != 0) {
        return SameFile::unknown;
    }
    return is_same_file(one_status, other_status) ? SameFile::same : SameFile::different;
}

bool names_folder(const std::string& name) {
    struct stat status {};
    return stat(name.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}
