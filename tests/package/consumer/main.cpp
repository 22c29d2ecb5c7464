// The C++ application of the installed qxtouch package: the header from C++,
// the standard library (strings, a thread) linked into the program, so that it
// runs where only qxtouch.dll and the system's DLLs lie beside it.
#include <qxtouch.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>

int main() {
    const std::string version = qxTouchGetVersion();
    if (version != "0.14") {
        std::fprintf(stderr, "consumer-cxx: version \"%s\", not \"0.14\"\n", version.c_str());
        return 1;
    }
    // Started and stopped from a thread of the program's own: a C++ client's
    // usual shape, and what pulls in the thread runtime.
    bool started = false;
    bool stopped = false;
    std::uint32_t listed = QXTOUCH_REFUSED;
    std::thread worker([&] {
        started = qxTouchInitialize();
        // Asked while the input thread runs; no touch screen where the
        // package's tests run.
        QXDigitizerInfo digitizers[4] = {};
        digitizers[0].size = sizeof(QXDigitizerInfo);
        listed = qxTouchGetDigitizers(digitizers, 4);
        stopped = started && qxTouchDeinitialize();
    });
    worker.join();
    if (!started || !stopped) {
        std::fprintf(stderr, "consumer-cxx: initialize %d, deinitialize %d\n", started, stopped);
        return 1;
    }
    if (listed != 0 || qxTouchGetDigitizerCount() != 0) {
        std::fprintf(stderr, "consumer-cxx: %u touch screens listed where there is none\n", listed);
        return 1;
    }
    std::printf("consumer-cxx: qxtouch %s ok\n", version.c_str());
    return 0;
}
