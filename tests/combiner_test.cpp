// Runs the built tool in scratch folders and checks, for every case, the image byte for byte, the
// exact standard output and error, the exit status, that the dumps are as they were, and what is
// left of an old image.
//
// To add a case: write a Fault, a small named function that changes the folder or the way the
// tool is run, put it in its group of the table in cases() with what must come of the run, and
// wrap it in POSIX_ONLY or WINDOWS_ONLY where only one kind of system can make that fault.
// tests/README.md tells how a case runs, what each field of a Scene is for, and how to run one.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#include "pattern.h"

#ifndef TOOL_PREFIX
#define TOOL_PREFIX ""
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::size_t dump_size = 0x8000;
// What an erased ROM cell reads as, which fills the lane of a dump that ends early.
constexpr unsigned char erased_byte = 0xFF;

const char* const even_dump_name = "MT32A.BIN";
const char* const odd_dump_name = "MT32B.BIN";
const char* const image_name = "MT32_CONTROL.ROM";

// Messages as the tool writes them; "\n" becomes the platform's line end below.
const char* const dump_missing = "MT32A.BIN or MT32B.BIN not found.\n";
const char* const image_unopened = "Can't open output file !!";
const char* const even_read_error = "Error reading MT32A.BIN.\n";
const char* const odd_read_error = "Error reading MT32B.BIN.\n";
const char* const write_error = "Error writing MT32_CONTROL.ROM.\n";
const char* const done = "Done.\n";
const char* const no_fault = "No fault found in MT32A.BIN and MT32B.BIN.\n";

// How long a run may take before the suite ends it and fails the case: a run takes
// milliseconds, under an emulator or a tracer seconds.
constexpr std::chrono::seconds run_limit(60);

// Line feed, carriage return and the DOS end-of-file mark: what a text-mode stream would alter.
Bytes text_control_bytes(std::size_t size, std::size_t phase) {
    const unsigned char controls[] = {0x0A, 0x0D, 0x1A, 0x0D, 0x0A, 0x1A, 0x1A};
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = controls[(i + phase) % std::size(controls)];
    }
    return bytes;
}

// The image that a complete run must leave: even bytes from the first dump, odd bytes from the
// second, 0xFF in a lane whose dump has ended, anything past 32 KiB of a dump ignored.
Bytes interleaved(const Bytes& even, const Bytes& odd) {
    Bytes image;
    image.reserve(2 * dump_size);
    for (std::size_t i = 0; i < dump_size; ++i) {
        image.push_back(i < even.size() ? even[i] : erased_byte);
        image.push_back(i < odd.size() ? odd[i] : erased_byte);
    }
    return image;
}

std::string platform_text(std::string text) {
#ifdef _WIN32
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) {
        text.replace(at, 1, "\r\n");
    }
#endif
    return text;
}

Bytes followed_by(Bytes bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return bytes;
}

void write_file(const fs::path& path, const Bytes& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << "cannot write " << path;
}

// The content of a regular file, or nothing where there is none.
std::optional<Bytes> read_file(const fs::path& path) {
    if (!fs::is_regular_file(fs::symlink_status(path))) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
    const auto bytes = read_file(path);
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

::testing::AssertionResult same_content(const std::optional<Bytes>& actual,
                                        const std::optional<Bytes>& expected) {
    if (!actual || !expected) {
        if (actual.has_value() == expected.has_value()) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << (actual ? "a file is there that should not be" : "the file is missing");
    }
    if (actual->size() != expected->size()) {
        return ::testing::AssertionFailure()
               << actual->size() << " bytes instead of " << expected->size();
    }
    for (std::size_t i = 0; i < actual->size(); ++i) {
        if ((*actual)[i] != (*expected)[i]) {
            return ::testing::AssertionFailure() << "byte " << i << " is " << int((*actual)[i])
                                                 << " instead of " << int((*expected)[i]);
        }
    }
    return ::testing::AssertionSuccess();
}

#ifndef _WIN32
// A process's status as a shell reports it: its exit status, or 128 and the signal that ended it.
int shell_status(int wait_status) {
    return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}
#endif

// Runs a shell command line and returns the exit status of its last command.
int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
#ifdef _WIN32
    return status;
#else
    return shell_status(status);
#endif
}

#ifndef _WIN32
// Waits, a few milliseconds at a time, until the condition holds or the time is up.
bool wait_until(const std::function<bool()>& condition, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The process that the suite started, for what a case does while it runs.
class Running {
public:
    explicit Running(pid_t pid) : pid_(pid) {}

    pid_t pid() const { return pid_; }

    bool alive() {
        if (!status_) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = status;
            }
        }
        return !status_.has_value();
    }

    // Ends the run's process group: the tool, a tracer in front of it, and their children.
    void kill_group() { (void)kill(-pid_, SIGKILL); }

    // The status as waitpid gives it, which tells a death by a signal from an exit with the
    // same number. A run that outlasts the limit is killed, with its process group, and the case
    // fails, instead of waiting for ever.
    int wait() {
        if (!wait_until([this] { return !alive(); }, run_limit)) {
            kill_group();
            ADD_FAILURE() << "the run did not end within " << run_limit.count()
                          << " s, and was killed";
            int status = 0;
            (void)waitpid(pid_, &status, 0);
            status_ = status;
        }
        return *status_;
    }

private:
    pid_t pid_;
    std::optional<int> status_;
};

// The processes that the suite started and that have not ended: its children, and the orphans
// that come back to it as their subreaper, as listed for each of its threads.
std::vector<pid_t> running_children() {
    std::vector<pid_t> children;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t pid = 0; list >> pid;) {
            children.push_back(pid);
        }
    }
    return children;
}

// Every process that a case started must have ended with it: the tool, a tracer in front of it,
// and any child of theirs, which stays in the run's process group and, where the suite is a
// subreaper, comes back to it when its parent ends first. Whatever is left is killed and reaped,
// and fails the case.
void end_leftover_processes(pid_t group) {
    bool any_left = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        int status = 0;
        while (waitpid(-1, &status, WNOHANG) > 0) {
        }
        const bool group_left = kill(-group, 0) == 0;
        const std::vector<pid_t> children = running_children();
        if (!group_left && children.empty()) {
            break;
        }
        any_left = true;
        (void)kill(-group, SIGKILL);
        for (const pid_t pid : children) {
            (void)kill(pid, SIGKILL);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "a process that the case started could not be ended";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(any_left) << "processes that the case started were still running after it, and "
                              "were killed";
}
#else
// Windows runs no case that acts while the tool runs.
class Running {};
#endif

// The folder a case runs the tool in, and how the tool is run there.
struct Scene {
    fs::path scratch;
    fs::path folder;
    fs::path even_path;
    fs::path odd_path;
    fs::path image_path;
    fs::path stdout_path;
    fs::path stderr_path;
    // Whether the tool's output or errors are appended to their files, as ">>" and "2>>" do.
    bool stdout_appends = false;
    bool stderr_appends = false;
    // Whether standard output is a pipe, whose bytes the suite puts in the output's file.
    bool stdout_is_pipe = false;
    // Whether that pipe's reader has gone before the run starts, as in "tool | true".
    bool stdout_reader_gone = false;
    // Whether the run starts with standard input, output and error closed.
    bool streams_closed = false;
    // Folders below `folder` that the run goes down into, one relative step at a time, for a
    // folder whose absolute path is longer than the system takes.
    std::vector<std::string> steps_below_folder;
    // Whether the fault checks standard output or error itself, instead of the usual message.
    bool stdout_checked_by_fault = false;
    bool stderr_checked_by_fault = false;
    const Bytes* even = nullptr;  // what the case wrote to the even dump
    std::string tool;
    // Command words in front of the tool: those of faults first, then those of an emulator.
    std::vector<std::string> fault_prefix;
    std::vector<std::string> emulator_prefix;
    // A signal that the run is started with ignored, as nohup does, or blocked.
    int ignored_signal = 0;
    int blocked_signal = 0;
    // The signal that must end the run; none where it must end by itself.
    int ending_signal = 0;
    // The signal that the run died by, where it did: one that its handler raised again, not an
    // exit with the status that such a death shows as.
    int ended_by = 0;
    // What the case does while the tool runs.
    std::function<void(Running&)> while_running;
    // Where a tracer in front of the tool writes its own messages, apart from the tool's.
    fs::path tracer_messages;
    // The writing end of a FIFO dump that the case feeds; closed once the run has ended.
    int fifo_writer = -1;
    // What the faults must find after the run, and what they undo for the checks.
    std::vector<std::function<void()>> after_run;
    // What the faults undo once the case has been judged, before the scratch folder goes.
    std::vector<std::function<void()>> at_end;
};

// How a case's fault is made: it changes the folder or the way the tool is run, or skips.
using Fault = std::function<void(Scene&)>;

// The words of a command prefix given as one string, such as "qemu-aarch64 -cpu max".
std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) {
        result.push_back(word);
    }
    return result;
}

// The tool under test and what must stand in front of it: the build's own, unless the
// environment names another binary (an installed or unpacked one) or another prefix (valgrind).
std::string tool_from(const char* variable, const char* built) {
    const char* tool = std::getenv(variable);
    return fs::absolute(tool != nullptr && *tool != '\0' ? tool : built).string();
}

std::string tool_under_test() { return tool_from("COMBINER_TOOL", TOOL_PATH); }

// control-rom-check, which COMBINER_CHECK_TOOL names where it is another binary.
std::string check_tool_under_test() { return tool_from("COMBINER_CHECK_TOOL", CHECK_TOOL_PATH); }

std::vector<std::string> emulator_prefix() {
    const char* prefix = std::getenv("COMBINER_TOOL_PREFIX");
    return words(prefix != nullptr ? prefix : TOOL_PREFIX);
}

// A fault that only one kind of system can make: elsewhere its case skips, saying so, and the
// fault's own code, which needs that system, is not compiled.
Fault skip(const char* reason) {
    return [reason](Scene&) { GTEST_SKIP() << reason; };
}
#ifdef _WIN32
#define POSIX_ONLY(fault) \
    skip("made with what POSIX has: file modes, devices, FIFOs, signals, mounts or strace")
#define WINDOWS_ONLY(fault) fault
#else
#define POSIX_ONLY(fault) fault
#define WINDOWS_ONLY(fault) skip("made with what Windows has: file attributes or share modes")
#endif

// Faults that every system can make.

Fault missing(std::vector<fs::path Scene::*> dumps) {
    return [dumps](Scene& s) {
        for (const auto dump : dumps) {
            fs::remove(s.*dump);
        }
    };
}

// A folder where the scene's dump or image would be.
Fault folder_in_place_of(fs::path Scene::*path) {
    return [path](Scene& s) {
        fs::remove(s.*path);
        fs::create_directory(s.*path);
        // remove() takes an empty folder as readily as a file; a failed run must not get that far.
        s.after_run.push_back(
            [path, &s] { EXPECT_TRUE(fs::is_directory(s.*path)) << "the folder was removed"; });
    };
}

void expect_link(const fs::path& link, const fs::path& target) {
    EXPECT_TRUE(fs::is_symlink(link) && fs::read_symlink(link) == target)
        << "the link " << link << " to " << target << " was changed";
}

// The image's name leads to one of the dumps, through a symbolic or a hard link.
Fault image_links_to(fs::path Scene::*dump, bool symbolic) {
    return [dump, symbolic](Scene& s) {
        const fs::path target = (s.*dump).filename();
        // The old image the case wrote goes; with a hard link, the name becomes the dump, whose
        // content the case gave the old image.
        fs::remove(s.image_path);
        if (symbolic) {
            fs::create_symlink(target, s.image_path);
            s.after_run.push_back([&s, target] { expect_link(s.image_path, target); });
        } else {
            fs::create_hard_link(s.*dump, s.image_path);
            s.after_run.push_back([&s, dump] {
                EXPECT_TRUE(fs::equivalent(s.image_path, s.*dump)) << "the hard link was changed";
            });
        }
    };
}

// The tool's standard output is appended to the old image, as "tool >> MT32_CONTROL.ROM" does.
Fault output_appended_to_image() {
    return [](Scene& s) {
        s.stdout_path = s.image_path;
        s.stdout_appends = true;
    };
}

// Its standard error is, as "tool 2>> MT32_CONTROL.ROM" does: the refusal's message lands there.
Fault error_appended_to_image() {
    return [](Scene& s) {
        s.stderr_path = s.image_path;
        s.stderr_appends = true;
    };
}

#ifdef _WIN32
// Faults that only Windows makes.

// The old image has a file attribute, as "attrib +r", "+h" or "+s" gives it.
Fault image_attribute(DWORD attribute) {
    return [attribute](Scene& s) {
        ASSERT_NE(SetFileAttributesW(s.image_path.c_str(), attribute), 0)
            << "cannot set the attribute " << attribute;
        ASSERT_NE(GetFileAttributesW(s.image_path.c_str()) & attribute, 0U)
            << "the file system does not keep the attribute " << attribute;
        s.after_run.push_back(
            [&s] { (void)SetFileAttributesW(s.image_path.c_str(), FILE_ATTRIBUTE_NORMAL); });
    };
}

// Another program holds the old image open, as an emulator or a hex editor does, letting others
// read and write it and, or not, delete or replace it. The suite is that program.
Fault image_held_open(bool sharing_deletion) {
    return [sharing_deletion](Scene& s) {
        const DWORD sharing =
            FILE_SHARE_READ | FILE_SHARE_WRITE | (sharing_deletion ? FILE_SHARE_DELETE : 0);
        const HANDLE held = CreateFileW(s.image_path.c_str(), GENERIC_READ, sharing, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << "cannot open the old image";
        s.after_run.push_back([held] { (void)CloseHandle(held); });
    };
}

#else
// Faults that only POSIX makes.

void add_prefix(Scene& s, std::initializer_list<std::string> prefix) {
    s.fault_prefix.insert(s.fault_prefix.end(), prefix);
}

// File modes stop no one as root: there the run drops to nobody, from a copy of the tool that
// nobody can reach, in a folder open to everybody, so that only the fault keeps it from a file.
const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
const fs::perms read_and_search = read_only | fs::perms::owner_exec | fs::perms::group_exec |
                                  fs::perms::others_exec;

Fault denied(fs::path Scene::*path, fs::perms mode) {
    return [path, mode](Scene& s) {
        using fs::perms;
        fs::permissions(s.scratch, perms::owner_all | perms::group_read | perms::group_exec |
                                       perms::others_read | perms::others_exec);
        fs::permissions(s.folder, perms::all);
        fs::permissions(s.even_path, read_only);
        fs::permissions(s.odd_path, read_only);
        if (fs::exists(s.image_path)) {
            fs::permissions(s.image_path, read_only | perms::owner_write | perms::group_write |
                                              perms::others_write);
        }
        fs::permissions(s.*path, mode);
        s.after_run.push_back([path, &s] { fs::permissions(s.*path, fs::perms::owner_all); });
        if (geteuid() == 0) {
            ASSERT_EQ(run_shell("command -v setpriv >/dev/null"), 0)
                << "running as root, and setpriv, which drops to nobody, is not installed "
                   "(Debian's package util-linux)";
            const fs::path copy = s.scratch / fs::path(s.tool).filename();
            fs::copy_file(s.tool, copy);
            s.tool = copy.string();
            add_prefix(s, {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
        }
    };
}

Fault image_on_full_device() {
    return [](Scene& s) {
        // Every write to this device fails as on a full disk; the device must stay, as must the
        // user's link to it.
        fs::create_symlink("/dev/full", s.image_path);
        s.after_run.push_back([&s] { expect_link(s.image_path, "/dev/full"); });
    };
}

// The image's name is a link to /dev/stdout, and standard output a pipe, as in
// "control-rom-combiner | wc -c": the image is no file to judge, empty or remove, so it goes into
// the pipe, followed by "Done.".
Fault image_links_to_standard_output() {
    return [](Scene& s) {
        fs::create_symlink("/dev/stdout", s.image_path);
        s.stdout_is_pipe = true;
        s.stdout_checked_by_fault = true;
        s.after_run.push_back([&s] {
            expect_link(s.image_path, "/dev/stdout");
            const auto even = read_file(s.even_path);
            const auto odd = read_file(s.odd_path);
            ASSERT_TRUE(even && odd) << "a dump is gone";
            EXPECT_TRUE(same_content(read_file(s.stdout_path),
                                     followed_by(interleaved(*even, *odd), done)))
                << "standard output is not the image followed by \"Done.\"";
        });
    };
}

// The run starts with standard input, output and error closed, as "<&- >&- 2>&-" leaves it: no
// file that it opens may take their place, and nothing reaches the output's files.
Fault standard_streams_closed() {
    return [](Scene& s) {
        s.streams_closed = true;
        s.stdout_checked_by_fault = true;
        s.after_run.push_back([&s] { EXPECT_EQ(read_text(s.stdout_path), ""); });
    };
}

Fault file_size_limit(int bytes) {
    return [bytes](Scene& s) {
        add_prefix(s, {"prlimit", "--fsize=" + std::to_string(bytes), "--"});
    };
}

// What must become of the old image behind the image's link.
enum class Behind { removed, kept };

// The image's name is a link to an old image in another folder, roms/real.rom, through the given
// links, each a name in roms and its target, taken from the link's own folder: the links stay as
// the user made them, and the file behind them is removed or kept.
Fault linked_image(Behind behind, std::vector<std::pair<std::string, std::string>> links = {}) {
    return [=](Scene& s) {
        const fs::path roms = s.scratch / "roms";
        fs::create_directory(roms);
        const Bytes old = pattern(1000, 11);
        write_file(roms / "real.rom", old);
        const fs::path target = fs::path("..") / "roms" / (links.empty() ? "real.rom" : links.front().first);
        fs::create_symlink(target, s.image_path);
        for (const auto& [name, link_target] : links) {
            fs::create_symlink(link_target, roms / name);
        }
        s.after_run.push_back([&s, roms, target, links, behind, old] {
            expect_link(s.image_path, target);
            for (const auto& [name, link_target] : links) {
                expect_link(roms / name, link_target);
            }
            if (behind == Behind::removed) {
                EXPECT_FALSE(fs::exists(roms / "real.rom"))
                    << "a partial image is left behind the link";
            } else {
                EXPECT_TRUE(same_content(read_file(roms / "real.rom"), old))
                    << "the old image behind the link was changed";
            }
        });
    };
}

// The image's name is a link to a file in another folder, and writing it fails: the link stays
// as the user made it, and the partial image it leads to is removed.
Fault linked_image_fails() {
    return [](Scene& s) {
        linked_image(Behind::removed)(s);
        file_size_limit(10000)(s);
    };
}

// The same through n links: roms/link1.rom -> link2.rom -> ... -> real.rom, behind the image's.
Fault image_behind_links_fails(int n, Behind behind) {
    return [=](Scene& s) {
        std::vector<std::pair<std::string, std::string>> links;
        for (int i = 1; i < n; ++i) {
            links.emplace_back("link" + std::to_string(i) + ".rom",
                               i + 1 < n ? "link" + std::to_string(i + 1) + ".rom" : "real.rom");
        }
        linked_image(behind, links)(s);
        file_size_limit(10000)(s);
    };
}

// Two links, dumps/MT32_CONTROL.ROM -> ../roms/link1.rom -> real.rom, and a decoy, dumps/real.rom,
// which the second link's target names from the current folder: it must stay as it was.
Fault image_behind_two_links_with_decoy_fails() {
    return [](Scene& s) {
        image_behind_links_fails(2, Behind::removed)(s);
        const fs::path decoy = s.folder / "real.rom";
        const Bytes bytes = pattern(500, 14);
        write_file(decoy, bytes);
        s.after_run.push_back([decoy, bytes] {
            EXPECT_TRUE(same_content(read_file(decoy), bytes)) << "the decoy was changed";
        });
    };
}

// The bytes of the file in the folder, which the descriptor names, or nothing where there is none.
std::optional<Bytes> read_file_at(int folder, const char* name) {
    const int file = openat(folder, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) {
        return std::nullopt;
    }
    Bytes bytes;
    unsigned char buffer[4096];
    for (ssize_t got = 0; (got = read(file, buffer, sizeof buffer)) > 0;) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    (void)close(file);
    return bytes;
}

// The run's folder lies 20 folders of 250-letter names below the scene's, so that its absolute
// path is longer than PATH_MAX and only relative names reach it, as the suite makes and reads it.
// There, as in the example of a user's, dumps/MT32_CONTROL.ROM is a link to ../roms/real.rom, an
// old image, and writing fails: the file behind the link goes, the link and the dumps stay.
Fault linked_image_in_deep_folder_fails() {
    return [](Scene& s) {
        int deep = open(s.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string step(250, 'd');
        for (int i = 0; i < 20 && deep >= 0; ++i) {
            const int next = mkdirat(deep, step.c_str(), 0755) == 0
                                 ? openat(deep, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                                 : -1;
            (void)close(deep);
            deep = next;
            s.steps_below_folder.push_back(step);
        }
        ASSERT_GE(deep, 0) << "cannot make the deep folders: " << std::strerror(errno);
        s.at_end.push_back([&s, deep] {
            (void)close(deep);
            (void)run_shell("rm -rf '" + (s.folder / s.steps_below_folder.front()).string() + "'");
        });
        s.steps_below_folder.emplace_back("dumps");
        const Bytes old = pattern(1000, 11);
        const int old_image = mkdirat(deep, "dumps", 0755) == 0 && mkdirat(deep, "roms", 0755) == 0
                                  ? openat(deep, "roms/real.rom", O_WRONLY | O_CREAT | O_CLOEXEC, 0644)
                                  : -1;
        ASSERT_TRUE(old_image >= 0 &&
                    write(old_image, old.data(), old.size()) == static_cast<ssize_t>(old.size()) &&
                    close(old_image) == 0 &&
                    symlinkat("../roms/real.rom", deep, "dumps/MT32_CONTROL.ROM") == 0 &&
                    renameat(AT_FDCWD, s.even_path.c_str(), deep, "dumps/MT32A.BIN") == 0 &&
                    renameat(AT_FDCWD, s.odd_path.c_str(), deep, "dumps/MT32B.BIN") == 0)
            << "cannot make the deep folder's files: " << std::strerror(errno);
        const auto odd = read_file_at(deep, "dumps/MT32B.BIN");
        file_size_limit(10000)(s);
        s.after_run.push_back([&s, deep, odd] {
            char target[64] = {};
            EXPECT_EQ(readlinkat(deep, "dumps/MT32_CONTROL.ROM", target, sizeof target - 1), 16)
                << "the link was changed";
            EXPECT_STREQ(target, "../roms/real.rom") << "the link was changed";
            EXPECT_FALSE(read_file_at(deep, "roms/real.rom").has_value())
                << "a partial image is left behind the link";
            EXPECT_TRUE(same_content(read_file_at(deep, "dumps/MT32A.BIN"), *s.even))
                << "MT32A.BIN was changed";
            EXPECT_TRUE(same_content(read_file_at(deep, "dumps/MT32B.BIN"), odd))
                << "MT32B.BIN was changed";
        });
    };
}

// The folder may be read and searched but not changed, so the image cannot be removed.
Fault read_only_folder() { return denied(&Scene::folder, read_and_search); }

// Writing fails where the folder forbids removing the partial image.
Fault write_fails_in_read_only_folder() {
    return [](Scene& s) {
        file_size_limit(16384)(s);
        read_only_folder()(s);
    };
}

// The folder is an overlay with xino=on over two tmpfs, in a mount namespace of the case's own,
// and every file of it lies in the lower layer, where the overlay gives it an inode number above
// 2^32, as NFS and SMB shares and large XFS volumes do. A file made in the overlay gets a small
// one, so the old image is one of those.
// The case's process gets mounts of its own, which go with it; it skips, saying why, where it
// cannot.
void enter_own_mount_namespace(const char* what) {
    if (geteuid() != 0) {
        GTEST_SKIP() << what << " needs root";
    }
    if (unshare(CLONE_NEWNS) != 0) {
        GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(errno);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        GTEST_SKIP() << "cannot keep the mounts to this case, as / is no mount point here (a "
                        "chroot?): "
                     << std::strerror(errno);
    }
}

void mount_tmpfs(Scene& s, const fs::path& at) {
    fs::create_directories(at);
    ASSERT_EQ(mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m"), 0)
        << "cannot mount a tmpfs: " << std::strerror(errno);
    s.at_end.insert(s.at_end.begin(), [at] { (void)umount2(at.c_str(), MNT_DETACH); });
}

Fault files_with_64_bit_inode_numbers() {
    return [](Scene& s) {
        enter_own_mount_namespace("mounting an overlay");
        if (::testing::Test::IsSkipped()) {
            return;
        }
        const fs::path lower = s.scratch / "lower";
        const fs::path upper = s.scratch / "upper";
        for (const auto& layer : {lower, upper}) {
            mount_tmpfs(s, layer);
        }
        fs::create_directory(upper / "changes");
        fs::create_directory(upper / "work");
        for (const auto& file : fs::directory_iterator(s.folder)) {
            fs::copy(file.path(), lower / file.path().filename());
            fs::remove(file.path());
        }
        const std::string layers = "lowerdir=" + lower.string() + ",upperdir=" +
                                   (upper / "changes").string() +
                                   ",workdir=" + (upper / "work").string() + ",xino=on";
        if (mount("overlay", s.folder.c_str(), "overlay", 0, layers.c_str()) != 0) {
            GTEST_SKIP() << "cannot mount an overlay with xino=on: " << std::strerror(errno);
        }
        // At the end of the case, before the layers go.
        s.at_end.insert(s.at_end.begin(),
                        [&s] { (void)umount2(s.folder.c_str(), MNT_DETACH); });
        struct stat status {};
        ASSERT_EQ(stat(s.image_path.c_str(), &status), 0) << "the old image is not in the overlay";
        if (status.st_ino <= 0xFFFFFFFFU) {
            GTEST_SKIP() << "the overlay gives the old image the inode number " << status.st_ino
                         << ", which fits in 32 bits";
        }
    };
}

// The old image and MT32A.BIN lie on two file systems, each a fresh tmpfs in a mount namespace of
// the case's own, and each is the first file made on its own, which gets the same inode number
// as the other: only the device tells the two apart. The folder is one tmpfs; the dump is a
// symbolic link to the other.
Fault same_inode_number_on_two_file_systems() {
    return [](Scene& s) {
        enter_own_mount_namespace("mounting a tmpfs");
        if (::testing::Test::IsSkipped()) {
            return;
        }
        const fs::path saved = s.scratch / "saved";
        fs::create_directory(saved);
        for (const auto& file : fs::directory_iterator(s.folder)) {
            fs::rename(file.path(), saved / file.path().filename());
        }
        const fs::path other = s.scratch / "other";
        mount_tmpfs(s, s.folder);
        mount_tmpfs(s, other);
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        fs::copy(saved / image_name, s.image_path);
        fs::copy(saved / odd_dump_name, s.odd_path);
        fs::copy(saved / even_dump_name, other / even_dump_name);
        fs::create_symlink(other / even_dump_name, s.even_path);
        struct stat image {};
        struct stat dump {};
        ASSERT_TRUE(stat(s.image_path.c_str(), &image) == 0 &&
                    stat(s.even_path.c_str(), &dump) == 0);
        if (image.st_ino != dump.st_ino) {
            GTEST_SKIP() << "this kernel numbers the inodes of all tmpfs mounts together: the "
                            "old image has "
                         << image.st_ino << ", MT32A.BIN " << dump.st_ino;
        }
        s.after_run.push_back([&s, other] {
            EXPECT_TRUE(same_content(read_file(other / even_dump_name), *s.even))
                << "MT32A.BIN was changed";
        });
    };
}

// strace is one of the suite's tools, so a case that needs it fails where it is missing; where it
// cannot trace (a container may forbid it), the case skips.
void add_tracer(Scene& s, std::initializer_list<std::string> strace_options) {
    ASSERT_EQ(run_shell("command -v strace >/dev/null"), 0)
        << "strace, which this case needs, is not installed (Debian's package strace)";
    if (run_shell("strace -qq -o /dev/null true 2>/dev/null") != 0) {
        GTEST_SKIP() << "strace cannot trace here";
    }
    // The leak checker of a sanitized build cannot run under a tracer.
    add_prefix(s, {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-qq"});
    add_prefix(s, strace_options);
}

// The tool's process where the suite started a tracer in front of it.
pid_t traced_process(pid_t tracer) {
    const fs::path children =
        fs::path("/proc") / std::to_string(tracer) / "task" / std::to_string(tracer) / "children";
    pid_t pid = 0;
    std::ifstream(children) >> pid;
    return pid;
}

// The kernel fails the system calls on the file, as a failing disk or a lost network share does:
// those of the set given, at the times given as strace's "when" has them (2 is the second call,
// 2+ the second and every one after).
Fault calls_fail(const std::string& calls, fs::path Scene::*path, const std::string& when,
                 const char* error = "EIO") {
    return [=](Scene& s) {
        add_tracer(s, {"-o", "/dev/null", "-P", fs::absolute(s.*path).string(), "-e",
                       "trace=" + calls, "-e",
                       "inject=" + calls + ":error=" + error + ":when=" + when, "--"});
    };
}

// The given read of the dump fails: the first one, or one after a read that worked.
Fault read_error(fs::path Scene::*dump, int nth_read) {
    return calls_fail("read", dump, std::to_string(nth_read));
}

// The system fails getcwd, as where a folder above the run's may not be read (EACCES) or its path
// takes more memory than the kernel gives (ENOMEM): no run needs its folder's absolute path. The
// image's name is a link to a file in another folder, and writing it fails.
Fault linked_image_fails_without_getcwd(const char* error) {
    return [error](Scene& s) {
        linked_image_fails()(s);
        add_tracer(s, {"-o", "/dev/null", "-e", "trace=getcwd", "-e",
                       std::string("inject=getcwd:error=") + error, "--"});
    };
}

// The image's name is a link that cannot be read (readlinkat fails with EIO): nothing names the
// file behind it, so the run must leave it as it was, and not write it and fail there.
Fault image_link_unreadable() {
    return [](Scene& s) {
        linked_image(Behind::kept)(s);
        file_size_limit(10000)(s);
        // strace says on its standard error what the name resolves to; the tool's own standard
        // error is handed past it on descriptor 3.
        s.tracer_messages = s.scratch / "strace-messages";
        add_tracer(s, {"-o", "/dev/null", "-P", image_name, "-e", "trace=readlinkat", "-e",
                       "inject=readlinkat:error=EIO:when=1", "--", "sh", "-c",
                       "exec 2>&3 3>&-; exec \"$@\"", "sh"});
    };
}

// The image's last close fails, as a network share reports a write it lost.
Fault image_close_fails() { return calls_fail("close", &Scene::image_path, "1+"); }

// The image's fcntl calls fail from the given one on: the first is fdopen's, the second the one
// that keeps a descriptor of the image for its removal.
Fault image_fcntl_fails(const char* from) {
    return calls_fail("fcntl", &Scene::image_path, from);
}

// The given fstat of the file fails, so that the image's judgement cannot tell it from the image:
// on a dump the first, the dump check's, is its only one, whose status the judgement takes; on the
// image's name the first is the image's own.
Fault unjudged(fs::path Scene::*path, const char* nth, const char* error = "EIO") {
    return calls_fail("%fstat", path, nth, error);
}

// The image is a hard link to MT32A.BIN, which cannot be judged: its fstat fails with the error,
// EBADF too, which a faulty file system can give for a descriptor that is open.
Fault hard_link_to_unjudged_even_dump(const char* error) {
    return [error](Scene& s) {
        image_links_to(&Scene::even_path, false)(s);
        unjudged(&Scene::even_path, "1", error)(s);
    };
}

// The image is a symbolic link to MT32B.BIN, whose status cannot be read at the dump check, while
// the image's own fstat, which the link leads to the same file, works.
Fault symlink_to_unjudged_odd_dump() {
    return [](Scene& s) {
        image_links_to(&Scene::odd_path, true)(s);
        unjudged(&Scene::odd_path, "1")(s);
    };
}

// Standard output goes into the old image and cannot be judged: its fstat fails after the image's
// own.
Fault output_appended_to_unjudged_image() {
    return [](Scene& s) {
        output_appended_to_image()(s);
        unjudged(&Scene::image_path, "2")(s);
    };
}

// What a case does to a run that strace holds at one of its calls on the image.
using WhileHeld = std::function<void(Scene&, pid_t tool)>;

// How often the text holds the word.
std::size_t occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        ++count;
    }
    return count;
}

// strace holds the run for a second at the nth call of the given system call on the image (or on
// the file given), and meanwhile the case changes the world; the held call then fails where an
// error is given.
//
// A call that names no file, such as getcwd, fails all through where `also_failing` gives it
// with its error ("getcwd:error=EACCES"); no call is then matched by its file, which would leave
// that one out, and the nth of the run's calls is held.
Fault held_at(const char* system_call, WhileHeld meanwhile, int nth = 1,
              fs::path Scene::*file = &Scene::image_path, const std::string& error = "",
              const std::string& also_failing = "") {
    return [=](Scene& s) {
        const fs::path log = s.scratch / "held-call.log";
        const std::string call = system_call;
        // The tool opens the image by its name in the folder, which is what strace must match in
        // an open; a call on a descriptor names the file by its absolute path, which strace knows
        // at start only for a file that is there by then. strace says on its standard error what
        // a name resolves to; the tool's own standard error is handed past strace on descriptor 3.
        const std::string fails = error.empty() ? "" : ":error=" + error;
        const std::string held = "inject=" + call + fails + ":delay_enter=1000000:when=" +
                                 std::to_string(nth);
        if (also_failing.empty()) {
            s.tracer_messages = s.scratch / "strace-messages";
            add_tracer(s, {"-o", log.string(), "-P", image_name, "-P",
                           fs::absolute(s.*file).string(), "-e", "trace=" + call, "-e", held,
                           "--", "sh", "-c", "exec 2>&3 3>&-; exec \"$@\"", "sh"});
        } else {
            // Matching no name, strace has nothing to say, and the tool, started without a shell
            // in front (which would ask for getcwd itself), keeps its own standard error.
            const std::string other_call = also_failing.substr(0, also_failing.find(':'));
            add_tracer(s, {"-o", log.string(), "-e", "trace=" + call + "," + other_call, "-e",
                           held, "-e", "inject=" + also_failing, "--"});
        }
        s.while_running = [&s, log, call, meanwhile, nth](Running& run) {
            // strace writes the call's name as the call begins, and holds it from there.
            const bool held = wait_until(
                [&] {
                    return !run.alive() || occurrences(read_text(log), call + "(") >=
                                               static_cast<std::size_t>(nth);
                },
                std::chrono::seconds(60));
            ASSERT_TRUE(held && run.alive()) << "the run never made the " << call << " call";
            meanwhile(s, traced_process(run.pid()));
        };
    };
}

// The image's open, which must not change a file before it is known to be safe to write.
Fault held_at_image_open(WhileHeld meanwhile) { return held_at("openat", std::move(meanwhile)); }

// The open that makes a new image, with the ending signals blocked: the name's second, after the
// one that found no file there.
Fault held_at_new_image_creation(WhileHeld meanwhile) {
    return held_at("openat", std::move(meanwhile), 2);
}

// The image's name is a symbolic link to a file that does not exist yet, so the run makes that
// file, in its third open of the name; meanwhile the file appears there as a hard link to
// MT32A.BIN. The run did not make what it then opens, so its refusal must neither empty nor
// remove it.
Fault dangling_image_link_filled_with_even_dump() {
    return [](Scene& s) {
        const fs::path target = s.folder / "new.rom";
        fs::create_symlink(target.filename(), s.image_path);
        held_at(
            "openat",
            [target](Scene& scene, pid_t /*tool*/) { fs::create_hard_link(scene.even_path, target); },
            3)(s);
        s.after_run.push_back([&s, target] {
            expect_link(s.image_path, target.filename());
            EXPECT_TRUE(fs::exists(target) && fs::equivalent(target, s.even_path))
                << "the hard link to MT32A.BIN behind the image's link was removed";
        });
    };
}

// The emptying of an old image, once the opened file has been judged.
Fault held_at_image_truncation(WhileHeld meanwhile) {
    return held_at("ftruncate", std::move(meanwhile));
}

// Meanwhile, the image's name becomes a link to a dump.
WhileHeld swap_image_for_link_to(fs::path Scene::*dump, bool symbolic) {
    return [dump, symbolic](Scene& s, pid_t /*tool*/) { image_links_to(dump, symbolic)(s); };
}

// Meanwhile, the run gets the signal, which must end it.
WhileHeld send(int signal_number) {
    return [signal_number](Scene& s, pid_t tool) {
        s.ending_signal = signal_number;
        ASSERT_GT(tool, 0) << "the tool's process is not found";
        (void)kill(tool, signal_number);
    };
}

// SIGTERM comes while the file behind the image's link is written, and getcwd fails (EACCES): no
// run needs its folder's absolute path, and the handler removes that file all the same.
Fault linked_image_terminated_without_getcwd() {
    return [](Scene& s) {
        linked_image(Behind::removed)(s);
        held_at("write", send(SIGTERM), 1, &Scene::image_path, "", "getcwd:error=EACCES")(s);
    };
}

// Opens the writing end of the FIFO dump once the tool reads it, unless the tool ends first.
int open_fifo_writer(const fs::path& fifo, Running& run) {
    int writer = -1;
    (void)wait_until(
        [&] {
            writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0 || errno != ENXIO || !run.alive();
        },
        std::chrono::seconds(60));
    return writer;
}

bool under_qemu(const Scene& s) {
    return !s.emulator_prefix.empty() &&
           s.emulator_prefix.front().find("qemu") != std::string::npos;
}

// How the run is started with the signal that the case sends.
enum class AtStart { default_action, ignored, blocked };

// The even dump is a FIFO that the case feeds with the case's even bytes and holds open, so the
// run waits with its image open; the case then sends the signal, or, with no image to wait for,
// never opens the FIFO, so that the tool waits before touching the image.
Fault interrupted(int signal_number, bool once_image_exists,
                  AtStart at_start = AtStart::default_action) {
    return [=](Scene& s) {
        const bool kept_from_the_tool = at_start != AtStart::default_action;
        if (at_start == AtStart::ignored && under_qemu(s)) {
            GTEST_SKIP() << "qemu-user catches every signal itself, so one that the tool ignores "
                            "still breaks off its read of the FIFO, which no kernel does";
        }
        fs::remove(s.even_path);
        ASSERT_EQ(mkfifo(s.even_path.c_str(), 0644), 0) << "cannot make a FIFO";
        s.ignored_signal = at_start == AtStart::ignored ? signal_number : 0;
        s.blocked_signal = at_start == AtStart::blocked ? signal_number : 0;
        s.ending_signal = kept_from_the_tool ? 0 : signal_number;
        s.while_running = [&s, signal_number, once_image_exists, kept_from_the_tool](Running& run) {
            if (!once_image_exists) {
                // Nobody opens the FIFO, so the tool cannot get past opening its dumps.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                (void)kill(run.pid(), signal_number);
                return;
            }
            s.fifo_writer = open_fifo_writer(s.even_path, run);
            ASSERT_GE(s.fifo_writer, 0) << "the tool never opened MT32A.BIN";
            const Bytes& part = *s.even;
            ASSERT_EQ(write(s.fifo_writer, part.data(), part.size()),
                      static_cast<ssize_t>(part.size()));
            // Once the opened image is empty, the run has judged it and a signal must remove it.
            const auto image_emptied = [&] {
                std::error_code no_image;
                return fs::file_size(s.image_path, no_image) == 0 && !no_image;
            };
            ASSERT_TRUE(wait_until([&] { return !run.alive() || image_emptied(); },
                                   std::chrono::seconds(60)) &&
                        run.alive())
                << "the tool never opened the image";
            (void)kill(run.pid(), signal_number);
            if (kept_from_the_tool) {
                // The run must go on as if nothing had come, and end once the dump does.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                EXPECT_TRUE(run.alive()) << "a signal ignored or blocked at start ended the run";
                (void)close(s.fifo_writer);
                s.fifo_writer = -1;
            }
        };
    };
}

// The image's name is a FIFO that nobody reads, so opening it waits; the signal must still end
// the run there, and leave the FIFO.
Fault interrupted_opening_fifo_image(int signal_number) {
    return [signal_number](Scene& s) {
        ASSERT_EQ(mkfifo(s.image_path.c_str(), 0644), 0) << "cannot make a FIFO";
        s.ending_signal = signal_number;
        s.while_running = [signal_number](Running& run) {
            // The kernel names what a process waits in; a FIFO's open waits for its partner.
            const fs::path wait_channel = fs::path("/proc") / std::to_string(run.pid()) / "wchan";
            EXPECT_TRUE(wait_until(
                [&] { return !run.alive() || read_text(wait_channel) == "wait_for_partner"; },
                std::chrono::seconds(60)))
                << "the tool never waited to open the FIFO";
            (void)kill(run.pid(), signal_number);
        };
        s.after_run.push_back([&s] {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(s.image_path))) << "the FIFO is gone";
        });
    };
}

// Signals while the tool copies, in a folder that forbids removing the image.
Fault interrupted_in_read_only_folder(int signal_number) {
    return [signal_number](Scene& s) {
        interrupted(signal_number, true)(s);
        read_only_folder()(s);
        // The case itself feeds the FIFO, which that made read-only for all.
        fs::permissions(s.even_path, fs::perms::owner_write, fs::perm_options::add);
    };
}

// Whether a signal that this process sends to itself arrives as sent. qemu-user keeps some host
// signals for itself, and passes a guest's real-time signal that it maps onto one of those on
// as another signal, or not at all; the suite runs under the same emulator as the tool. The
// probe runs in a child, which such a signal may kill.
bool arrives_as_sent(int signal_number) {
    const pid_t child = fork();
    if (child == 0) {
        static volatile std::sig_atomic_t arrived = 0;
        struct sigaction action {};
        action.sa_handler = [](int) { arrived = 1; };
        if (sigaction(signal_number, &action, nullptr) != 0 || raise(signal_number) != 0) {
            _exit(2);
        }
        _exit(arrived == 1 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The signal comes while the image is being written; the run is started with core dumps off, as
// some of these signals dump one where they are on.
Fault signal_while_image_written(int signal_number) {
    return [signal_number](Scene& s) {
        if (under_qemu(s) && signal_number >= SIGRTMIN && !arrives_as_sent(signal_number)) {
            GTEST_SKIP() << "qemu-user does not pass the real-time signal " << signal_number
                         << " on as sent, as it keeps the host signal for itself";
        }
        add_prefix(s, {"prlimit", "--core=0", "--"});
        held_at("write", send(signal_number))(s);
        if (under_qemu(s) && signal_number == SIGQUIT) {
            // qemu-user says itself that its guest died by a signal that dumps core.
            s.stderr_checked_by_fault = true;
            s.after_run.push_back([&s] {
                const std::string err = read_text(s.stderr_path);
                EXPECT_TRUE(err.empty() || err.rfind("qemu: uncaught target signal 3 ", 0) == 0)
                    << err;
            });
        }
    };
}

// How a signal is sent: to the process, as kill and a terminal send it, or to its thread, as
// tgkill does, which Linux delivers before any sent to the process.
enum class SentTo { process, thread };

// SIGTERM comes while the image is written, and SIGINT while SIGTERM's handler empties the image,
// held at its ftruncate (the image's second; the first emptied it at its open). Both start at
// their default. The handler's mask holds SIGINT back, so that the run ends by SIGTERM, the first:
// a handler that raised SIGTERM again and returned would have both pending, and the kernel
// chooses which comes first (SIGINT, the lower number, where both were sent to the thread).
Fault second_signal_while_handler_runs(SentTo sent_to) {
    return [sent_to](Scene& s) {
        const fs::path log = s.scratch / "held-call.log";
        s.tracer_messages = s.scratch / "strace-messages";
        add_tracer(s, {"-o", log.string(), "-P", image_name, "-P",
                       fs::absolute(s.image_path).string(), "-e", "trace=write,ftruncate", "-e",
                       "inject=write:delay_enter=1000000:when=1", "-e",
                       "inject=ftruncate:delay_enter=1000000:when=2", "--", "sh", "-c",
                       "exec 2>&3 3>&-; exec \"$@\"", "sh"});
        s.ending_signal = SIGTERM;
        s.while_running = [log, sent_to](Running& run) {
            const auto held_at_call = [&](const std::string& call, std::size_t nth) {
                return wait_until(
                           [&] {
                               return !run.alive() || occurrences(read_text(log), call + "(") >= nth;
                           },
                           std::chrono::seconds(60)) &&
                       run.alive();
            };
            ASSERT_TRUE(held_at_call("write", 1)) << "the run never wrote the image";
            const pid_t tool = traced_process(run.pid());
            ASSERT_GT(tool, 0) << "the tool's process is not found";
            (void)kill(tool, SIGTERM);
            ASSERT_TRUE(held_at_call("ftruncate", 2)) << "the handler never emptied the image";
            if (sent_to == SentTo::thread) {
                (void)syscall(SYS_tgkill, tool, tool, SIGINT);
            } else {
                (void)kill(tool, SIGINT);
            }
        };
    };
}

// SIGTERM comes once the image is whole and closed, as "Done." is written: the image must stay.
Fault terminated_once_image_whole() {
    return [](Scene& s) {
        held_at("write", send(SIGTERM), 1, &Scene::stdout_path)(s);
        s.stdout_checked_by_fault = true;
        s.after_run.push_back([&s] { EXPECT_EQ(read_text(s.stdout_path), done); });
    };
}

// Standard output is a pipe whose reader has gone, as in "control-rom-combiner | true": "Done."
// is lost, and neither SIGPIPE nor its error may end the run otherwise than whole.
Fault stdout_reader_gone() {
    return [](Scene& s) {
        s.stdout_is_pipe = true;
        s.stdout_reader_gone = true;
        s.stdout_checked_by_fault = true;
    };
}

// The image's name is a FIFO, whose reader (the case) opens it and then goes while the run
// writes: the write fails, and the FIFO is neither emptied nor removed.
Fault fifo_image_reader_gone() {
    return [](Scene& s) {
        ASSERT_EQ(mkfifo(s.image_path.c_str(), 0644), 0) << "cannot make a FIFO";
        const auto reader =
            std::make_shared<int>(open(s.image_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_GE(*reader, 0) << "cannot open the FIFO for reading";
        s.at_end.push_back([reader] {
            if (*reader >= 0) {
                (void)close(*reader);
            }
        });
        held_at("write", [reader](Scene&, pid_t) {
            (void)close(*reader);
            *reader = -1;
        })(s);
        s.after_run.push_back([&s] {
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(s.image_path))) << "the FIFO is gone";
        });
    };
}

// The image's name is a symbolic link that leads nowhere, and a FIFO appears at its target while
// the run opens it there: the open must not wait for a reader, with the signals blocked, but
// fail, and the FIFO stays.
Fault dangling_image_link_filled_with_fifo() {
    return [](Scene& s) {
        const fs::path target = s.folder / "new.rom";
        fs::create_symlink(target.filename(), s.image_path);
        held_at(
            "openat",
            [target](Scene&, pid_t) { ASSERT_EQ(mkfifo(target.c_str(), 0644), 0); }, 3)(s);
        s.after_run.push_back([&s, target] {
            expect_link(s.image_path, target.filename());
            EXPECT_TRUE(fs::is_fifo(fs::symlink_status(target))) << "the FIFO is gone";
        });
    };
}

// The run makes the image, and as its stream fails, the name becomes a hard link to MT32A.BIN:
// the refusal may remove only the file that it made, which the name no longer leads to.
Fault new_image_swapped_for_hard_link_as_stream_fails() {
    return [](Scene& s) {
        held_at("fcntl", swap_image_for_link_to(&Scene::even_path, false), 1,
                &Scene::image_path, "EIO")(s);
    };
}
#endif

// What must become of "MT32_CONTROL.ROM".
enum class Image {
    combined,  // the whole image
    kept,      // the old image, as it was
    no_file,   // no regular file, as there was none (a folder or link there stays, as faults check)
    removed,   // nothing at all
    emptied,   // an empty file, where the folder forbids removing it
    message_appended,  // the old image followed by the run's message, sent into it by "2>>"
    dump_link,         // a link to a dump that the fault made, which the fault's checks cover
};

struct Case {
    std::string name;
    Bytes even;
    Bytes odd;
    std::optional<Bytes> old_image;
    Fault fault = nullptr;
    const char* message = nullptr;  // on standard error; none for a complete run
    Image image = Image::combined;
    std::vector<std::string> arguments = {};  // given to the tool; one row has any
};

#ifndef _WIN32
// Every signal that ends a run the way SIGTERM does, by the name that a case is given for it:
// those whose default action ends the process and that a process can catch, but the ones that
// mean the process itself is broken.
std::vector<std::pair<int, std::string>> ending_signals() {
    std::vector<std::pair<int, std::string>> signals = {
        {SIGHUP, "HUP"},   {SIGINT, "INT"},       {SIGQUIT, "QUIT"},   {SIGTERM, "TERM"},
        {SIGALRM, "ALRM"}, {SIGUSR1, "USR1"},     {SIGUSR2, "USR2"},   {SIGXCPU, "XCPU"},
        {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"},
#ifdef SIGIO
        {SIGIO, "IO"},
#endif
#ifdef SIGPWR
        {SIGPWR, "PWR"},
#endif
#ifdef SIGSTKFLT
        {SIGSTKFLT, "STKFLT"},
#endif
    };
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        signals.emplace_back(signal_number, "RTMIN_" + std::to_string(signal_number - SIGRTMIN));
    }
    return signals;
}
#endif

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> cases() {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    const Bytes short_dump = pattern(100, 4);
    const Bytes old_image = pattern(1000, 3);
    const auto none = std::nullopt;
    const auto even_path = &Scene::even_path;
    const auto odd_path = &Scene::odd_path;
    const auto image_path = &Scene::image_path;
    // clang-format off
    std::vector<Case> table = {
        // name, even dump, odd dump, old image, fault, message, image, and the arguments where a
        // row has any
        // === The dumps: their sizes and bytes, an old image, the arguments, and a dump that the
        // run cannot open.
        {"FullDumps", even, odd, none},
        {"EmptyEvenDump", {}, odd, none},
        {"ShortEvenDump", short_dump, odd, none},
        {"ShortOddDump", even, pattern(dump_size - 1, 5), none},
        {"BothDumpsEmpty", {}, {}, none},
        {"LongDumpsAreCut", pattern(dump_size + 4100, 6), pattern(3 * dump_size, 7), none},
        {"TextControlBytesPassUnchanged", text_control_bytes(dump_size, 0),
            text_control_bytes(dump_size, 3), none},
        {"LongerOldImageReplaced", even, odd, pattern(100000, 8)},
        {"ShorterOldImageReplaced", even, odd, pattern(10, 9)},
        {"ArgumentsIgnored", even, odd, none, nullptr, nullptr, Image::combined,
            {"--help", "MT32B.BIN", "-"}},
        {"EvenDumpMissing", {}, odd, old_image, missing({even_path}), dump_missing, Image::kept},
        {"OddDumpMissing", even, {}, old_image, missing({odd_path}), dump_missing, Image::kept},
        {"BothDumpsMissing", {}, {}, none, missing({even_path, odd_path}), dump_missing,
            Image::no_file},
        {"EvenDumpIsFolder", {}, odd, old_image, folder_in_place_of(even_path), dump_missing,
            Image::kept},
        {"OddDumpIsFolder", even, {}, none, folder_in_place_of(odd_path), dump_missing,
            Image::no_file},
        {"EvenDumpUnreadable", even, odd, old_image, POSIX_ONLY(denied(even_path, fs::perms::none)),
            dump_missing, Image::kept},

        // === The image's open: what its name leads to, whether the run may write it, and what a
        // refusal leaves.
        {"ImageIsFolder", even, odd, none, folder_in_place_of(image_path), image_unopened,
            Image::no_file},
        {"ImageReadOnly", even, odd, old_image, POSIX_ONLY(denied(image_path, read_only)),
            image_unopened, Image::kept},
        // The image is no file but the pipe of standard output, and gets "Done." after it.
        {"ImageLinksToStandardOutput", even, odd, none,
            POSIX_ONLY(image_links_to_standard_output()), nullptr, Image::no_file},
        {"ImageSymlinkToEvenDump", even, odd, none, POSIX_ONLY(image_links_to(even_path, true)),
            image_unopened, Image::no_file},
        {"ImageSymlinkToOddDump", even, odd, none, POSIX_ONLY(image_links_to(odd_path, true)),
            image_unopened, Image::no_file},
        {"ImageHardLinkToEvenDump", even, odd, even, image_links_to(even_path, false),
            image_unopened, Image::kept},
        {"ImageHardLinkToOddDump", even, odd, odd, image_links_to(odd_path, false), image_unopened,
            Image::kept},
        // The name changes after the tool has started, while it opens the image.
        {"ImageSwappedForSymlinkToEvenDump", even, odd, none,
            POSIX_ONLY(held_at_image_open(swap_image_for_link_to(even_path, true))), image_unopened,
            Image::no_file},
        {"ImageSwappedForHardLinkToEvenDump", even, odd, even,
            POSIX_ONLY(held_at_image_open(swap_image_for_link_to(even_path, false))),
            image_unopened, Image::kept},
        {"DanglingImageLinkFilledWithEvenDump", even, odd, none,
            POSIX_ONLY(dangling_image_link_filled_with_even_dump()), image_unopened,
            Image::no_file},
        // "Done." would be written into the image.
        {"OutputAppendedToImage", even, odd, old_image, output_appended_to_image(), image_unopened,
            Image::kept},
        {"ErrorAppendedToImage", even, odd, old_image, error_appended_to_image(), image_unopened,
            Image::message_appended},
        // A file that cannot be judged may be the image: the run must not write it.
        {"HardLinkToEvenDumpCannotBeJudged", even, odd, even,
            POSIX_ONLY(hard_link_to_unjudged_even_dump("EIO")), image_unopened, Image::kept},
        {"HardLinkToEvenDumpSaysBadDescriptor", even, odd, even,
            POSIX_ONLY(hard_link_to_unjudged_even_dump("EBADF")), image_unopened, Image::kept},
        {"SymlinkToOddDumpCannotBeJudged", even, odd, none,
            POSIX_ONLY(symlink_to_unjudged_odd_dump()), image_unopened, Image::no_file},
        {"OutputAppendedToImageCannotBeJudged", even, odd, old_image,
            POSIX_ONLY(output_appended_to_unjudged_image()), image_unopened, Image::kept},
        // The file that the run made for the image goes again with its refusal.
        {"NewImageCannotBeJudged", even, odd, none, POSIX_ONLY(unjudged(even_path, "1")),
            image_unopened, Image::removed},
        // The image's own fstat fails: nothing tells what the name leads to, so a new file that
        // the run made stays, empty.
        {"ImageStatusUnknown", even, odd, old_image, POSIX_ONLY(unjudged(image_path, "1")),
            image_unopened, Image::kept},
        {"NewImageStatusUnknown", even, odd, none, POSIX_ONLY(unjudged(image_path, "1")),
            image_unopened, Image::emptied},
        // An old image longer than the new one, which writing without emptying would leave
        // behind the new bytes.
        {"OldImageCannotBeEmptied", even, odd, pattern(100000, 8),
            POSIX_ONLY(calls_fail("ftruncate", image_path, "1")), image_unopened, Image::kept},
        {"DanglingImageLinkFilledWithFifo", even, odd, none,
            POSIX_ONLY(dangling_image_link_filled_with_fifo()), image_unopened, Image::no_file},
        {"NewImageSwappedForHardLinkAsStreamFails", even, odd, none,
            POSIX_ONLY(new_image_swapped_for_hard_link_as_stream_fails()), image_unopened,
            Image::dump_link},
        // Whatever fails at the image's open fails before the old image is emptied.
        {"ImageStreamFails", even, odd, old_image, POSIX_ONLY(image_fcntl_fails("1+")),
            image_unopened, Image::kept},
        {"ImageDescriptorCopyFails", even, odd, old_image, POSIX_ONLY(image_fcntl_fails("2+")),
            image_unopened, Image::kept},
        {"NewImageStreamFails", even, odd, none, POSIX_ONLY(image_fcntl_fails("1+")),
            image_unopened, Image::removed},

        // === Faults of the system: the file systems and streams that the run finds, and reads,
        // writes and closes that fail.
        // NFS and SMB shares, large XFS volumes and overlays: a 32-bit tool needs 64-bit stat.
        {"FilesWith64BitInodeNumbers", even, odd, old_image,
            POSIX_ONLY(files_with_64_bit_inode_numbers())},
        // Only the device tells the old image from MT32A.BIN.
        {"SameInodeNumberOnTwoFileSystems", even, odd, old_image,
            POSIX_ONLY(same_inode_number_on_two_file_systems())},
        // No file that the run opens may take the place of a closed standard stream.
        {"StandardStreamsClosed", even, odd, none, POSIX_ONLY(standard_streams_closed())},
        {"EvenDumpFirstReadFails", even, odd, old_image, POSIX_ONLY(read_error(even_path, 1)),
            even_read_error, Image::kept},
        {"OddDumpFirstReadFails", even, odd, old_image, POSIX_ONLY(read_error(odd_path, 1)),
            odd_read_error, Image::kept},
        {"EvenDumpLaterReadFails", short_dump, odd, none, POSIX_ONLY(read_error(even_path, 2)),
            even_read_error, Image::removed},
        {"OddDumpLaterReadFails", even, short_dump, none, POSIX_ONLY(read_error(odd_path, 2)),
            odd_read_error, Image::removed},
        {"ImageOnFullDevice", even, odd, none, POSIX_ONLY(image_on_full_device()), write_error,
            Image::no_file},
        {"FileSizeLimit", even, odd, old_image, POSIX_ONLY(file_size_limit(10000)), write_error,
            Image::removed},
        // Only the last byte fails, so whatever the streams' buffers, only the close can see it.
        {"FileSizeLimitAtLastByte", even, odd, old_image,
            POSIX_ONLY(file_size_limit(2 * dump_size - 1)), write_error, Image::removed},
        // As a network share reports a write that it lost.
        {"ImageCloseFails", even, odd, old_image, POSIX_ONLY(image_close_fails()), write_error,
            Image::removed},
        {"LinkedImageWriteFails", even, odd, none, POSIX_ONLY(linked_image_fails()), write_error,
            Image::no_file},
        // The file behind the link is found link by link, each target from its link's own
        // folder, and without the folder's absolute path; one that cannot be named so is refused
        // before it is emptied, as no failure could remove it.
        {"ImageBehindTwoLinksWriteFails", even, odd, none,
            POSIX_ONLY(image_behind_two_links_with_decoy_fails()), write_error, Image::no_file},
        {"ImageBehind40LinksWriteFails", even, odd, none,
            POSIX_ONLY(image_behind_links_fails(40, Behind::removed)), write_error, Image::no_file},
        {"ImageBehind41LinksRefused", even, odd, none,
            POSIX_ONLY(image_behind_links_fails(41, Behind::kept)), image_unopened, Image::no_file},
        {"LinkedImageInDeepFolderWriteFails", even, odd, none,
            POSIX_ONLY(linked_image_in_deep_folder_fails()), write_error, Image::no_file},
        {"LinkedImageWriteFailsWithoutMemoryForGetcwd", even, odd, none,
            POSIX_ONLY(linked_image_fails_without_getcwd("ENOMEM")), write_error, Image::no_file},
        {"LinkedImageWriteFailsWithGetcwdDenied", even, odd, none,
            POSIX_ONLY(linked_image_fails_without_getcwd("EACCES")), write_error, Image::no_file},
        {"ImageLinkUnreadable", even, odd, none, POSIX_ONLY(image_link_unreadable()),
            image_unopened, Image::no_file},
        {"LinkedImageTerminatedWithGetcwdDenied", even, odd, none,
            POSIX_ONLY(linked_image_terminated_without_getcwd()), nullptr, Image::no_file},
        {"WriteFailsInReadOnlyFolder", even, odd, old_image,
            POSIX_ONLY(write_fails_in_read_only_folder()), write_error, Image::emptied},
        // "Done." cannot reach its reader, but the image is whole.
        {"OutputReaderGone", even, odd, none, POSIX_ONLY(stdout_reader_gone())},
        {"FifoImageReaderGone", even, odd, none, POSIX_ONLY(fifo_image_reader_gone()), write_error,
            Image::no_file},

        // === Signals: a run that a signal ends removes an incomplete image and dies by the signal.
        // Every such signal while the image is written follows the table, one row each.
        {"InterruptedWhileCopying", short_dump, odd, none, POSIX_ONLY(interrupted(SIGINT, true)),
            nullptr, Image::removed},
        {"TerminatedWhileCopying", short_dump, odd, none, POSIX_ONLY(interrupted(SIGTERM, true)),
            nullptr, Image::removed},
        {"HungUpWhileCopying", short_dump, odd, none, POSIX_ONLY(interrupted(SIGHUP, true)),
            nullptr, Image::removed},
        {"TerminatedBeforeImageOpened", short_dump, odd, old_image,
            POSIX_ONLY(interrupted(SIGTERM, false)), nullptr, Image::kept},
        {"TerminatedWhileImageOpens", even, odd, old_image,
            POSIX_ONLY(held_at_image_open(send(SIGTERM))), nullptr, Image::kept},
        {"HungUpWhileNewImageOpens", even, odd, none,
            POSIX_ONLY(held_at_new_image_creation(send(SIGHUP))), nullptr, Image::removed},
        {"TerminatedWhileImageEmptied", even, odd, old_image,
            POSIX_ONLY(held_at_image_truncation(send(SIGTERM))), nullptr, Image::removed},
        {"HungUpWhileImageEmptied", even, odd, old_image,
            POSIX_ONLY(held_at_image_truncation(send(SIGHUP))), nullptr, Image::removed},
        {"InterruptedOpeningFifoImage", even, odd, none,
            POSIX_ONLY(interrupted_opening_fifo_image(SIGINT)), nullptr, Image::no_file},
        {"TerminatedInReadOnlyFolder", short_dump, odd, old_image,
            POSIX_ONLY(interrupted_in_read_only_folder(SIGTERM)), nullptr, Image::emptied},
        // Started under nohup, as a background job, or with the signal blocked: the run goes on
        // to the whole image.
        {"TerminationIgnoredAtStart", short_dump, odd, none,
            POSIX_ONLY(interrupted(SIGTERM, true, AtStart::ignored))},
        {"HangUpBlockedAtStart", short_dump, odd, none,
            POSIX_ONLY(interrupted(SIGHUP, true, AtStart::blocked))},
        {"TerminatedOnceImageWhole", even, odd, none, POSIX_ONLY(terminated_once_image_whole())},
        // A second ending signal while the first one's handler runs waits, and the run ends by
        // the first.
        {"InterruptedWhileTerminationHandled", even, odd, old_image,
            POSIX_ONLY(second_signal_while_handler_runs(SentTo::process)), nullptr, Image::removed},
        {"ThreadInterruptedWhileTerminationHandled", even, odd, old_image,
            POSIX_ONLY(second_signal_while_handler_runs(SentTo::thread)), nullptr,
            Image::removed},

        // === Windows: file attributes and another program's open handle, which only Windows has.
        // Windows keeps such files from being replaced; Wine, run as root, does not.
        {"ImageReadOnlyAttribute", even, odd, old_image,
            WINDOWS_ONLY(image_attribute(FILE_ATTRIBUTE_READONLY)), image_unopened, Image::kept},
        {"ImageHidden", even, odd, old_image, WINDOWS_ONLY(image_attribute(FILE_ATTRIBUTE_HIDDEN)),
            image_unopened, Image::kept},
        {"ImageSystemFile", even, odd, old_image,
            WINDOWS_ONLY(image_attribute(FILE_ATTRIBUTE_SYSTEM)), image_unopened, Image::kept},
        // An emulator or a hex editor has the old image open.
        {"ImageHeldOpen", even, odd, old_image, WINDOWS_ONLY(image_held_open(false)),
            image_unopened, Image::kept},
        {"ImageHeldOpenSharingDeletion", even, odd, old_image, WINDOWS_ONLY(image_held_open(true))},
    };
    // clang-format on
#ifndef _WIN32
    // Each signal that ends a run, while the image is written, removes it and ends the run by
    // that signal.
    for (const auto& [signal_number, name] : ending_signals()) {
        table.push_back({"SignalWhileImageWritten_" + name, even, odd, old_image,
                         signal_while_image_written(signal_number), nullptr, Image::removed});
    }
#endif
    return table;
}

// A scratch folder for a case, and the run of a tool in it.
class ToolRun : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef _WIN32
        // Orphans of a case come back to the suite, which can then end them; where it cannot be
        // a subreaper (qemu-user 7.2 refuses the request), the run's process group still holds
        // them, unless they left it.
        (void)prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
        scene_.scratch = fs::temp_directory_path() /
                         ("control-rom-combiner-test-" + std::to_string(std::random_device()()));
        scene_.folder = scene_.scratch / "dumps";
        scene_.even_path = scene_.folder / even_dump_name;
        scene_.odd_path = scene_.folder / odd_dump_name;
        scene_.image_path = scene_.folder / image_name;
        scene_.stdout_path = scene_.scratch / "stdout";
        scene_.stderr_path = scene_.scratch / "stderr";
        fs::create_directories(scene_.folder);
    }

    void TearDown() override {
#ifndef _WIN32
        if (scene_.fifo_writer >= 0) {
            (void)close(scene_.fifo_writer);
        }
#endif
        const char* keep = std::getenv("COMBINER_KEEP_SCRATCH");
        if (HasFailure() && keep != nullptr && *keep != '\0') {
            std::cout << "The scratch folder of this case is kept: " << scene_.scratch.string()
                      << '\n';
            return;
        }
        for (const auto& undo : scene_.at_end) {
            undo();
        }
        std::error_code ignored;
        fs::remove_all(scene_.scratch, ignored);
    }

    std::vector<std::string> command_words(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command = scene_.fault_prefix;
        command.insert(command.end(), scene_.emulator_prefix.begin(), scene_.emulator_prefix.end());
        command.push_back(scene_.tool);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return command;
    }

#ifdef _WIN32
    // Runs the tool in the folder to its end, through the command interpreter, which alone
    // redirects a Windows program's output here; returns its exit status.
    int run(const std::vector<std::string>& arguments) {
        const auto quoted = [](const std::string& word) { return '"' + word + '"'; };
        std::string command = "cd /d " + quoted(scene_.folder.string()) + " &&";
        for (const auto& word : command_words(arguments)) {
            command += ' ' + quoted(word);
        }
        command += (scene_.stdout_appends ? " >>" : " >") + quoted(scene_.stdout_path.string()) +
                   (scene_.stderr_appends ? " 2>>" : " 2>") + quoted(scene_.stderr_path.string());
        return run_shell(command);
    }
#else
    // Starts the tool in the folder, does what the case does while it runs, and waits for its
    // end; returns its status as a shell reports it.
    int run(const std::vector<std::string>& arguments) {
        const std::vector<std::string> command = command_words(arguments);
        std::vector<char*> argv;
        for (const auto& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        const auto open_output = [](const fs::path& path, bool appends) {
            return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (appends ? O_APPEND : O_TRUNC),
                        0644);
        };
        const int out_fd = open_output(scene_.stdout_path, scene_.stdout_appends);
        const int err_fd = open_output(scene_.stderr_path, scene_.stderr_appends);
        const int tracer_fd =
            scene_.tracer_messages.empty() ? -1 : open_output(scene_.tracer_messages, false);
        EXPECT_TRUE(out_fd >= 0 && err_fd >= 0) << "cannot make the files for the tool's output";
        // Standard output through a pipe, whose bytes a thread copies into the output's file.
        int pipe_ends[2] = {-1, -1};
        if (scene_.stdout_is_pipe) {
            EXPECT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0) << "cannot make a pipe";
        }
        if (scene_.stdout_reader_gone && pipe_ends[0] >= 0) {
            (void)close(pipe_ends[0]);
            pipe_ends[0] = -1;
        }
        const int stdout_fd = scene_.stdout_is_pipe ? pipe_ends[1] : out_fd;
        const pid_t child = fork();
        if (child == 0) {
            // A process group of its own, which the suite can end whole.
            (void)setpgid(0, 0);
            // The suite may have been started with signals ignored or blocked, as a background
            // job is, SIGPIPE among them; the tool starts with every signal at its default, but
            // for what the case ignores.
            for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
                (void)std::signal(signal_number,
                                  signal_number == scene_.ignored_signal ? SIG_IGN : SIG_DFL);
            }
            sigset_t blocked;
            (void)sigemptyset(&blocked);
            if (scene_.blocked_signal != 0) {
                (void)sigaddset(&blocked, scene_.blocked_signal);
            }
            (void)sigprocmask(SIG_SETMASK, &blocked, nullptr);
            const bool redirected =
                scene_.streams_closed
                    ? close(0) == 0 && close(1) == 0 && close(2) == 0
                    : dup2(stdout_fd, 1) >= 0 &&
                          (tracer_fd < 0 ? dup2(err_fd, 2) >= 0
                                         : dup2(err_fd, 3) >= 0 && dup2(tracer_fd, 2) >= 0);
            if (chdir(scene_.folder.c_str()) != 0 || !redirected) {
                _exit(126);
            }
            for (const auto& step : scene_.steps_below_folder) {
                if (chdir(step.c_str()) != 0) {
                    _exit(126);
                }
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        // Set on both sides, so that the group is there whichever runs first.
        (void)setpgid(child, child);
        for (const int fd : {out_fd, err_fd, tracer_fd, pipe_ends[1]}) {
            if (fd >= 0) {
                (void)close(fd);
            }
        }
        std::thread pipe_reader;
        if (pipe_ends[0] >= 0) {
            const int file = open_output(scene_.stdout_path, true);
            pipe_reader = std::thread([reader = pipe_ends[0], file] {
                char buffer[4096];
                for (ssize_t got = 0; (got = read(reader, buffer, sizeof buffer)) > 0;) {
                    if (write(file, buffer, static_cast<std::size_t>(got)) != got) {
                        break;
                    }
                }
                (void)close(reader);
                (void)close(file);
            });
        }
        Running running(child);
        if (scene_.while_running) {
            scene_.while_running(running);
        }
        // A case that could not do its part must not wait for a tool that waits for it.
        if (HasFatalFailure() && running.alive()) {
            running.kill_group();
        }
        const int wait_status = running.wait();
        // Before the pipe's reader is joined, which a process left holding the pipe would keep
        // waiting.
        end_leftover_processes(child);
        scene_.ended_by = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
        const int status = shell_status(wait_status);
        if (pipe_reader.joinable()) {
            pipe_reader.join();
        }
        if (scene_.fifo_writer >= 0) {
            (void)close(scene_.fifo_writer);
            scene_.fifo_writer = -1;
        }
        return status;
    }
#endif

    Scene scene_;
};

class Combiner : public ToolRun, public ::testing::WithParamInterface<Case> {};

TEST_P(Combiner, Run) {
    const Case& c = GetParam();
    Scene& s = scene_;
    s.even = &c.even;
    s.tool = tool_under_test();
    s.emulator_prefix = emulator_prefix();

    write_file(s.even_path, c.even);
    write_file(s.odd_path, c.odd);
    if (c.old_image) {
        write_file(s.image_path, *c.old_image);
    }
    if (c.fault) {
        c.fault(s);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
    }
    // A dump that the fault leaves as a file must be a file with the same bytes after the run.
    const bool even_is_file = fs::is_regular_file(fs::symlink_status(s.even_path));
    const bool odd_is_file = fs::is_regular_file(fs::symlink_status(s.odd_path));

    const int status = run(c.arguments);
    if (HasFatalFailure()) {
        return;
    }

    // Where the output or the errors go into the image, the image's check covers them.
    const auto expect_output = [&](const std::string& out, const std::string& err) {
        if (s.stdout_path != s.image_path && !s.stdout_checked_by_fault) {
            EXPECT_EQ(read_text(s.stdout_path), out);
        }
        if (s.stderr_path != s.image_path && !s.stderr_checked_by_fault) {
            EXPECT_EQ(read_text(s.stderr_path), err);
        }
    };
    if (s.ending_signal != 0) {
        EXPECT_EQ(s.ended_by, s.ending_signal) << "the run did not die by the signal";
        EXPECT_EQ(status, 128 + s.ending_signal);
        expect_output("", "");
    } else if (c.message == nullptr) {
        EXPECT_EQ(status, 0);
        expect_output(platform_text(done), "");
    } else {
        EXPECT_EQ(status, 1);
        expect_output("", platform_text(c.message));
    }

    for (const auto& check : s.after_run) {
        check();
    }
    const auto image = read_file(s.image_path);
    switch (c.image) {
        case Image::combined:
            EXPECT_TRUE(same_content(image, interleaved(c.even, c.odd)));
            break;
        case Image::kept:
            EXPECT_TRUE(same_content(image, c.old_image)) << "the old image was changed";
            break;
        case Image::no_file:
            EXPECT_FALSE(image.has_value()) << "a file is left at the image's name";
            break;
        case Image::removed:
            EXPECT_FALSE(fs::exists(fs::symlink_status(s.image_path)))
                << "the image is still there";
            break;
        case Image::emptied:
            EXPECT_TRUE(same_content(image, Bytes{}))
                << "the image that could not be removed still holds data";
            break;
        case Image::dump_link:
            break;
        case Image::message_appended:
            EXPECT_TRUE(same_content(image, followed_by(c.old_image.value_or(Bytes{}),
                                                        platform_text(c.message))))
                << "the old image is not followed by exactly the run's message";
            break;
    }

    if (even_is_file) {
        EXPECT_TRUE(same_content(read_file(s.even_path), c.even)) << "MT32A.BIN was changed";
    }
    if (odd_is_file) {
        EXPECT_TRUE(same_content(read_file(s.odd_path), c.odd)) << "MT32B.BIN was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Combiner, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// control-rom-check, run as the combiner is: what it prints, its status, and that it changes no
// file of the folder, whatever it finds.

struct CheckCase {
    const char* name;
    Bytes even;
    Bytes odd;
    Fault fault;
    int status;                     // 0: no fault, if notes; 1: a fault; 2: not checked
    std::string output;             // its standard output, with "\n" for the line ends
    const char* message = nullptr;  // on standard error, where a dump cannot be checked
    // Further reads, written into the folder beside the dumps, and the arguments given.
    std::vector<std::pair<std::string, Bytes>> reads = {};
    std::vector<std::string> arguments = {};
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

// Its own messages, where a dump cannot be checked or its verdict not written.
const char* const even_not_found = "MT32A.BIN not found.\n";
const char* const output_error = "Error writing the check's output.\n";
const char* const check_use =
    "Usage: control-rom-check [--help | --version] [--] [READ...]\n"
    "Run in the folder that holds MT32A.BIN (the even bytes) and MT32B.BIN (the odd bytes).\n"
    "Names what is wrong with them, one line per finding. Each READ is a file that holds a\n"
    "further read of either chip: each is matched to its dump, and the reads of each chip are\n"
    "compared byte for byte. Status: 0 no fault found, 1 a fault found, 2 no check made.\n";
const std::string unknown_option = std::string("Unknown option: -x\n") + check_use;

// A folder of the name beside the dumps, given as a further read.
Fault folder_named(const char* name) {
    return [name](Scene& s) { fs::create_directory(s.folder / name); };
}

// Another name for the dump: a hard link, which is the same file through any name.
Fault hard_link_to(fs::path Scene::*dump, const char* name) {
    return [dump, name](Scene& s) { fs::create_hard_link(s.*dump, s.folder / name); };
}

// The dump is there under another name, as Explorer's hidden extensions make it.
Fault renamed(fs::path Scene::*dump, const char* name) {
    return [dump, name](Scene& s) { fs::rename(s.*dump, s.folder / name); };
}

// Besides the dump under another name, a second near miss, which comes later in order.
Fault renamed_with_copy(fs::path Scene::*dump, const char* name, const char* copy) {
    return [dump, name, copy](Scene& s) {
        fs::copy_file(s.*dump, s.folder / copy);
        fs::rename(s.*dump, s.folder / name);
    };
}

#ifndef _WIN32
// Standard output is a full device, as "control-rom-check >/dev/full" has it: the verdict is lost.
Fault stdout_full() {
    return [](Scene& s) { s.stdout_path = "/dev/full"; };
}

// The further read may not be read: its mode allows nobody, and a run as root drops to nobody.
Fault read_denied(const char* name) {
    return [name](Scene& s) {
        denied(&Scene::even_path, read_only)(s);
        const fs::path read = s.folder / name;
        fs::permissions(read, fs::perms::none);
        s.after_run.push_back([read] { fs::permissions(read, fs::perms::owner_all); });
    };
}

// Whether the further read is a file met before it cannot be told: its `when`-th fstat fails, as on
// a failing disk. Its first says whether it is a folder; the next ones set it beside MT32A.BIN,
// MT32B.BIN, then each read given before it.
Fault read_unjudged(const char* name, int when) {
    return [name, when](Scene& s) {
        add_tracer(s, {"-o", "/dev/null", "-P", fs::absolute(s.folder / name).string(), "-e",
                       "trace=%fstat", "-e",
                       "inject=%fstat:error=EIO:when=" + std::to_string(when), "--"});
    };
}

// The dump is a symbolic link to a file that fstat gives no size of: a device, or a file of /proc.
Fault linked_to(fs::path Scene::*dump, const char* target) {
    return [dump, target](Scene& s) {
        fs::remove(s.*dump);
        fs::create_symlink(target, s.*dump);
    };
}

// The dump is a FIFO, which the case feeds with the dump's bytes and then closes.
Fault fifo_fed(fs::path Scene::*dump) {
    return [dump](Scene& s) {
        const auto bytes = std::make_shared<Bytes>(*read_file(s.*dump));
        fs::remove(s.*dump);
        ASSERT_EQ(mkfifo((s.*dump).c_str(), 0644), 0) << "cannot make a FIFO";
        s.while_running = [&s, dump, bytes](Running& run) {
            s.fifo_writer = open_fifo_writer(s.*dump, run);
            ASSERT_GE(s.fifo_writer, 0) << "the tool never opened the dump";
            ASSERT_EQ(write(s.fifo_writer, bytes->data(), bytes->size()),
                      static_cast<ssize_t>(bytes->size()));
            (void)close(s.fifo_writer);
            s.fifo_writer = -1;
        };
    };
}

// Standard output is a terminal of the given width, as script(1) makes one, whose lines end in
// CR LF; 0 is a terminal that does not tell its width. script takes the command as one line for a
// shell, so each word is quoted: a release builds in a folder whose name has spaces.
Fault in_terminal(int columns) {
    return [columns](Scene& s) {
        ASSERT_EQ(run_shell("command -v script >/dev/null"), 0)
            << "script, which this case needs, is not installed (Debian's package util-linux)";
        add_prefix(s, {"bash", "-c",
                       "exec script -qec \"stty cols " + std::to_string(columns) +
                           " && exec $(printf '%q ' \"$@\")\" /dev/null",
                       "bash"});
    };
}

// The dump, a symbolic link to a file outside the folder, is cut to 1,000 bytes while the run is
// held at its first read, after its size was taken: it gives fewer bytes than that size.
Fault cut_while_read(fs::path Scene::*dump) {
    return [dump](Scene& s) {
        const fs::path target = s.scratch / "cut-dump";
        fs::rename(s.*dump, target);
        fs::create_symlink(target, s.*dump);
        held_at("read", [target](Scene&, pid_t) { fs::resize_file(target, 1000); }, 1, dump)(s);
    };
}
#endif

std::vector<CheckCase> check_cases() {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    const Bytes halves_differ = pattern(2 * dump_size, 12);
    Bytes stray_on_erased(dump_size, erased_byte);
    stray_on_erased.back() = 0x12;
    Bytes read_twice = even;
    read_twice.insert(read_twice.end(), even.begin(), even.end());
    const auto even_path = &Scene::even_path;
    const auto odd_path = &Scene::odd_path;
    // clang-format off
    return {
        // name, even dump, odd dump, fault, status, standard output, message
        {"NoFault", even, odd, nullptr, 0, no_fault},
        // A note tells of an image that is right: the check then says that it found no fault.
        {"NoteAlone", read_twice, odd, nullptr, 0,
            "MT32A.BIN: double-same: it holds 65,536 bytes, its 32 KiB twice, as a chip read as a "
            "27C512 gives: the first half was used, and the image is right.\n"
            "No fault found in MT32A.BIN and MT32B.BIN.\n"},
        {"EmptyAndReadAs27C128", {}, pattern(16384, 4), nullptr, 1,
            "MT32A.BIN: empty: the file holds no byte, so its half of the image is all 0xFF: read "
            "the chip again.\n"
            "MT32B.BIN: short: it holds 16,384 bytes, not 32,768: the last 16,384 places of its "
            "half of the image are 0xFF. Was the chip read as a 27C128? Read it as a 27C256.\n"},
        {"ErasedChip", Bytes(dump_size, erased_byte), odd, nullptr, 1,
            "MT32A.BIN: constant: every byte used is 0xFF (32,768 bytes): an erased chip, an empty "
            "socket or a chip that is not seated reads so.\n"},
        // Both chips erased, each with one stray byte: no chip is there.
        {"ErasedChipsWithStrayByte", stray_on_erased, stray_on_erased, nullptr, 1,
            "MT32A.BIN: nearly-blank: nearly every byte used is 0xFF (32,767 of 32,768), and most "
            "others stand alone among them: an erased chip, an empty socket or a chip that is not "
            "seated reads so, with stray bytes.\n"
            "MT32B.BIN: nearly-blank: nearly every byte used is 0xFF (32,767 of 32,768), and most "
            "others stand alone among them: an erased chip, an empty socket or a chip that is not "
            "seated reads so, with stray bytes.\n"},
        {"ChipReadTwice", odd, odd, nullptr, 1,
            "MT32A.BIN and MT32B.BIN: identical: the two dumps hold the same bytes: one chip was "
            "probably read twice, or one file copied over the other.\n"},
        // The size is the file's, beyond the 64 KiB that are read.
        {"IntelHexAndHalvesDiffer", text_lines(":10010000214601360121470136007EFE09D2190140\n",
            1 << 20), halves_differ, nullptr, 1,
            "MT32A.BIN: text: it is Intel HEX text (\":\" records), not a raw binary dump: save "
            "the read as binary (.bin).\n"
            "MT32B.BIN: double-differ: it holds 65,536 bytes whose halves differ, as a 27C512, a "
            "whole image or another chip would: only the first half was used.\n"},
        {"LongerThanRead", even, pattern(1 << 20, 13), nullptr, 1,
            "MT32B.BIN: long: it holds 1,048,576 bytes, more than 32,768: only its first 32,768 "
            "were used. Was the reader set to a larger chip? Set it to the chip's type, a "
            "27C256.\n"},

        // Each dump that cannot be checked is named, with why.
        {"EvenDumpMissing", {}, odd, missing({even_path}), 2, "", even_not_found},
        {"BothDumpsMissing", {}, {}, missing({even_path, odd_path}), 2, "",
            "MT32A.BIN not found.\nMT32B.BIN not found.\n"},
        {"OddDumpIsFolder", even, {}, folder_in_place_of(odd_path), 2, "",
            "MT32B.BIN is a folder, not a file.\n"},
        {"EvenDumpUnreadable", even, odd, POSIX_ONLY(denied(even_path, fs::perms::none)), 2, "",
            "MT32A.BIN may not be read.\n"},
        {"EvenMissingOddFolder", {}, {}, [=](Scene& s) {
                missing({even_path})(s);
                folder_in_place_of(odd_path)(s);
            }, 2, "", "MT32A.BIN not found.\nMT32B.BIN is a folder, not a file.\n"},
        // What the folder holds in place of a missing dump, and how to mend it.
        {"OddDumpWithExtensionAdded", even, odd, renamed(odd_path, "MT32B.BIN.bin"), 2, "",
            "MT32B.BIN not found. The folder holds MT32B.BIN.bin: rename it to MT32B.BIN.\n"},
        {"EvenDumpWithoutExtension", even, odd, renamed(even_path, "MT32A"), 2, "",
            "MT32A.BIN not found. The folder holds MT32A: rename it to MT32A.BIN.\n"},
        {"OddDumpInLowerCase", even, odd, POSIX_ONLY(renamed(odd_path, "mt32b.bin")), 2, "",
            "MT32B.BIN not found. The folder holds mt32b.bin: rename it to MT32B.BIN.\n"},
        // Of two near misses, the first in order is named.
        {"TwoNearMisses", even, odd, renamed_with_copy(even_path, "MT32A.BIN.txt", "MT32A.BIN.hex"),
            2, "",
            "MT32A.BIN not found. The folder holds MT32A.BIN.hex: rename it to MT32A.BIN.\n"},
        // Neither another dump's name nor a longer name that only begins alike is a near miss.
        {"NoNearMiss", even, odd, renamed_with_copy(even_path, "MT32A.BINX", "MT32B"), 2, "",
            even_not_found},
        // A file whose size fstat does not tell is read as a stream, as the combiner reads it, up
        // to a byte past 64 KiB.
        {"EvenDumpIsFifo", even, odd, POSIX_ONLY(fifo_fed(even_path)), 0, no_fault},
        {"EvenDumpLinkedToZeroDevice", even, odd, POSIX_ONLY(linked_to(even_path, "/dev/zero")), 1,
            "MT32A.BIN: long: it holds more than 65,536 bytes: only its first 32,768 were used. A "
            "header that the reader's software wrote in front would shift its half of the image: "
            "save the read as plain binary.\n"
            "MT32A.BIN: constant: every byte used is 0x00 (32,768 bytes): a chip without contact "
            "reads so: check how it sits in the reader.\n"},
        {"OddDumpLinkedToProcFile", even, odd, POSIX_ONLY(linked_to(odd_path, "/proc/self/maps")),
            1, "MT32B.BIN: text: it is text, not a raw binary dump: save the read as binary "
            "(.bin).\n"},
        // A file that gives fewer bytes than its size changed while it was read.
        {"EvenDumpCutWhileRead", even, odd, POSIX_ONLY(cut_while_read(even_path)), 2, "",
            even_read_error},
        // In a terminal, each finding is broken between words into lines shorter than its width,
        // 80 where it does not tell; the first line here is 39 characters long.
        {"InTerminalOf40Columns", Bytes(dump_size, 0x00), pattern(16384, 4),
            POSIX_ONLY(in_terminal(40)), 1,
            "MT32A.BIN: constant: every byte used is\r\n"
            "  0x00 (32,768 bytes): a chip without\r\n"
            "  contact reads so: check how it sits\r\n"
            "  in the reader.\r\n"
            "MT32B.BIN: short: it holds 16,384\r\n"
            "  bytes, not 32,768: the last 16,384\r\n"
            "  places of its half of the image are\r\n"
            "  0xFF. Was the chip read as a 27C128?\r\n"
            "  Read it as a 27C256.\r\n"},
        {"InTerminalOf39Columns", Bytes(dump_size, 0x00), pattern(16384, 4),
            POSIX_ONLY(in_terminal(39)), 1,
            "MT32A.BIN: constant: every byte used\r\n"
            "  is 0x00 (32,768 bytes): a chip\r\n"
            "  without contact reads so: check how\r\n"
            "  it sits in the reader.\r\n"
            "MT32B.BIN: short: it holds 16,384\r\n"
            "  bytes, not 32,768: the last 16,384\r\n"
            "  places of its half of the image are\r\n"
            "  0xFF. Was the chip read as a 27C128?\r\n"
            "  Read it as a 27C256.\r\n"},
        {"InTerminalOfUnknownWidth", Bytes(dump_size, 0x00), pattern(16384, 4),
            POSIX_ONLY(in_terminal(0)), 1,
            "MT32A.BIN: constant: every byte used is 0x00 (32,768 bytes): a chip without\r\n"
            "  contact reads so: check how it sits in the reader.\r\n"
            "MT32B.BIN: short: it holds 16,384 bytes, not 32,768: the last 16,384 places of\r\n"
            "  its half of the image are 0xFF. Was the chip read as a 27C128? Read it as a\r\n"
            "  27C256.\r\n"},
        {"NoFaultInTerminal", even, odd, POSIX_ONLY(in_terminal(30)), 0,
            "No fault found in MT32A.BIN\r\n"
            "  and MT32B.BIN.\r\n"},
        // A verdict that cannot be written is no verdict.
        {"OutputDeviceFull", even, odd, POSIX_ONLY(stdout_full()), 2, "", output_error},
        {"OutputReaderGone", even, odd, POSIX_ONLY(stdout_reader_gone()), 2, "", output_error},
        {"EvenReadFails", even, odd, POSIX_ONLY(read_error(even_path, 1)), 2, "", even_read_error},
        // Its size cannot be told: the first fstat tells a folder, the second the size.
        {"OddSizeUnknown", even, odd, POSIX_ONLY(calls_fail("%fstat", odd_path, "2")), 2, "",
            odd_read_error},

        // Further reads, under any names, each matched to its dump whatever their order.
        {"ReadsAgree", even, odd, nullptr, 0,
            "MT32A.BIN: reads-agree: the dump and its 2 further reads agree in every byte.\n"
            "MT32B.BIN: reads-agree: the dump and its further read agree in every byte.\n"
            "No fault found in MT32A.BIN and MT32B.BIN, with 2 further reads of MT32A.BIN and 1 of "
            "MT32B.BIN compared.\n", nullptr,
            {{"MT32B-2.BIN", even}, {"even read 3.bin", even}, {"odd.bin", odd}},
            {"MT32B-2.BIN", "odd.bin", "even read 3.bin"}},
        {"ReadDiffers", even, odd, nullptr, 1,
            "MT32B.BIN: reads-differ: the dump and its further read differ in 1 place, at 0x0010. "
            "Clean the pins, reseat the chip, read it again until the reads agree, and use a read "
            "that the others agree with as the dump.\n", nullptr,
            {{"b2", [&] { Bytes read = odd; read[0x10] ^= 0x81; return read; }()}}, {"b2"}},
        {"ReadUnmatched", even, odd, nullptr, 1,
            "MT32A.BIN and MT32B.BIN: read-unmatched: other.bin matches neither dump: it agrees "
            "with MT32A.BIN at 0% of 32,241 places and with MT32B.BIN at 0% of 32,251 places, "
            "where a read of the chip agrees at 75% or more: is it a read of another ROM, or of "
            "another version of the firmware?\n", nullptr,
            {{"other.bin", pattern(dump_size, 77)}}, {"other.bin"}},
        // "--" ends the options: what follows names reads, whatever it starts with.
        {"OptionsEnded", even, odd, nullptr, 0,
            "MT32A.BIN: reads-agree: the dump and its further read agree in every byte.\n"
            "No fault found in MT32A.BIN and MT32B.BIN, with 1 further read of MT32A.BIN and none "
            "of MT32B.BIN compared.\n", nullptr, {{"-a.bin", even}}, {"--", "-a.bin"}},
        {"HelpAfterOptionsEnded", even, odd, nullptr, 2, "", "--help not found.\n", {},
            {"--", "--help"}},
        {"Help", even, odd, nullptr, 0, check_use, nullptr, {}, {"--help"}},
        {"Version", even, odd, nullptr, 0, "control-rom-check " PROJECT_VERSION "\n", nullptr, {},
            {"--version"}},
        // Options come first of all: the dumps are not even looked for.
        {"HelpWithoutDumps", {}, {}, missing({even_path, odd_path}), 0, check_use, nullptr, {},
            {"--help"}},
        {"UnknownOption", even, odd, nullptr, 2, "", unknown_option.c_str(), {}, {"-x", "b.bin"}},
        {"SlashQuestionOnWindows", even, odd, WINDOWS_ONLY(nullptr), 0, check_use, nullptr, {},
            {"/?"}},
        {"SlashQuestionIsAName", even, odd, POSIX_ONLY(nullptr), 2, "", "/? not found.\n", {},
            {"/?"}},
        // Each read that cannot be checked is named, with the dumps that cannot.
        {"ReadMissing", even, odd, nullptr, 2, "", "gone.bin not found.\n", {}, {"gone.bin"}},
        {"ReadAndDumpMissing", {}, odd, missing({even_path}), 2, "",
            "MT32A.BIN not found.\ngone.bin not found.\n", {{"here.bin", odd}},
            {"here.bin", "gone.bin"}},
        {"ReadUnreadable", even, odd, POSIX_ONLY(read_denied("locked.bin")), 2, "",
            "locked.bin may not be read.\n", {{"locked.bin", even}}, {"locked.bin"}},
        {"ReadIsFolder", even, odd, folder_named("reads"), 2, "",
            "reads is a folder, not a file.\n", {}, {"reads"}},
        // A read that is a dump's own file, through any name, is no further read.
        {"ReadIsEvenDump", even, odd, nullptr, 2, "",
            "MT32A.BIN is MT32A.BIN itself, not a further read of it.\n", {}, {"MT32A.BIN"}},
        {"ReadIsOddDumpByLink", even, odd, hard_link_to(odd_path, "copy.bin"), 2, "",
            "copy.bin is MT32B.BIN itself, not a further read of it.\n", {}, {"copy.bin"}},
        {"ReadGivenTwice", even, odd, nullptr, 2, "", "./a.bin is the same file as a.bin.\n",
            {{"a.bin", even}}, {"a.bin", "./a.bin"}},
        // A read that cannot be told from a dump or an earlier read is refused, and said to be.
        {"ReadUnjudgedBesideEvenDump", even, odd, POSIX_ONLY(read_unjudged("a.bin", 2)), 2, "",
            "Cannot tell whether a.bin is the same file as MT32A.BIN.\n", {{"a.bin", even}},
            {"a.bin"}},
        {"ReadUnjudgedBesideOddDump", even, odd, POSIX_ONLY(read_unjudged("a.bin", 3)), 2, "",
            "Cannot tell whether a.bin is the same file as MT32B.BIN.\n", {{"a.bin", even}},
            {"a.bin"}},
        {"ReadUnjudgedBesideRead", even, odd, POSIX_ONLY(read_unjudged("b.bin", 4)), 2, "",
            "Cannot tell whether b.bin is the same file as a.bin.\n",
            {{"a.bin", even}, {"b.bin", even}}, {"a.bin", "b.bin"}},
        // A copy of a dump is another file: a second read that agrees.
        {"ReadIsCopyOfDump", even, odd, nullptr, 0,
            "MT32A.BIN: reads-agree: the dump and its further read agree in every byte.\n"
            "No fault found in MT32A.BIN and MT32B.BIN, with 1 further read of MT32A.BIN and none "
            "of MT32B.BIN compared.\n", nullptr, {{"copy.bin", even}}, {"copy.bin"}},
    };
    // clang-format on
}

// The files of the folder and their bytes.
std::vector<std::pair<std::string, std::optional<Bytes>>> folder_content(const fs::path& folder) {
    std::vector<std::pair<std::string, std::optional<Bytes>>> content;
    for (const auto& entry : fs::directory_iterator(folder)) {
        content.emplace_back(entry.path().filename().string(), read_file(entry.path()));
    }
    std::sort(content.begin(), content.end());
    return content;
}

class Checker : public ToolRun, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(Checker, Run) {
    const CheckCase& c = GetParam();
    Scene& s = scene_;
    s.tool = check_tool_under_test();
    s.emulator_prefix = emulator_prefix();
    write_file(s.even_path, c.even);
    write_file(s.odd_path, c.odd);
    for (const auto& [name, bytes] : c.reads) {
        write_file(s.folder / name, bytes);
    }
    if (c.fault) {
        c.fault(s);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
    }
    const auto before = folder_content(s.folder);

    const int status = run(c.arguments);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(read_text(s.stdout_path), platform_text(c.output));
    EXPECT_EQ(read_text(s.stderr_path), c.message != nullptr ? platform_text(c.message) : "");
    EXPECT_EQ(status, c.status);
    // Before the faults undo what they did, so that a dump that the suite may not read either,
    // as an unprivileged user, is compared as it was before the run.
    EXPECT_TRUE(folder_content(s.folder) == before) << "a file of the folder was changed";
    for (const auto& check : s.after_run) {
        check();
    }
}

INSTANTIATE_TEST_SUITE_P(CheckCases, Checker, ::testing::ValuesIn(check_cases()),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             return std::string(info.param.name);
                         });

// control-rom-split, run as the combiner is: what it prints and its status, the four chip files
// byte for byte, and that every other file of the folder, the dumps and the image among them, is
// as it was, and no temporary file is left.

const char* const chip_file_names[] = {"MT32A-27C256.BIN", "MT32B-27C256.BIN",
                                       "MT32A-27C512.BIN", "MT32B-27C512.BIN"};
constexpr std::size_t image_size = 2 * dump_size;

const char* const split_use =
    "Usage: control-rom-split [--help | --version]\n"
    "Run in the folder that holds MT32_CONTROL.ROM. Writes MT32A-27C256.BIN and MT32B-27C256.BIN\n"
    "(the image's even and odd bytes, 32,768 each) and MT32A-27C512.BIN and MT32B-27C512.BIN\n"
    "(the same bytes twice, 65,536 each), and prints each file's size, CRC-32 and sums.\n";

std::string split_tool_under_test() { return tool_from("COMBINER_SPLIT_TOOL", SPLIT_TOOL_PATH); }

// The chip files of the image, in the order of chip_file_names: the even or the odd bytes, once
// and then twice.
std::vector<Bytes> chip_files_of(const Bytes& image) {
    std::vector<Bytes> files;
    for (std::size_t copies = 1; copies <= 2; ++copies) {
        for (std::size_t lane = 0; lane < 2; ++lane) {
            Bytes file;
            for (std::size_t copy = 0; copy < copies; ++copy) {
                for (std::size_t at = lane; at < image.size(); at += 2) {
                    file.push_back(image[at]);
                }
            }
            files.push_back(file);
        }
    }
    return files;
}

// The CRC-32 of zip and PNG, taken bit by bit, where the tool takes it a byte at a time.
std::uint32_t bitwise_crc32(const Bytes& bytes) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (const unsigned char byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool low_bit = ((crc ^ (static_cast<std::uint32_t>(byte) >> bit)) & 1U) != 0;
            crc = (crc >> 1) ^ (low_bit ? 0xEDB88320U : 0U);
        }
    }
    return ~crc;
}

// What a complete run prints about the image's chip files, with "\n" for the line ends.
std::string split_output(const Bytes& image) {
    std::ostringstream out;
    const auto files = chip_files_of(image);
    for (std::size_t index = 0; index < files.size(); ++index) {
        std::uint64_t sum = 0;
        for (const unsigned char byte : files[index]) {
            sum += byte;
        }
        char line[160];
        (void)std::snprintf(line, sizeof line,
                            "%s: %s bytes, CRC-32 %08X, sum-16 %04X, sum-32 %08X\n",
                            chip_file_names[index],
                            files[index].size() == dump_size ? "32,768" : "65,536",
                            static_cast<unsigned>(bitwise_crc32(files[index])),
                            static_cast<unsigned>(sum % 0x10000),
                            static_cast<unsigned>(sum % 0x100000000U));
        out << line;
    }
    out << done;
    return out.str();
}

struct SplitCase {
    std::string name;
    std::optional<Bytes> image;  // what MT32_CONTROL.ROM holds; none where there is none
    Fault fault = nullptr;
    std::string message = "";  // on standard error; none for a complete run
    // How many outputs, in the order of chip_file_names, hold their new bytes after the run; the
    // others are the old files that the case wrote, or none.
    std::size_t replaced = 4;
    std::vector<std::string> arguments = {};
    // What standard output must be, where it is not what the replaced files make it.
    std::optional<std::string> output = std::nullopt;
    bool old_outputs = true;  // whether old chip files are there before the run
};

void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.name; }

#ifdef _WIN32
// The old output has a file attribute, as "attrib +r", "+h" or "+s" gives it.
Fault output_attribute(const char* output, DWORD attribute) {
    return [output, attribute](Scene& s) {
        const fs::path path = s.folder / output;
        ASSERT_NE(SetFileAttributesW(path.c_str(), attribute), 0)
            << "cannot set the attribute " << attribute;
        s.after_run.push_back(
            [path] { (void)SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); });
    };
}

// Another program holds the old output open, as a programmer's software does, letting others
// read and write it but not replace it.
Fault output_held_open(const char* output) {
    return [output](Scene& s) {
        const HANDLE held = CreateFileW((s.folder / output).c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE) << "cannot open the old output";
        s.after_run.push_back([held] { (void)CloseHandle(held); });
    };
}
#endif

#ifndef _WIN32
// An output's name is a symbolic link to the given file of the folder: a rename would replace the
// link, and the file that it leads to must stay as it is.
Fault output_links_to(const char* output, const char* target) {
    return [output, target](Scene& s) {
        fs::remove(s.folder / output);
        fs::create_symlink(target, s.folder / output);
        s.after_run.push_back([&s, output, target] { expect_link(s.folder / output, target); });
    };
}

Fault output_is_fifo(const char* output) {
    return [output](Scene& s) {
        fs::remove(s.folder / output);
        ASSERT_EQ(mkfifo((s.folder / output).c_str(), 0644), 0) << "cannot make a FIFO";
    };
}

Fault image_is_link_to(const char* target) {
    return [target](Scene& s) { fs::create_symlink(target, s.image_path); };
}

// The image is a FIFO that the case fills with the image and then closes: the run reads it to
// its end and splits what came.
Fault image_from_fifo(Bytes image) {
    return [image = std::move(image)](Scene& s) {
        ASSERT_EQ(mkfifo(s.image_path.c_str(), 0644), 0) << "cannot make a FIFO";
        s.while_running = [&s, image](Running& run) {
            s.fifo_writer = open_fifo_writer(s.image_path, run);
            ASSERT_GE(s.fifo_writer, 0) << "the tool never opened MT32_CONTROL.ROM";
            (void)fcntl(s.fifo_writer, F_SETFL, 0);
            ASSERT_EQ(write(s.fifo_writer, image.data(), image.size()),
                      static_cast<ssize_t>(image.size()));
            (void)close(s.fifo_writer);
            s.fifo_writer = -1;
        };
    };
}

// What the output's name is cannot be told: the fstat of the name, opened as it is, fails.
Fault output_unjudged(const char* output) {
    return [output](Scene& s) {
        add_tracer(s, {"-o", "/dev/null", "-P", fs::absolute(s.folder / output).string(), "-e",
                       "trace=%fstat", "-e", "inject=%fstat:error=EIO:when=1", "--"});
    };
}

// The run starts with the umask 027: each new file gets the mode that fopen would give it, 0640,
// not a temporary file's own 0600.
Fault umask_027() {
    return [](Scene& s) {
        add_prefix(s, {"sh", "-c", "umask 027 && exec \"$@\"", "sh"});
        s.after_run.push_back([&s] {
            for (const char* name : chip_file_names) {
                EXPECT_EQ(fs::status(s.folder / name).permissions(),
                          fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
                    << name << " has another mode than 0640";
            }
        });
    };
}

// The nth of the run's renames fails, as on a failing disk or network share.
Fault rename_fails(int nth) {
    return [nth](Scene& s) {
        add_tracer(s, {"-o", "/dev/null", "-e", "trace=/^rename", "-e",
                       "inject=/^rename:error=EIO:when=" + std::to_string(nth), "--"});
    };
}

// strace holds the run for a second at its nth call of the system calls that the expression
// names, on whatever file, and the case sends the signal meanwhile. A signal that the run was
// started with blocked must change nothing.
Fault split_signalled_at(const std::string& calls, int nth, int signal_number,
                         AtStart at_start = AtStart::default_action) {
    return [=](Scene& s) {
        const fs::path log = s.scratch / "held-call.log";
        add_tracer(s, {"-o", log.string(), "-e", "trace=" + calls, "-e",
                       "inject=" + calls + ":delay_enter=1000000:when=" + std::to_string(nth),
                       "--"});
        s.blocked_signal = at_start == AtStart::blocked ? signal_number : 0;
        s.ending_signal = at_start == AtStart::blocked ? 0 : signal_number;
        s.while_running = [log, nth, signal_number](Running& run) {
            const auto calls_begun = [&] {
                const std::string text = read_text(log);
                return static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
                       (text.empty() || text.back() == '\n' ? 0 : 1);
            };
            const bool held = wait_until([&] { return !run.alive() || calls_begun() >= nth; },
                                         std::chrono::seconds(60));
            ASSERT_TRUE(held && run.alive()) << "the run never made call " << nth;
            const pid_t tool = traced_process(run.pid());
            ASSERT_GT(tool, 0) << "the tool's process is not found";
            (void)kill(tool, signal_number);
        };
    };
}
#endif

std::vector<SplitCase> split_cases() {
    const Bytes image = pattern(image_size, 31);
    const Bytes erased(image_size, erased_byte);
    const auto image_path = &Scene::image_path;
    const std::string not_written = ". No file was written.\n";
#ifdef _WIN32
    // msvcrt's fopen opens no folder, and says of one only that access is denied.
    const char* const image_folder = "MT32_CONTROL.ROM may not be read.\n";
#else
    const char* const image_folder = "MT32_CONTROL.ROM is a folder, not an image.\n";
#endif
    // clang-format off
    std::vector<SplitCase> table = {
        // name, image, fault, message, outputs replaced, arguments, standard output, old outputs
        {"Split", image},
        {"NoOldFiles", image, nullptr, "", 4, {}, std::nullopt, false},
        // Each line word for word, of sums that are easy to tell: 32,768 and 65,536 times 0xFF.
        {"ErasedImage", erased, nullptr, "", 4, {}, std::string(
            "MT32A-27C256.BIN: 32,768 bytes, CRC-32 1B43EABD, sum-16 8000, sum-32 007F8000\n"
            "MT32B-27C256.BIN: 32,768 bytes, CRC-32 1B43EABD, sum-16 8000, sum-32 007F8000\n"
            "MT32A-27C512.BIN: 65,536 bytes, CRC-32 DEAB7E4E, sum-16 0000, sum-32 00FF0000\n"
            "MT32B-27C512.BIN: 65,536 bytes, CRC-32 DEAB7E4E, sum-16 0000, sum-32 00FF0000\n"
            "Done.\n")},
        {"Help", image, nullptr, "", 0, {"--help"}, std::string(split_use)},
        {"Version", image, nullptr, "", 0, {"--version"},
            std::string("control-rom-split " PROJECT_VERSION "\n")},
        {"UnknownArgument", image, nullptr, split_use, 0, {"-x"}},
        {"HelpAndMore", image, nullptr, split_use, 0, {"--help", "--version"}},

        {"ImageMissing", std::nullopt, nullptr, "MT32_CONTROL.ROM not found.\n", 0},
        {"ImageIsFolder", std::nullopt, folder_in_place_of(image_path), image_folder, 0},
        {"ImageUnreadable", image, POSIX_ONLY(denied(image_path, fs::perms::none)),
            "MT32_CONTROL.ROM may not be read.\n", 0},
        {"ImageReadFails", image, POSIX_ONLY(calls_fail("read", image_path, "1")),
            "Error reading MT32_CONTROL.ROM.\n", 0},
        {"ImageEmpty", Bytes{}, nullptr, "MT32_CONTROL.ROM holds 0 bytes, not 65,536.\n", 0},
        {"ImageOfOneByte", Bytes{0}, nullptr, "MT32_CONTROL.ROM holds 1 byte, not 65,536.\n", 0},
        {"ImageOneByteShort", pattern(image_size - 1, 32), nullptr,
            "MT32_CONTROL.ROM holds 65,535 bytes, not 65,536.\n", 0},
        {"ImageOneByteLong", pattern(image_size + 1, 33), nullptr,
            "MT32_CONTROL.ROM holds more than 65,536 bytes.\n", 0},
        // A device is read only as far as the limit: this one would never end.
        {"ImageIsEndlessDevice", std::nullopt, POSIX_ONLY(image_is_link_to("/dev/zero")),
            "MT32_CONTROL.ROM holds more than 65,536 bytes.\n", 0},
        {"ImageFromFifo", std::nullopt, POSIX_ONLY(image_from_fifo(image)), "", 4, {},
            split_output(image)},

        // Each name is judged before anything is written: a refusal of the last leaves no file.
        {"OutputLinksToDump", image, POSIX_ONLY(output_links_to("MT32A-27C256.BIN", "MT32A.BIN")),
            "MT32A-27C256.BIN is a symbolic link, which is never replaced" + not_written, 0},
        {"OutputLinksToImage", image,
            POSIX_ONLY(output_links_to("MT32B-27C512.BIN", "MT32_CONTROL.ROM")),
            "MT32B-27C512.BIN is a symbolic link, which is never replaced" + not_written, 0},
        {"OutputLinksNowhere", image, POSIX_ONLY(output_links_to("MT32B-27C256.BIN", "gone.bin")),
            "MT32B-27C256.BIN is a symbolic link, which is never replaced" + not_written, 0},
        {"OutputIsFifo", image, POSIX_ONLY(output_is_fifo("MT32A-27C512.BIN")),
            "MT32A-27C512.BIN is a device or a FIFO, not a file" + not_written, 0},
    };
    // clang-format on
#ifdef _WIN32
    // clang-format off
    const std::vector<SplitCase> windows_rows = {
        {"OutputReadOnly", image, output_attribute("MT32B-27C512.BIN", FILE_ATTRIBUTE_READONLY),
            "MT32B-27C512.BIN is read-only, hidden or a system file" + not_written, 0},
        {"OutputHidden", image, output_attribute("MT32A-27C256.BIN", FILE_ATTRIBUTE_HIDDEN),
            "MT32A-27C256.BIN is read-only, hidden or a system file" + not_written, 0},
        {"OutputSystemFile", image, output_attribute("MT32B-27C256.BIN", FILE_ATTRIBUTE_SYSTEM),
            "MT32B-27C256.BIN is read-only, hidden or a system file" + not_written, 0},
        {"OutputHeldOpen", image, output_held_open("MT32B-27C256.BIN"),
            "Can't replace MT32B-27C256.BIN. MT32A-27C256.BIN was replaced; the others are as "
            "they were.\n", 1},
    };
    // clang-format on
    table.insert(table.end(), windows_rows.begin(), windows_rows.end());
#endif
    table.push_back({"OutputIsFolder", image,
                     [](Scene& s) {
                         fs::remove(s.folder / "MT32B-27C512.BIN");
                         fs::create_directory(s.folder / "MT32B-27C512.BIN");
                     },
                     "MT32B-27C512.BIN is a folder" + not_written, 0});
#ifndef _WIN32
    // A hard link to a dump is a file: the rename replaces the name, never the dump's bytes.
    table.push_back({"OutputHardLinkToDump", image,
                     [](Scene& s) {
                         fs::remove(s.folder / "MT32B-27C256.BIN");
                         fs::create_hard_link(s.odd_path, s.folder / "MT32B-27C256.BIN");
                     }});
    // clang-format off
    const std::vector<SplitCase> posix_rows = {
        {"ModeOfUmask", image, umask_027()},
        {"OutputCannotBeJudged", image, output_unjudged("MT32B-27C512.BIN"),
            "MT32B-27C512.BIN cannot be told apart from a link or a device" + not_written, 0},
        {"FolderNotWritable", image, denied(&Scene::folder, read_and_search),
            "Can't make a file in this folder. No file was changed.\n", 0},
        // A file-size limit on each side of each file's size.
        {"LimitBelow27C256File", image, file_size_limit(32767),
            "Error writing MT32A-27C256.BIN. No file was changed.\n", 0},
        {"LimitBelow27C512File", image, file_size_limit(65535),
            "Error writing MT32A-27C512.BIN. No file was changed.\n", 0},
        {"LimitAt27C512File", image, file_size_limit(65536)},
        {"FirstRenameFails", image, rename_fails(1),
            "Can't replace MT32A-27C256.BIN. No file was changed.\n", 0},
        {"SecondRenameFails", image, rename_fails(2),
            "Can't replace MT32B-27C256.BIN. MT32A-27C256.BIN was replaced; the others are as "
            "they were.\n", 1},
        {"LastRenameFails", image, rename_fails(4),
            "Can't replace MT32B-27C512.BIN. MT32A-27C256.BIN, MT32B-27C256.BIN and "
            "MT32A-27C512.BIN were replaced; the others are as they were.\n", 3},
        // Renames run with the ending signals blocked: the one under way ends first.
        {"SignalAtSecondRename", image, split_signalled_at("/^rename", 2, SIGINT), "", 2},
        // Started with the signal blocked, as the combiner's run may be: it stays blocked.
        {"TerminationBlockedAtStart", image,
            split_signalled_at("write", 1, SIGTERM, AtStart::blocked)},
    };
    // clang-format on
    table.insert(table.end(), posix_rows.begin(), posix_rows.end());
    for (int nth = 1; nth <= 4; ++nth) {
        table.push_back({"SignalAtWrite" + std::to_string(nth), image,
                         split_signalled_at("write", nth, SIGTERM), "", 0});
    }
#endif
    return table;
}

class Splitter : public ToolRun, public ::testing::WithParamInterface<SplitCase> {
protected:
    void SetUp() override {
        ToolRun::SetUp();
        scene_.tool = split_tool_under_test();
        scene_.emulator_prefix = emulator_prefix();
        write_file(scene_.even_path, even_);
        write_file(scene_.odd_path, odd_);
    }

    const Bytes even_ = pattern(dump_size, 1);
    const Bytes odd_ = pattern(dump_size, 2);
};

// The names of the folder's entries, for a failure's message.
std::string entry_names(const std::vector<std::pair<std::string, std::optional<Bytes>>>& content) {
    std::string names;
    for (const auto& entry : content) {
        names += ' ' + entry.first + (entry.second ? "" : " (no file)");
    }
    return names;
}

TEST_P(Splitter, Run) {
    const SplitCase& c = GetParam();
    Scene& s = scene_;
    s.even = &even_;
    if (c.image) {
        write_file(s.image_path, *c.image);
    }
    for (std::size_t index = 0; c.old_outputs && index < std::size(chip_file_names); ++index) {
        write_file(s.folder / chip_file_names[index], pattern(100 + index, 21 + index));
    }
    if (c.fault) {
        c.fault(s);
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
    }
    auto expected = folder_content(s.folder);

    const int status = run(c.arguments);
    if (HasFatalFailure()) {
        return;
    }

    const std::string complete_output =
        c.replaced == std::size(chip_file_names) && c.message.empty() && s.ending_signal == 0
            ? split_output(c.image.value_or(Bytes{}))
            : "";
    EXPECT_EQ(read_text(s.stdout_path), platform_text(c.output.value_or(complete_output)));
    EXPECT_EQ(read_text(s.stderr_path), platform_text(c.message));
    if (s.ending_signal != 0) {
        EXPECT_EQ(s.ended_by, s.ending_signal) << "the run did not die by the signal";
        EXPECT_EQ(status, 128 + s.ending_signal);
    } else {
        EXPECT_EQ(status, c.message.empty() ? 0 : 1);
    }
    // The image as the run read it: that of the FIFO, which its fault gives the run.
    const Bytes image = c.image ? *c.image : pattern(image_size, 31);
    const auto files = chip_files_of(image);
    for (std::size_t index = 0; index < c.replaced; ++index) {
        const auto entry = std::find_if(expected.begin(), expected.end(), [&](const auto& e) {
            return e.first == chip_file_names[index];
        });
        if (entry == expected.end()) {
            expected.emplace_back(chip_file_names[index], files[index]);
        } else {
            entry->second = files[index];
        }
    }
    std::sort(expected.begin(), expected.end());
    // Before the faults undo what they did, as for the checker.
    const auto after = folder_content(s.folder);
    EXPECT_TRUE(after == expected) << "the folder holds" << entry_names(after) << ", not"
                                   << entry_names(expected)
                                   << ", or a file's bytes are not what they must be";
    for (const auto& check : s.after_run) {
        check();
    }
}

INSTANTIATE_TEST_SUITE_P(SplitCases, Splitter, ::testing::ValuesIn(split_cases()),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return info.param.name;
                         });

// The way there and back: the image's 27C256 files, combined under the dumps' names, give the
// image again, byte for byte.
TEST_F(Splitter, RoundTrip) {
    Scene& s = scene_;
    const Bytes image = pattern(image_size, 34);
    write_file(s.image_path, image);
    ASSERT_EQ(run({}), 0) << read_text(s.stderr_path);
    fs::rename(s.folder / chip_file_names[0], s.even_path);
    fs::rename(s.folder / chip_file_names[1], s.odd_path);
    fs::remove(s.image_path);
    s.tool = tool_under_test();
    ASSERT_EQ(run({}), 0) << read_text(s.stderr_path);
    EXPECT_TRUE(same_content(read_file(s.image_path), image));
}

}  // namespace
