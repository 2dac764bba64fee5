/* The floor of reading a logged table: a plain C loop that reads the file a
 * line at a time and converts its two numbers with strtod, as any program that
 * reads the table at all must. Prints the number of rows and their sums, so
 * that nothing is optimised away.
 *   points_floor FILE */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: points_floor FILE\n", stderr);
        return 2;
    }
    FILE* in = fopen(argv[1], "r");
    if (!in) return 1;
    char line[4096];
    long rows = 0;
    double sum_t = 0.0, sum_r = 0.0;
    while (fgets(line, sizeof line, in)) {
        char* end;
        double t = strtod(line, &end);
        if (end == line) continue; /* the header */
        if (*end == ',') ++end;
        sum_t += t;
        sum_r += strtod(end, NULL);
        ++rows;
    }
    fclose(in);
    printf("%ld rows, %g, %g\n", rows, sum_t, sum_r);
    return 0;
}
