/* bench/baseline.c: the floor a run of the tool is measured against. It does
   the least a run must: opens the exchange file named by "/P", reads it to
   its end, and rewrites it with an arc record and the closing record. */
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv)
{
    static char path[4096] = "jwc_temp.txt";
    static char buffer[65536];
    if (argc > 1 && strncmp(argv[1], "/P", 2) == 0) snprintf(path, sizeof path, "%sjwc_temp.txt", argv[1] + 2);

    FILE* f = fopen(path, "rb");
    if (f) {
        while (fread(buffer, 1, sizeof buffer, f) == sizeof buffer) {
        }
        fclose(f);
    }
    f = fopen(path, "wb");
    if (f) {
        fputs("ci 5.000000e+00 5.000000e+00 5.000000e+00 1.800000e+02 2.700000e+02 1.000000e+00 0.000000e+00\r\n"
              "hr\r\n",
              f);
        fclose(f);
    }
    return 0;
}
