// Prints the text on the console window of the running program whose .exe is the path given, one
// line per row up to its cursor, as a user would read it. Exits with 1 while there is no such
// program or its console cannot be read yet, and with 2 when it is used wrongly.
//
// Joining a console adds a process to it: the program must already be past the point where it
// counts them.

#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <string>

namespace {

// The id of a process started from the .exe at the path, or 0.
DWORD find_process(const char* exe_path) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    DWORD found = 0;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more != FALSE && found == 0;
         more = Process32Next(snapshot, &entry)) {
        const HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        char path[MAX_PATH];
        DWORD length = sizeof path;
        if (QueryFullProcessImageNameA(process, 0, path, &length) != FALSE &&
            lstrcmpiA(path, exe_path) == 0) {
            found = entry.th32ProcessID;
        }
        (void)CloseHandle(process);
    }
    (void)CloseHandle(snapshot);
    return found;
}

bool read_console(std::string& text) {
    const HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
    if (screen == INVALID_HANDLE_VALUE) {
        return false;
    }
    CONSOLE_SCREEN_BUFFER_INFO info{};
    bool read_all = GetConsoleScreenBufferInfo(screen, &info) != FALSE;
    for (SHORT row = 0; read_all && row <= info.dwCursorPosition.Y; ++row) {
        std::string line(static_cast<std::size_t>(info.dwSize.X), ' ');
        DWORD read = 0;
        read_all = ReadConsoleOutputCharacterA(screen, line.data(), static_cast<DWORD>(line.size()),
                                               COORD{0, row}, &read) != FALSE;
        line.resize(read);
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    (void)CloseHandle(screen);
    return read_all;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        (void)std::fputs("usage: windows-console-text PATH-OF-EXE\n", stderr);
        return 2;
    }
    const DWORD process = find_process(argv[1]);
    // This helper's own console, if it has one, is not the one to read.
    (void)FreeConsole();
    std::string text;
    if (process == 0 || AttachConsole(process) == FALSE || !read_console(text)) {
        return 1;
    }
    (void)FreeConsole();
    (void)std::fputs(text.c_str(), stdout);
    return 0;
}
