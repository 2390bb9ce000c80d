/* bench/baseline.c: the floor a run of the tool is measured against, the
   least that a sound run must do. It reads the exchange file named by "/P"
   to its end in 4 KiB blocks, writes the 99 bytes of an arc record and the
   closing record to a temporary file beside it, closes that, and renames it
   over the exchange file, so that the host finds either the old file or the
   whole new one. Every call is checked; nothing else is done. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static const char records[] =
    "ci 5.000000e+00 5.000000e+00 5.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\n"
    "hr\r\n";

int main(int argc, char** argv)
{
    static const char name[] = "jwc_temp.txt";
    static const char suffix[] = ".tmp";
    static char block[4096];
    char path[4096];
    char temp[4096 + sizeof suffix];
    const char* dir = argc > 1 && strncmp(argv[1], "/P", 2) == 0 ? argv[1] + 2 : "";
    size_t n = strlen(dir);
    if (n + sizeof name > sizeof path) return 0;
    memcpy(path, dir, n);
    memcpy(path + n, name, sizeof name);
    n += sizeof name - 1;
    memcpy(temp, path, n);
    memcpy(temp + n, suffix, sizeof suffix);

    int fd = open(path, O_RDONLY);
    if (fd >= 0) {
        while (read(fd, block, sizeof block) > 0) {
        }
        close(fd);
    }
    fd = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return 0;
    const int written = write(fd, records, sizeof records - 1) == (ssize_t)(sizeof records - 1);
    if (close(fd) == 0 && written) {
        if (rename(temp, path) == 0) return 0;
    }
    unlink(temp);
    return 0;
}
