// Runs the built tool in scratch folders and checks, for every case, the image byte for byte, the
// exact standard output and error, the exit status, that the dumps are as they were, and what is
// left of an old image.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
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

// Runs a shell command line and returns the exit status of its last command.
int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
#ifdef _WIN32
    return status;
#else
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

// What is wrong in the folder the tool runs in, if anything.
enum class Fault {
    none,
    even_missing,
    odd_missing,
    both_missing,
    even_is_folder,
    odd_is_folder,
    image_is_folder,
    // POSIX only from here on.
    even_unreadable,
    image_read_only,
    image_on_full_device,
    file_size_limit,
    even_read_error,
    odd_read_error,
};

// What must become of "MT32_CONTROL.ROM".
enum class Image { combined, kept, removed };

struct Case {
    const char* name;
    Bytes even;
    Bytes odd;
    std::optional<Bytes> old_image;
    Fault fault = Fault::none;
    std::vector<std::string> arguments = {};
    const char* message = nullptr;  // on standard error; none for a complete run
    Image image = Image::combined;
};

// Names the case in test listings, instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::vector<Case> cases() {
    const Bytes even = pattern(dump_size, 1);
    const Bytes odd = pattern(dump_size, 2);
    const Bytes old_image = pattern(1000, 3);
    const auto none = std::nullopt;
    // clang-format off
    return {
        // name, even dump, odd dump, old image, fault, arguments, message, image
        {"FullDumps", even, odd, none},
        {"EmptyEvenDump", {}, odd, none},
        {"ShortEvenDump", pattern(100, 4), odd, none},
        {"ShortOddDump", even, pattern(dump_size - 1, 5), none},
        {"BothDumpsEmpty", {}, {}, none},
        {"LongDumpsAreCut", pattern(dump_size + 4100, 6), pattern(3 * dump_size, 7), none},
        {"TextControlBytesPassUnchanged", text_control_bytes(dump_size, 0),
            text_control_bytes(dump_size, 3), none},
        {"LongerOldImageReplaced", even, odd, pattern(100000, 8)},
        {"ShorterOldImageReplaced", even, odd, pattern(10, 9)},
        {"ArgumentsIgnored", even, odd, none, Fault::none, {"--help", "MT32B.BIN", "-"}},

        {"EvenDumpMissing",  {}, odd, old_image, Fault::even_missing, {}, dump_missing, Image::kept},
        {"OddDumpMissing",   even, {}, old_image, Fault::odd_missing, {}, dump_missing, Image::kept},
        {"BothDumpsMissing", {}, {}, none, Fault::both_missing, {}, dump_missing, Image::kept},
        {"EvenDumpIsFolder", {}, odd, old_image, Fault::even_is_folder, {}, dump_missing, Image::kept},
        {"OddDumpIsFolder",  even, {}, none, Fault::odd_is_folder, {}, dump_missing, Image::kept},
        {"ImageIsFolder",    even, odd, none, Fault::image_is_folder, {}, image_unopened, Image::kept},

        {"EvenDumpUnreadable", even, odd, old_image, Fault::even_unreadable, {}, dump_missing,
            Image::kept},
        {"ImageReadOnly",      even, odd, old_image, Fault::image_read_only, {}, image_unopened,
            Image::kept},
        {"ImageOnFullDevice",  even, odd, none, Fault::image_on_full_device, {}, write_error,
            Image::removed},
        {"FileSizeLimit",      even, odd, old_image, Fault::file_size_limit, {}, write_error,
            Image::removed},
        {"EvenDumpReadError",  even, odd, none, Fault::even_read_error, {}, even_read_error,
            Image::removed},
        {"OddDumpReadError",   even, odd, none, Fault::odd_read_error, {}, odd_read_error,
            Image::removed},
    };
    // clang-format on
}

class Combiner : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        scratch_ = fs::temp_directory_path() /
                   ("control-rom-combiner-test-" + std::to_string(std::random_device()()));
        folder_ = scratch_ / "dumps";
        fs::create_directories(folder_);
    }

    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(scratch_, ignored);
    }

    // Runs the tool in the folder, behind the given command words, and records what it said.
    int run(const std::vector<std::string>& prefix, const std::string& tool,
            const std::vector<std::string>& arguments) {
        std::string command;
#ifdef _WIN32
        command = "cd /d " + quoted(folder_.string()) + " && ";
#else
        command = "cd " + quoted(folder_.string()) + " && exec ";
#endif
        for (const auto& word : prefix) {
            command += quoted(word) + ' ';
        }
        command += quoted(tool);
        for (const auto& argument : arguments) {
            command += ' ' + quoted(argument);
        }
        command += " >" + quoted((scratch_ / "stdout").string()) + " 2>" +
                   quoted((scratch_ / "stderr").string());
        return run_shell(command);
    }

    fs::path scratch_;
    fs::path folder_;
};

TEST_P(Combiner, Run) {
    const Case& c = GetParam();
    const fs::path even_path = folder_ / even_dump_name;
    const fs::path odd_path = folder_ / odd_dump_name;
    const fs::path image_path = folder_ / image_name;
    std::string tool = fs::absolute(TOOL_PATH).string();
    std::vector<std::string> prefix;

    const bool even_missing = c.fault == Fault::even_missing || c.fault == Fault::both_missing;
    const bool odd_missing = c.fault == Fault::odd_missing || c.fault == Fault::both_missing;
    if (c.fault == Fault::even_is_folder) {
        fs::create_directory(even_path);
    } else if (!even_missing) {
        write_file(even_path, c.even);
    }
    if (c.fault == Fault::odd_is_folder) {
        fs::create_directory(odd_path);
    } else if (!odd_missing) {
        write_file(odd_path, c.odd);
    }
    if (c.old_image) {
        write_file(image_path, *c.old_image);
    }

    switch (c.fault) {
        case Fault::image_is_folder:
            fs::create_directory(image_path);
            break;
        case Fault::even_unreadable:
        case Fault::image_read_only: {
#ifdef _WIN32
            GTEST_SKIP() << "file modes are POSIX's";
#else
            // The folder and the old image are open to everybody, so that only the fault itself
            // can keep the tool from them.
            using fs::perms;
            const perms read_only = perms::owner_read | perms::group_read | perms::others_read;
            const perms read_write =
                read_only | perms::owner_write | perms::group_write | perms::others_write;
            fs::permissions(scratch_, perms::owner_all | perms::group_read | perms::group_exec |
                                          perms::others_read | perms::others_exec);
            fs::permissions(folder_, perms::all);
            fs::permissions(even_path, c.fault == Fault::even_unreadable ? perms::none : read_only);
            fs::permissions(odd_path, read_only);
            fs::permissions(image_path, c.fault == Fault::image_read_only ? read_only : read_write);
            if (geteuid() == 0) {
                // File modes stop no one as root: run as nobody, from a copy that nobody can reach.
                if (run_shell("command -v setpriv >/dev/null") != 0) {
                    GTEST_SKIP()
                        << "running as root and setpriv, needed to drop to nobody, is absent";
                }
                const fs::path copy = scratch_ / "control-rom-combiner";
                fs::copy_file(tool, copy);
                tool = copy.string();
                prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
            }
#endif
            break;
        }
        case Fault::image_on_full_device:
        case Fault::file_size_limit:
        case Fault::even_read_error:
        case Fault::odd_read_error: {
#ifdef _WIN32
            GTEST_SKIP() << "the fault is injected through POSIX devices, limits or syscalls";
#else
            if (c.fault == Fault::image_on_full_device) {
                // Every write to this device fails as on a full disk.
                fs::create_symlink("/dev/full", image_path);
            } else if (c.fault == Fault::file_size_limit) {
                prefix = {"prlimit", "--fsize=10000", "--"};
            } else {
                // The kernel fails the second read of the dump, after the first has succeeded.
                if (run_shell("strace -qq -o /dev/null true 2>/dev/null") != 0) {
                    GTEST_SKIP() << "strace cannot trace here, so no read error can be injected";
                }
                const fs::path& dump = c.fault == Fault::even_read_error ? even_path : odd_path;
                // The leak checker of a sanitized build cannot run under a tracer.
                prefix = {"env",    "ASAN_OPTIONS=detect_leaks=0",
                          "strace", "-qq",
                          "-o",     "/dev/null",
                          "-P",     fs::absolute(dump).string(),
                          "-e",     "trace=read",
                          "-e",     "inject=read:error=EIO:when=2",
                          "--"};
            }
#endif
            break;
        }
        default:
            break;
    }

    const int status = run(prefix, tool, c.arguments);

    if (c.message == nullptr) {
        EXPECT_EQ(status, 0);
        EXPECT_EQ(read_text(scratch_ / "stdout"), platform_text(done));
        EXPECT_EQ(read_text(scratch_ / "stderr"), "");
    } else {
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read_text(scratch_ / "stdout"), "");
        EXPECT_EQ(read_text(scratch_ / "stderr"), platform_text(c.message));
    }

    switch (c.image) {
        case Image::combined:
            EXPECT_TRUE(same_content(read_file(image_path), interleaved(c.even, c.odd)));
            break;
        case Image::kept:
            EXPECT_TRUE(same_content(read_file(image_path), c.old_image));
            if (c.fault == Fault::image_is_folder) {
                // remove() takes an empty folder too; a failed open must not get that far.
                EXPECT_TRUE(fs::is_directory(image_path)) << "the folder was removed";
            }
            break;
        case Image::removed:
            EXPECT_FALSE(fs::exists(fs::symlink_status(image_path))) << "the image is still there";
            break;
    }

    if (c.fault == Fault::even_unreadable) {
        fs::permissions(even_path, fs::perms::owner_read);
    }
    if (!even_missing && c.fault != Fault::even_is_folder) {
        EXPECT_TRUE(same_content(read_file(even_path), c.even)) << "MT32A.BIN was changed";
    }
    if (!odd_missing && c.fault != Fault::odd_is_folder) {
        EXPECT_TRUE(same_content(read_file(odd_path), c.odd)) << "MT32B.BIN was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Combiner, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
