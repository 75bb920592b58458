// The run's needs of Windows.
//
// Its parts, in order:
// - the state: the lock that keeps the console handler out of the image's open and removal, and
//   the run's own handle of the image, with deleting the image and closing the handle through it;
// - the console handler, remove_image_and_end (Ctrl-C, Ctrl-Break, a closed console window);
// - judging the image (may_be_same_file, handle_of, must_not_write);
// - waiting for Enter in a console of the tool's own, as after a double-click;
// - the seam's functions of platform.h: prepare_run, is_folder, file_size, open_image (which
//   opens the image, creating it where there is none, under the lock), remove_image and
//   keep_image;
// - what control-rom-split needs: its temporary files, with a console handler of their own, and
//   its functions of platform.h;
// - the dump check's: current_folder_entries, is_regular_file and terminal_width;
// - its further reads': run_arguments (from the UTF-16 command line), asks_for_use,
//   open_to_read, same_open_file and names_folder, with the conversions between UTF-8 and
//   UTF-16.

#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs: CommandLineToArgvW.
#include <shellapi.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform.h"

namespace {

// The console handler runs on a thread of its own, at any moment of the run. This lock keeps it
// out of the stretch in which the image is opened and judged, and out of a removal under way.
SRWLOCK image_lock = SRWLOCK_INIT;
// A handle of the image of its own, opened with the right to delete it, which stays open after
// the C library has closed its own: what a failed or interrupted run removes the image through.
HANDLE image_handle = INVALID_HANDLE_VALUE;

// Marks the file for deletion, which Windows carries out once its last handle is closed,
// whichever thread still writes it. Where the mark cannot be set, the file is emptied at least.
void delete_on_close(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ==
        0) {
        FILE_END_OF_FILE_INFO end{};
        (void)SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
    }
}

// The run's own handle of the image closes, where it is open; a file marked for deletion goes
// once the C library's handle has closed too.
void close_image_handle() {
    if (image_handle != INVALID_HANDLE_VALUE) {
        (void)CloseHandle(image_handle);
        image_handle = INVALID_HANDLE_VALUE;
    }
}

// The run's own handles of the image close when it ends, and the image goes with them. Once the
// image is whole, keep_image has closed the handle, and nothing is deleted.
void delete_image_on_close() {
    if (image_handle == INVALID_HANDLE_VALUE) {
        return;
    }
    delete_on_close(image_handle);
    close_image_handle();
}

// Ctrl-C, Ctrl-Break or a closed console window: the run ends at once, with the status that
// Ctrl-C gives by default, and without the C library flushing the image again.
BOOL WINAPI remove_image_and_end(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
        return FALSE;
    }
    AcquireSRWLockExclusive(&image_lock);
    delete_image_on_close();
    (void)TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return TRUE;
}

// Whether the open handle may be the file that the information describes: it is, or it is a file
// on a disk that cannot be told apart. Wine tells no pipe or console handle apart, so only a disk
// file counts; and an invalid handle is no file, as Wine calls a disk file that a Unix program
// handed on.
bool may_be_same_file(const BY_HANDLE_FILE_INFORMATION& info, HANDLE file) {
    if (file == INVALID_HANDLE_VALUE || file == nullptr) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION open_info{};
    if (GetFileInformationByHandle(file, &open_info) == 0) {
        return GetLastError() != ERROR_INVALID_HANDLE && GetFileType(file) == FILE_TYPE_DISK;
    }
    return open_info.dwVolumeSerialNumber == info.dwVolumeSerialNumber &&
           open_info.nFileIndexHigh == info.nFileIndexHigh &&
           open_info.nFileIndexLow == info.nFileIndexLow;
}

HANDLE handle_of(std::FILE* stream) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

// Whether writing the opened image might destroy a dump or write into the run's own messages,
// or whether it is a read-only, hidden or system file, which Windows keeps from being replaced.
// The tool checks those attributes itself: Windows refuses to open a read-only file for writing,
// but Wine, run as root, does not.
bool must_not_write(HANDLE image, std::FILE* even_dump, std::FILE* odd_dump) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(image, &info) == 0) {
        return GetFileType(image) == FILE_TYPE_DISK;
    }
    constexpr DWORD kept_attributes =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (info.dwFileAttributes & kept_attributes) != 0 ||
           may_be_same_file(info, handle_of(even_dump)) ||
           may_be_same_file(info, handle_of(odd_dump)) ||
           may_be_same_file(info, GetStdHandle(STD_OUTPUT_HANDLE)) ||
           may_be_same_file(info, GetStdHandle(STD_ERROR_HANDLE));
}

// Started from Explorer, the tool gets a console of its own, which closes the moment the tool
// ends; waiting for Enter lets its message be read. In a console that others share (a command
// prompt, a batch file), or with input or output redirected, nothing waits.
void wait_for_enter_in_own_console() {
    DWORD process_ids[2];
    DWORD mode = 0;
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (GetConsoleProcessList(process_ids, 2) != 1 ||
        GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) == 0 ||
        GetConsoleMode(output, &mode) == 0) {
        return;
    }
    // One blank line below the message, also below one that has no line end of its own.
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    const bool line_begun = GetConsoleScreenBufferInfo(output, &screen) != 0 &&
                            screen.dwCursorPosition.X != 0;
    (void)std::fputs(line_begun ? "\n\nPress Enter to close this window."
                                : "\nPress Enter to close this window.",
                     stdout);
    (void)std::fflush(stdout);
    for (int typed = std::getchar(); typed != '\n' && typed != EOF; typed = std::getchar()) {
    }
}

}  // namespace

void prepare_run() {
    (void)std::atexit(wait_for_enter_in_own_console);
    // Armed before the image is opened, so that no moment is left in which Ctrl-C could end the
    // run with an image it has emptied or made; until then the handler merely ends the run.
    (void)SetConsoleCtrlHandler(remove_image_and_end, TRUE);
}

// msvcrt's fopen opens no folder, so this never finds one here; it stays for the seam's sake.
bool is_folder(std::FILE* file) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle_of(file), &info) != 0 &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool file_size(std::FILE* file, std::uint64_t& size) {
    LARGE_INTEGER bytes{};
    if (GetFileSizeEx(handle_of(file), &bytes) == 0 || bytes.QuadPart < 0) {
        return false;
    }
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return true;
}

std::FILE* open_image(const char* name, std::FILE* even_dump, std::FILE* odd_dump) {
    const auto open_for_writing = [name](DWORD disposition) {
        return CreateFileA(name, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    // An existing file is opened without being emptied, so that it can be judged first. That
    // open may wait (a hung network share) and stays interruptible, changing nothing. A new file
    // is made under the lock, so that Ctrl-C cannot leave it behind empty.
    HANDLE opened = open_for_writing(OPEN_EXISTING);
    const DWORD open_error = GetLastError();
    AcquireSRWLockExclusive(&image_lock);
    bool created = false;
    if (opened == INVALID_HANDLE_VALUE && open_error == ERROR_FILE_NOT_FOUND) {
        opened = open_for_writing(CREATE_NEW);
        created = opened != INVALID_HANDLE_VALUE;
    }
    std::FILE* image = nullptr;
    if (opened != INVALID_HANDLE_VALUE) {
        // A device is written but never emptied or removed.
        const bool is_file = GetFileType(opened) == FILE_TYPE_DISK;
        int descriptor = -1;
        if (!must_not_write(opened, even_dump, odd_dump) &&
            (!is_file || DuplicateHandle(GetCurrentProcess(), opened, GetCurrentProcess(),
                                         &image_handle, 0, FALSE, DUPLICATE_SAME_ACCESS) != 0)) {
            descriptor =
                _open_osfhandle(reinterpret_cast<std::intptr_t>(opened), _O_WRONLY | _O_BINARY);
        }
        image = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
        // Everything that can refuse the image has run before it is emptied, so that a refusal
        // leaves an old image as it was.
        if (image == nullptr || (is_file && SetEndOfFile(opened) == 0)) {
            // A file that the run made goes again; an old image that it did not empty stays.
            if (created) {
                delete_on_close(opened);
            }
            close_image_handle();
            if (image != nullptr) {
                (void)std::fclose(image);
                image = nullptr;
            } else if (descriptor >= 0) {
                (void)_close(descriptor);
            } else {
                (void)CloseHandle(opened);
            }
        }
    }
    ReleaseSRWLockExclusive(&image_lock);
    return image;
}

void remove_image() {
    AcquireSRWLockExclusive(&image_lock);
    delete_image_on_close();
    ReleaseSRWLockExclusive(&image_lock);
}

void keep_image() {
    AcquireSRWLockExclusive(&image_lock);
    close_image_handle();
    ReleaseSRWLockExclusive(&image_lock);
}

// What control-rom-split needs: its temporary files, which a console handler of their own
// deletes before remove_image_and_end ends the run; and judge_output, create_temporary,
// sync_file, replace_with_temporary and remove_temporaries of platform.h.

namespace {

// Keeps the console handler out of the making, renaming and deleting of a temporary file.
SRWLOCK temporaries_lock = SRWLOCK_INIT;
// Room for an output's name, the process id and the attempt.
constexpr std::size_t temporary_name_room = 96;
// How many names a run tries for each temporary file.
constexpr int temporary_name_attempts = 100;
struct Temporary {
    char name[temporary_name_room];
    bool present;
};
Temporary temporaries[most_temporaries];
bool handler_armed = false;

// Each temporary file is opened letting others delete it, so that this deletes one still open
// too: Windows deletes it once its last handle, the C library's, is closed, at the latest as the
// run ends.
void delete_temporaries() {
    for (std::size_t index = 0; index < most_temporaries; ++index) {
        if (temporaries[index].present) {
            (void)DeleteFileA(temporaries[index].name);
            temporaries[index].present = false;
        }
    }
}

// Called before remove_image_and_end, which was armed first and ends the run. The lock stays
// taken, so that no temporary file is made after these have gone.
BOOL WINAPI delete_temporaries_on_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        AcquireSRWLockExclusive(&temporaries_lock);
        delete_temporaries();
    }
    return FALSE;
}

}  // namespace

OutputName judge_output(const char* name) {
    // The name itself is opened, a link or junction included, for its attributes only.
    const HANDLE opened = CreateFileA(
        name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (opened == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND ? OutputName::absent : OutputName::unknown;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool is_disk = GetFileType(opened) == FILE_TYPE_DISK;
    const bool known = is_disk && GetFileInformationByHandle(opened, &info) != 0;
    (void)CloseHandle(opened);
    if (!is_disk) {
        return OutputName::special;
    }
    if (!known) {
        return OutputName::unknown;
    }
    constexpr DWORD kept_attributes =
        FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return OutputName::link;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OutputName::folder;
    }
    return (info.dwFileAttributes & kept_attributes) != 0 ? OutputName::kept : OutputName::file;
}

std::FILE* create_temporary(std::size_t index, const char* output_name) {
    AcquireSRWLockExclusive(&temporaries_lock);
    if (!handler_armed) {
        (void)SetConsoleCtrlHandler(delete_temporaries_on_event, TRUE);
        handler_armed = true;
    }
    HANDLE opened = INVALID_HANDLE_VALUE;
    Temporary* temporary = index < most_temporaries && !temporaries[index].present
                               ? &temporaries[index]
                               : nullptr;
    // A name that is taken (a file of a run that was killed, say) is skipped.
    for (int attempt = 0; temporary != nullptr && attempt < temporary_name_attempts; ++attempt) {
        (void)std::snprintf(temporary->name, sizeof temporary->name, "%s.%lu-%d.tmp", output_name,
                            static_cast<unsigned long>(GetCurrentProcessId()), attempt);
        opened = CreateFileA(temporary->name, GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (opened != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    std::FILE* file = nullptr;
    if (opened != INVALID_HANDLE_VALUE) {
        temporary->present = true;
        const int descriptor =
            _open_osfhandle(reinterpret_cast<std::intptr_t>(opened), _O_WRONLY | _O_BINARY);
        file = descriptor >= 0 ? _fdopen(descriptor, "wb") : nullptr;
        if (file == nullptr) {
            delete_temporaries();
            if (descriptor >= 0) {
                (void)_close(descriptor);
            } else {
                (void)CloseHandle(opened);
            }
        }
    }
    ReleaseSRWLockExclusive(&temporaries_lock);
    if (file != nullptr) {
        (void)std::setvbuf(file, nullptr, _IONBF, 0);
    }
    return file;
}

bool sync_file(std::FILE* file) { return FlushFileBuffers(handle_of(file)) != 0; }

bool replace_with_temporary(std::size_t index, const char* output_name) {
    AcquireSRWLockExclusive(&temporaries_lock);
    const bool replaced = index < most_temporaries && temporaries[index].present &&
                          MoveFileExA(temporaries[index].name, output_name,
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (replaced) {
        temporaries[index].present = false;
    }
    ReleaseSRWLockExclusive(&temporaries_lock);
    return replaced;
}

void remove_temporaries() {
    AcquireSRWLockExclusive(&temporaries_lock);
    delete_temporaries();
    ReleaseSRWLockExclusive(&temporaries_lock);
}

// The dump check's needs of the system.

std::vector<FolderEntry> current_folder_entries() {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA("*", &found);
    if (search == INVALID_HANDLE_VALUE) {
        return entries;
    }
    do {
        entries.push_back(
            {found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(search, &found) != 0);
    (void)FindClose(search);
    return entries;
}

// A file on a disk, as against a console, the NUL device or a pipe.
bool is_regular_file(std::FILE* file) { return GetFileType(handle_of(file)) == FILE_TYPE_DISK; }

// A console's screen buffer is as wide as its window's lines, which it breaks at that width.
int terminal_width(std::FILE* stream) {
    constexpr int unknown_width = 80;
    const HANDLE handle = handle_of(stream);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode) == 0) {
        return 0;
    }
    CONSOLE_SCREEN_BUFFER_INFO screen{};
    return GetConsoleScreenBufferInfo(handle, &screen) != 0 && screen.dwSize.X > 0
               ? screen.dwSize.X
               : unknown_width;
}

// What control-rom-check's further reads need.

namespace {

std::string utf8_of(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(bytes), '\0');
    (void)WideCharToMultiByte(CP_UTF8, 0, wide, -1, &text[0], bytes, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(bytes) - 1);
    return text;
}

std::wstring utf16_of(const std::string& text) {
    const int characters = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (characters <= 1) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(characters), L'\0');
    (void)MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], characters);
    wide.resize(static_cast<std::size_t>(characters) - 1);
    return wide;
}

}  // namespace

// The C library's argv holds the ANSI code page's bytes, in which a name outside it is lost.
std::vector<std::string> run_arguments(int /*argc*/, char** /*argv*/) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return arguments;
    }
    for (int index = 1; index < count; ++index) {
        arguments.push_back(utf8_of(wide[index]));
    }
    (void)LocalFree(wide);
    return arguments;
}

bool asks_for_use(const std::string& argument) { return argument == "/?"; }

std::FILE* open_to_read(const std::string& name) {
    const std::wstring wide = utf16_of(name);
    // An empty name, or one that is no UTF-8, names no file.
    if (wide.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    return _wfopen(wide.c_str(), L"rb");
}

// A file whose information cannot be read (a console, a pipe, the NUL device) is one with the
// other only where both are disk files, which cannot then be told apart.
SameFile same_open_file(std::FILE* one, std::FILE* other) {
    BY_HANDLE_FILE_INFORMATION one_info{};
    BY_HANDLE_FILE_INFORMATION other_info{};
    if (GetFileInformationByHandle(handle_of(one), &one_info) != 0 &&
        GetFileInformationByHandle(handle_of(other), &other_info) != 0) {
        return one_info.dwVolumeSerialNumber == other_info.dwVolumeSerialNumber &&
                       one_info.nFileIndexHigh == other_info.nFileIndexHigh &&
                       one_info.nFileIndexLow == other_info.nFileIndexLow
                   ? SameFile::same
                   : SameFile::different;
    }
    // Wine tells no pipe or console handle apart: only two files on a disk may be one.
    return GetFileType(handle_of(one)) == FILE_TYPE_DISK &&
                   GetFileType(handle_of(other)) == FILE_TYPE_DISK
               ? SameFile::unknown
               : SameFile::different;
}

bool names_folder(const std::string& name) {
    const DWORD attributes = GetFileAttributesW(utf16_of(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
