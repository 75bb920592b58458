// Runs the built tool in scratch folders and checks, for every case, the image byte for byte, the
// exact standard output and error, the exit status, that the dumps are as they were, and what is
// left of an old image.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifndef SIGHUP
// Windows has no hang-up signal; the cases that send signals skip there.
#define SIGHUP 1
#endif

#ifndef TOOL_PREFIX
#define TOOL_PREFIX ""
#endif

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t dump_size = 0x8000;
constexpr unsigned char missing_byte = 0xFF;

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

// Bytes that differ from dump to dump and from offset to offset, so that a swapped, shifted or
// repeated lane shows.
Bytes pattern(std::size_t size, unsigned seed) {
    std::minstd_rand generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(generator() >> 8);
    }
    return bytes;
}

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
        image.push_back(i < even.size() ? even[i] : missing_byte);
        image.push_back(i < odd.size() ? odd[i] : missing_byte);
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

std::string quoted(const std::string& word) {
#ifdef _WIN32
    return '"' + word + '"';
#else
    std::string quoted = "'";
    for (const char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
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

// The folder a case runs the tool in, and how the tool is run there.
struct Scene {
    fs::path scratch;
    fs::path folder;
    fs::path even_path;
    fs::path odd_path;
    fs::path image_path;
    const Bytes* even = nullptr;  // what the case wrote to the even dump
    std::string tool;
    // Command words in front of the tool: those of a fault first, then those of an emulator.
    std::vector<std::string> fault_prefix;
    std::vector<std::string> emulator_prefix;
    // A signal that the case sends to the run, once the image exists or before it is opened.
    int signal_number = 0;
    bool signal_once_image_exists = false;
    // What the fault itself must find after the run, and what it must undo for the checks.
    std::function<void()> after_run;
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
std::string tool_under_test() {
    const char* tool = std::getenv("COMBINER_TOOL");
    return fs::absolute(tool != nullptr && *tool != '\0' ? tool : TOOL_PATH).string();
}

std::vector<std::string> emulator_prefix() {
    const char* prefix = std::getenv("COMBINER_TOOL_PREFIX");
    return words(prefix != nullptr ? prefix : TOOL_PREFIX);
}

Fault missing(std::vector<fs::path Scene::*> dumps) {
    return [dumps](Scene& s) {
        for (const auto dump : dumps) {
            fs::remove(s.*dump);
        }
    };
}

Fault is_folder(fs::path Scene::*path) {
    return [path](Scene& s) {
        fs::remove(s.*path);
        fs::create_directory(s.*path);
        // remove() takes an empty folder as readily as a file; a failed run must not get that far.
        s.after_run = [path, &s] {
            EXPECT_TRUE(fs::is_directory(s.*path)) << "the folder was removed";
        };
    };
}

// File modes stop no one as root: there the run drops to nobody, from a copy of the tool that
// nobody can reach, in a folder open to everybody, so that only the fault keeps it from a file.
const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

Fault denied(fs::path Scene::*path, fs::perms mode) {
    return [path, mode](Scene& s) {
#ifdef _WIN32
        (void)s;
        (void)path;
        (void)mode;
        GTEST_SKIP() << "file modes are POSIX's";
#else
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
        s.after_run = [path, &s] { fs::permissions(s.*path, fs::perms::owner_read); };
        if (geteuid() == 0) {
            if (run_shell("command -v setpriv >/dev/null") != 0) {
                GTEST_SKIP() << "running as root and setpriv, needed to drop to nobody, is absent";
            }
            const fs::path copy = s.scratch / fs::path(s.tool).filename();
            fs::copy_file(s.tool, copy);
            s.tool = copy.string();
            s.fault_prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        }
#endif
    };
}

#ifndef _WIN32
void expect_link(const fs::path& link, const fs::path& target) {
    EXPECT_TRUE(fs::is_symlink(link) && fs::read_symlink(link) == target)
        << "the link " << link << " to " << target << " was changed";
}
#endif

// The image's name leads to one of the dumps, through a symbolic or a hard link.
Fault image_links_to(fs::path Scene::*dump, bool symbolic) {
    return [dump, symbolic](Scene& s) {
        const fs::path target = (s.*dump).filename();
        if (symbolic) {
#ifdef _WIN32
            GTEST_SKIP() << "symbolic links are POSIX's here";
#else
            fs::create_symlink(target, s.image_path);
            s.after_run = [&s, target] { expect_link(s.image_path, target); };
#endif
        } else {
            // The old image the case wrote is the dump's content; the name becomes the dump.
            fs::remove(s.image_path);
            fs::create_hard_link(s.*dump, s.image_path);
            s.after_run = [&s, dump] {
                EXPECT_TRUE(fs::equivalent(s.image_path, s.*dump)) << "the hard link was changed";
            };
        }
    };
}

Fault image_on_full_device() {
    return [](Scene& s) {
#ifdef _WIN32
        (void)s;
        GTEST_SKIP() << "the full device is POSIX's";
#else
        // Every write to this device fails as on a full disk; the device must stay, as must the
        // user's link to it.
        fs::create_symlink("/dev/full", s.image_path);
        s.after_run = [&s] { expect_link(s.image_path, "/dev/full"); };
#endif
    };
}

Fault file_size_limit(int bytes) {
    return [bytes](Scene& s) {
#ifdef _WIN32
        (void)s;
        (void)bytes;
        GTEST_SKIP() << "file-size limits are POSIX's";
#else
        s.fault_prefix = {"prlimit", "--fsize=" + std::to_string(bytes), "--"};
#endif
    };
}

// The image's name is a link to a file in another folder, and writing it fails: the link stays
// as the user made it, and the partial image it leads to is removed.
Fault linked_image_fails() {
    return [](Scene& s) {
#ifdef _WIN32
        (void)s;
        GTEST_SKIP() << "symbolic links are POSIX's here";
#else
        const fs::path roms = s.scratch / "roms";
        fs::create_directory(roms);
        const fs::path target = fs::path("..") / "roms" / "real.rom";
        write_file(roms / "real.rom", pattern(1000, 11));
        fs::create_symlink(target, s.image_path);
        file_size_limit(10000)(s);
        s.after_run = [&s, roms, target] {
            expect_link(s.image_path, target);
            EXPECT_FALSE(fs::exists(roms / "real.rom"))
                << "a partial image is left behind the link";
        };
#endif
    };
}

// The kernel fails the given read of the dump: the first one, or one after a read that worked.
Fault read_error(fs::path Scene::*dump, int nth_read) {
    return [dump, nth_read](Scene& s) {
#ifdef _WIN32
        (void)s;
        (void)dump;
        (void)nth_read;
        GTEST_SKIP() << "read errors are injected with strace";
#else
        if (run_shell("strace -qq -o /dev/null true 2>/dev/null") != 0) {
            GTEST_SKIP() << "strace cannot trace here, so no read error can be injected";
        }
        // The leak checker of a sanitized build cannot run under a tracer.
        s.fault_prefix = {"env",    "ASAN_OPTIONS=detect_leaks=0",
                          "strace", "-qq",
                          "-o",     "/dev/null",
                          "-P",     fs::absolute(s.*dump).string(),
                          "-e",     "trace=read",
                          "-e",     "inject=read:error=EIO:when=" + std::to_string(nth_read),
                          "--"};
#endif
    };
}

// The even dump is a FIFO that the case feeds and holds open, and the case sends the signal
// once the image exists; or it never opens the FIFO, so the tool waits before touching the image.
Fault interrupted(int signal_number, bool once_image_exists) {
    return [signal_number, once_image_exists](Scene& s) {
#ifdef _WIN32
        (void)s;
        (void)signal_number;
        (void)once_image_exists;
        GTEST_SKIP() << "POSIX signals; the suite cannot send a console Ctrl-C under Wine";
#else
        fs::remove(s.even_path);
        ASSERT_EQ(mkfifo(s.even_path.c_str(), 0644), 0) << "cannot make a FIFO";
        s.signal_number = signal_number;
        s.signal_once_image_exists = once_image_exists;
#endif
    };
}

// What must become of "MT32_CONTROL.ROM".
enum class Image { combined, kept, removed };

struct Case {
    const char* name;
    Bytes even;
    Bytes odd;
    std::optional<Bytes> old_image;
    Fault fault = nullptr;
    std::vector<std::string> arguments = {};
    const char* message = nullptr;  // on standard error; none for a complete run
    Image image = Image::combined;
};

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
    return {
        // name, even dump, odd dump, old image, fault, arguments, message, image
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
        {"ArgumentsIgnored", even, odd, none, nullptr, {"--help", "MT32B.BIN", "-"}},

        {"EvenDumpMissing",  {}, odd, old_image, missing({even_path}), {}, dump_missing, Image::kept},
        {"OddDumpMissing",   even, {}, old_image, missing({odd_path}), {}, dump_missing, Image::kept},
        {"BothDumpsMissing", {}, {}, none, missing({even_path, odd_path}), {}, dump_missing,
            Image::kept},
        {"EvenDumpIsFolder", {}, odd, old_image, is_folder(even_path), {}, dump_missing, Image::kept},
        {"OddDumpIsFolder",  even, {}, none, is_folder(odd_path), {}, dump_missing, Image::kept},
        {"ImageIsFolder",    even, odd, none, is_folder(image_path), {}, image_unopened, Image::kept},
        {"EvenDumpUnreadable", even, odd, old_image, denied(even_path, fs::perms::none), {},
            dump_missing, Image::kept},
        {"ImageReadOnly",      even, odd, old_image, denied(image_path, read_only), {},
            image_unopened, Image::kept},

        {"ImageSymlinkToEvenDump",  even, odd, none, image_links_to(even_path, true), {},
            image_unopened, Image::kept},
        {"ImageSymlinkToOddDump",   even, odd, none, image_links_to(odd_path, true), {},
            image_unopened, Image::kept},
        {"ImageHardLinkToEvenDump", even, odd, even, image_links_to(even_path, false), {},
            image_unopened, Image::kept},
        {"ImageHardLinkToOddDump",  even, odd, odd, image_links_to(odd_path, false), {},
            image_unopened, Image::kept},

        {"EvenDumpFirstReadFails", even, odd, old_image, read_error(even_path, 1), {},
            even_read_error, Image::kept},
        {"OddDumpFirstReadFails",  even, odd, old_image, read_error(odd_path, 1), {},
            odd_read_error, Image::kept},
        {"EvenDumpLaterReadFails", short_dump, odd, none, read_error(even_path, 2), {},
            even_read_error, Image::removed},
        {"OddDumpLaterReadFails",  even, short_dump, none, read_error(odd_path, 2), {},
            odd_read_error, Image::removed},

        {"ImageOnFullDevice",      even, odd, none, image_on_full_device(), {}, write_error,
            Image::kept},
        {"FileSizeLimit",          even, odd, old_image, file_size_limit(10000), {}, write_error,
            Image::removed},
        // Only the last byte fails, so whatever the streams' buffers, only the close can see it.
        {"FileSizeLimitAtLastByte", even, odd, old_image, file_size_limit(2 * dump_size - 1), {},
            write_error, Image::removed},
        {"LinkedImageWriteFails",  even, odd, none, linked_image_fails(), {}, write_error,
            Image::kept},

        {"InterruptedWhileCopying", short_dump, odd, none, interrupted(SIGINT, true), {}, nullptr,
            Image::removed},
        {"TerminatedWhileCopying",  short_dump, odd, none, interrupted(SIGTERM, true), {}, nullptr,
            Image::removed},
        {"HungUpWhileCopying",      short_dump, odd, none, interrupted(SIGHUP, true), {}, nullptr,
            Image::removed},
        {"TerminatedBeforeImageOpened", short_dump, odd, old_image, interrupted(SIGTERM, false), {},
            nullptr, Image::kept},
    };
    // clang-format on
}

class Combiner : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        scene_.scratch = fs::temp_directory_path() /
                         ("control-rom-combiner-test-" + std::to_string(std::random_device()()));
        scene_.folder = scene_.scratch / "dumps";
        scene_.even_path = scene_.folder / even_dump_name;
        scene_.odd_path = scene_.folder / odd_dump_name;
        scene_.image_path = scene_.folder / image_name;
        fs::create_directories(scene_.folder);
    }

    void TearDown() override {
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

    // Runs the tool in the folder to its end and records what it said.
    int run(const std::vector<std::string>& arguments) const {
#ifdef _WIN32
        std::string command = "cd /d " + quoted(scene_.folder.string()) + " &&";
#else
        std::string command = "cd " + quoted(scene_.folder.string()) + " && exec";
#endif
        for (const auto& word : command_words(arguments)) {
            command += ' ' + quoted(word);
        }
        command += " >" + quoted((scene_.scratch / "stdout").string()) + " 2>" +
                   quoted((scene_.scratch / "stderr").string());
        return run_shell(command);
    }

#ifndef _WIN32
    // Runs the tool with its even dump a FIFO and sends it the case's signal; returns the status
    // as a shell reports it.
    int run_and_signal(const std::vector<std::string>& arguments) const {
        const std::vector<std::string> command = command_words(arguments);
        std::vector<char*> argv;
        for (const auto& word : command) {
            argv.push_back(const_cast<char*>(word.c_str()));
        }
        argv.push_back(nullptr);
        const std::string out = (scene_.scratch / "stdout").string();
        const std::string err = (scene_.scratch / "stderr").string();
        const pid_t child = fork();
        if (child == 0) {
            // The suite may have been started with these ignored, as a background job is.
            for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
                (void)std::signal(signal_number, SIG_DFL);
            }
            const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (chdir(scene_.folder.c_str()) != 0 || out_fd < 0 || err_fd < 0 ||
                dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0) {
                _exit(126);
            }
            execvp(argv[0], argv.data());
            _exit(127);
        }
        int fifo = -1;
        if (scene_.signal_once_image_exists) {
            // Opening blocks until the tool opens its end; the tool then reads what is written
            // and waits for more while the FIFO stays open.
            fifo = open(scene_.even_path.c_str(), O_WRONLY);
            const Bytes& part = *scene_.even;
            EXPECT_EQ(write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!fs::exists(scene_.image_path) && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            EXPECT_TRUE(fs::exists(scene_.image_path)) << "the tool never opened the image";
        } else {
            // Nobody opens the FIFO, so the tool cannot get past opening its dumps.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        (void)kill(child, scene_.signal_number);
        int status = 0;
        (void)waitpid(child, &status, 0);
        if (fifo >= 0) {
            (void)close(fifo);
        }
        return shell_status(status);
    }
#endif

    Scene scene_;
};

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

    int status = 0;
#ifndef _WIN32
    if (s.signal_number != 0) {
        status = run_and_signal(c.arguments);
    } else
#endif
    {
        status = run(c.arguments);
    }

    if (s.signal_number != 0) {
        EXPECT_EQ(status, 128 + s.signal_number) << "the run did not end by the signal";
        EXPECT_EQ(read_text(s.scratch / "stdout"), "");
        EXPECT_EQ(read_text(s.scratch / "stderr"), "");
    } else if (c.message == nullptr) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_text(s.scratch / "stdout"), platform_text(done));
        EXPECT_EQ(read_text(s.scratch / "stderr"), "");
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read_text(s.scratch / "stdout"), "");
        EXPECT_EQ(read_text(s.scratch / "stderr"), platform_text(c.message));
    }

    switch (c.image) {
        case Image::combined:
            EXPECT_TRUE(same_content(read_file(s.image_path), interleaved(c.even, c.odd)));
            break;
        case Image::kept:
            EXPECT_TRUE(same_content(read_file(s.image_path), c.old_image));
            break;
        case Image::removed:
            EXPECT_FALSE(fs::exists(fs::symlink_status(s.image_path)))
                << "the image is still there";
            break;
    }
    if (s.after_run) {
        s.after_run();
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

}  // namespace
