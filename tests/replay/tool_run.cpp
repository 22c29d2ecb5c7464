/*
 * Runs a program as a child process for the tests and hands back its exit status with either its
 * output or its memory peak. runTool sends the output to numbered files in the scratch directory
 * and reads them back once the child has ended; runToolQuietly sends it to /dev/null and takes the
 * child's resource usage. Both go through runWith, which blocks until the child is gone. The
 * scratch directory is one per test process and is made by the first call that needs it.
 */
#include "tool_run.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace qxtest {

namespace {

// Made on first use, removed with everything in it when the test program ends.
class CQXScratch {
public:
    CQXScratch() {
        const char* tmp = std::getenv("TMPDIR");
        // An unset or an empty TMPDIR falls back to /tmp. mkdtemp replaces the six X in place, so
        // path afterwards names the directory made.
        path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/qxtouch-replay-test.XXXXXX";
        if (::mkdtemp(path.data()) == nullptr) {
            throw std::runtime_error("cannot make a scratch directory");
        }
    }
    ~CQXScratch() {
        // The overload with an error code reports a failed removal there instead of throwing from
        // a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    CQXScratch(const CQXScratch&) = delete;
    CQXScratch& operator=(const CQXScratch&) = delete;
    std::string path;
};

}  // namespace

std::string scratchDirectory() {
    static const CQXScratch scratch;
    return scratch.path;
}

std::string writeScratchFile(const std::string& name, const std::string& text) {
    const std::string path = scratchDirectory() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// Spawns `program` with its standard streams on the paths given and waits for
// it; its exit status, -1 when it did not exit normally.
int runWith(const std::string& program, const std::vector<std::string>& arguments, const std::string& input,
            const std::string& outPath, const std::string& errPath, struct rusage* usage) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers go into the strings of words, so words must have its final size before this
    // loop.
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn takes the path as given, without a search of PATH, and returns the error number
    // instead of setting errno.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error("cannot run " + program);
    }
    int wait = 0;
    ::wait4(pid, &wait, 0, usage);
    return WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
}

}  // namespace

ToolRun runTool(const std::string& program, const std::vector<std::string>& arguments, const std::string& input) {
    static int runs = 0;
    // The number keeps the output files of one run from being overwritten by the next.
    const std::string base = scratchDirectory() + "/run" + std::to_string(++runs);
    const std::string outPath = base + ".out";
    const std::string errPath = base + ".err";
    ToolRun run;
    run.status = runWith(program, arguments, input, outPath, errPath, nullptr);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

QuietRun runToolQuietly(const std::string& program, const std::vector<std::string>& arguments) {
    struct rusage usage {};
    QuietRun run;
    run.status = runWith(program, arguments, "/dev/null", "/dev/null", "/dev/null", &usage);
    run.peakResidentKbytes = usage.ru_maxrss;
    return run;
}

}  // namespace qxtest
