// control-rom-split for the web page, which calls it in a fresh instance of the tool's module:
// the image's bytes as the page read them, up to split_image_read_limit, in; the console's lines
// or its message about the image's size, and the four chip files' bytes, out. The page saves the
// files itself, so that no folder is written. Compiled into the web build only.

#include <cstddef>
#include <string>

#include "chip_files.h"

// Makes the chip files of the image into `files`, each at chip_file_index * largest_chip_file,
// and returns what the console prints: the four lines and "Done.", or the message that the image
// has the wrong size, in which case no file is made. The text stays valid until the next call.
extern "C" const char* split_image_for_page(const unsigned char* image, unsigned bytes_read,
                                            unsigned char* files) {
    static std::string text;
    text = image_size_message(bytes_read);
    if (!text.empty()) {
        return text.c_str();
    }
    for (std::size_t index = 0; index < chip_file_count; ++index) {
        unsigned char* bytes = files + index * largest_chip_file;
        make_chip_file(image, chip_files[index], bytes);
        text += chip_file_line(chip_files[index].name, bytes, chip_file_size(chip_files[index]));
    }
    return (text += chip_files_done).c_str();
}
