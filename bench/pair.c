/* Times two commands against each other in alternating rounds and prints the
 * median of the per-round ratios, which a busy machine moves far less than
 * either time alone.
 *   pair ROUNDS MODE A-COMMAND... -- B-COMMAND...
 * MODE: console (standard output to /dev/null), empty (the two tables removed
 * before every run) or replace (the tables left in place). Prints
 * "ratio MEDIAN a_us MEDIAN b_us MEDIAN". */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double run(char** argv, int quiet) {
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = fork();
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (quiet) dup2(null, 1);
        execvp(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    clock_gettime(CLOCK_MONOTONIC, &end);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "pair: %s failed\n", argv[0]);
        exit(1);
    }
    return (double)(end.tv_sec - start.tv_sec) * 1e6 + (double)(end.tv_nsec - start.tv_nsec) / 1e3;
}

static int by_value(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

static double median(double* v, int n) {
    qsort(v, (size_t)n, sizeof *v, by_value);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static double timed(char** argv, const char* mode) {
    if (strcmp(mode, "empty") == 0) {
        unlink("thermfactor.inc");
        unlink("airdenfactor.inc");
    }
    return run(argv, strcmp(mode, "console") == 0);
}

int main(int argc, char** argv) {
    if (argc < 6) {
        fputs("usage: pair ROUNDS console|empty|replace A... -- B...\n", stderr);
        return 2;
    }
    int rounds = atoi(argv[1]);
    const char* mode = argv[2];
    char** a = argv + 3;
    char** b = a;
    while (*b && strcmp(*b, "--") != 0) ++b;
    if (!*b) return 2;
    *b++ = NULL;
    double* ratio = malloc(sizeof(double) * (size_t)rounds);
    double* ta = malloc(sizeof(double) * (size_t)rounds);
    double* tb = malloc(sizeof(double) * (size_t)rounds);
    for (int i = 0; i < 3; ++i) timed(a, mode), timed(b, mode); /* warm up */
    for (int i = 0; i < rounds; ++i) {
        /* Alternate which goes first, so that neither always follows the other. */
        if (i % 2) {
            tb[i] = timed(b, mode);
            ta[i] = timed(a, mode);
        } else {
            ta[i] = timed(a, mode);
            tb[i] = timed(b, mode);
        }
        ratio[i] = ta[i] / tb[i];
    }
    printf("ratio %.3f a_us %.0f b_us %.0f\n", median(ratio, rounds), median(ta, rounds), median(tb, rounds));
    return 0;
}
