/* An application of the installed qxtouch package: it sees only the installed
 * header and import library, and runs against the installed DLL. */
#include <qxtouch.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    const char* version = qxTouchGetVersion();
    if (strcmp(version, "0.14") != 0) {
        fprintf(stderr, "consumer: version \"%s\", not \"0.14\"\n", version);
        return 1;
    }
    if (!qxTouchInitialize()) {
        fprintf(stderr, "consumer: qxTouchInitialize failed\n");
        return 1;
    }
    /* No touch screen where the package's tests run. */
    if (qxTouchGetDigitizerCount() != 0 || qxTouchGetDigitizers(NULL, 0) != 0) {
        fprintf(stderr, "consumer: a touch screen listed where there is none\n");
        return 1;
    }
    if (!qxTouchDeinitialize()) {
        fprintf(stderr, "consumer: qxTouchDeinitialize found no thread\n");
        return 1;
    }
    printf("consumer: qxtouch %s ok\n", version);
    return 0;
}
