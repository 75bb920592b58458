/* The least that making the image can cost, for bench/run to measure the tool against: one read
 * of each dump, the bytes interleaved in memory, one write of the image, and no C library stream
 * in between. It trusts its input, so any failure merely ends it with status 1. */

#include <fcntl.h>
#include <unistd.h>

enum { dump_size = 32768 };

static unsigned char even_dump[dump_size];
static unsigned char odd_dump[dump_size];
static unsigned char image[2 * dump_size];

int main(void) {
    const int even = open("MT32A.BIN", O_RDONLY);
    const int odd = open("MT32B.BIN", O_RDONLY);
    if (even < 0 || odd < 0 || read(even, even_dump, dump_size) != dump_size ||
        read(odd, odd_dump, dump_size) != dump_size) {
        return 1;
    }
    for (int offset = 0; offset < dump_size; ++offset) {
        image[2 * offset] = even_dump[offset];
        image[2 * offset + 1] = odd_dump[offset];
    }
    const int out = open("MT32_CONTROL.ROM", O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0 || write(out, image, sizeof image) != (ssize_t)sizeof image || close(out) != 0) {
        return 1;
    }
    (void)close(even);
    (void)close(odd);
    return 0;
}
