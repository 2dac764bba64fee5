/* The physical floor of a thermtab run: the very same bytes (the golden
 * files, compiled in) written with the system calls thermtab cannot avoid.
 *   floor console   one write of the console table to standard output
 *   floor files     per table: existence check, exclusive create, one write,
 *                   fsync, close, rename over the table; then one fsync of
 *                   the directory for both renames
 * Built static, like thermtab, so that both start alike. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "floor_data.h" /* console_text, coolant_text, air_text and their sizes */

static int write_table(const char* name, const char* temp, const unsigned char* text, size_t size) {
    struct stat st;
    stat(name, &st);
    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 || write(fd, text, size) != (ssize_t)size || fsync(fd) != 0 || close(fd) != 0) return 1;
    return rename(temp, name) != 0;
}

static int sync_directory(void) {
    int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dir < 0 || fsync(dir) != 0 || close(dir) != 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "console") == 0)
        return write(1, console_text, sizeof console_text) != (ssize_t)sizeof console_text;
    if (argc == 2 && strcmp(argv[1], "files") == 0)
        return write_table("thermfactor.inc", ".thermfactor.inc.floor", coolant_text, sizeof coolant_text) |
               write_table("airdenfactor.inc", ".airdenfactor.inc.floor", air_text, sizeof air_text) |
               sync_directory();
    fputs("usage: floor console|files\n", stderr);
    return 2;
}
