// The C++ application of the installed qxtouch package: the header from C++,
// the standard library (strings, a thread) linked into the program, so that it
// runs where only qxtouch.dll and the system's DLLs lie beside it.
#include <qxtouch.h>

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
    std::thread worker([&] {
        started = qxTouchInitialize();
        stopped = started && qxTouchDeinitialize();
    });
    worker.join();
    if (!started || !stopped) {
        std::fprintf(stderr, "consumer-cxx: initialize %d, deinitialize %d\n", started, stopped);
        return 1;
    }
    std::printf("consumer-cxx: qxtouch %s ok\n", version.c_str());
    return 0;
}
