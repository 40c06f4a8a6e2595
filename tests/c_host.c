/* A host written in C: it includes the three public headers, links the three
 * shared libraries and calls one export of each, so the headers stay C and the
 * libraries load and run side by side in one process. */
#include <stdio.h>
#include <string.h>

#include "sennac.h"
#include "tarvik.h"
#include "wenlo.h"

static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    uint8_t src[16 * 16], dst[8 * 8];
    for (int i = 0; i < 16 * 16; ++i) src[i] = (uint8_t)i;
    memset(dst, 0, sizeof dst);

    copyGray(dst, 8, 8, 8, src, 16, 16, 16);
    expect(dst[8 * 7 + 7] == src[16 * 7 + 7], "copyGray copies the top-left block");
    expect(strlen(getBuildTime()) == 20, "getBuildTime is 20 characters");
    expect(getLastError()[0] == '\0', "getLastError is empty");

    uint8_t flat[4 * 4];
    memset(flat, 77, sizeof flat);
    FastBlurGray8(flat, 4, 4, 4, 1);
    expect(flat[5] == 77, "FastBlurGray8 keeps a uniform image");
    expect(scanPreciseWithROIs(NULL, 0, 0, 0, NULL, NULL, 0) == 0, "no regions give no hits");

    uint8_t copy[256];
    expect(Sennaccpy(copy, src, sizeof copy, 2, 1000), "Sennaccpy copies within the limit");
    expect(memcmp(copy, src, sizeof copy) == 0, "Sennaccpy copies every byte");

    if (failures == 0) printf("C host: all exports answered\n");
    return failures == 0 ? 0 : 1;
}
