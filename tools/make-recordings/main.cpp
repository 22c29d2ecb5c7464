// qxtouch-make-recordings: writes the example recordings from the strokes
// described in examples.cpp, checks that the committed ones are still what
// those descriptions give, or writes a long synthetic recording for
// throughput tests, or a long random one.
#include "examples.h"
#include "scenario/random_recording.h"

#include <CLI/CLI.hpp>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Shared by writing and checking, so that both look at the same path for an example.
std::string fileOf(const std::string& dir, const examples::Example& example) {
    return dir + "/" + example.name + ".jsonl";
}

// Stops at the first file that fails; those written before it stay, and their paths have been
// printed.
int writeAll(const std::string& dir) {
    for (const examples::Example& example : examples::all()) {
        const std::string path = fileOf(dir, example);
        // Binary, as in checkAll: text mode on Windows would write each newline as two bytes, and
        // the comparison is byte for byte. A missing directory is not created.
        std::ofstream out(path, std::ios::binary);
        examples::write(example, out);
        // One test covers both a file that did not open and a failed write, because
        // examples::write flushes before it returns.
        if (!out) {
            std::cerr << "qxtouch-make-recordings: cannot write " << path << "\n";
            return 1;
        }
        std::cout << path << "\n";
    }
    return 0;
}

// Compares in memory and leaves the files alone. It goes on after a mismatch, so one run names
// every stale file.
int checkAll(const std::string& dir) {
    int stale = 0;
    for (const examples::Example& example : examples::all()) {
        const std::string path = fileOf(dir, example);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream committed;
        committed << in.rdbuf();
        std::ostringstream fresh;
        examples::write(example, fresh);
        // The state of `in` tells whether the file opened; copying its buffer out does not change
        // it. A missing file is thus reported as stale, just like one with other contents.
        if (!in || committed.str() != fresh.str()) {
            std::cerr << path << " is not what its description gives: run scripts/make-recordings.sh\n";
            ++stale;
        }
    }
    return stale == 0 ? 0 : 1;
}

// One recording written by `write` to `path`, - for standard output: 0, or
// 1 when it could not be written.
int writeTo(const std::string& path, const std::function<void(std::ostream&)>& write) {
    if (path == "-") {
        write(std::cout);
        // No message on this path: a failure of standard output shows in the exit status alone.
        return std::cout ? 0 : 1;
    }
    std::ofstream out(path, std::ios::binary);
    write(out);
    if (!out) {
        std::cerr << "qxtouch-make-recordings: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

// An option's N FILE: `write` with the count N to FILE.
int writeCounted(const std::vector<std::string>& given, const char* option, const char* counted,
                 void (*write)(std::uint64_t, std::ostream&)) {
    std::uint64_t count = 0;
    try {
        std::size_t used = 0;
        // `used` is how many characters the number took. For "10k" it is 2 of 3, so the text is
        // refused instead of read as 10; the throw joins the conversion's own errors in one
        // message.
        count = std::stoull(given.at(0), &used);
        if (used != given.at(0).size()) throw std::invalid_argument(given.at(0));
    } catch (const std::exception&) {
        std::cerr << "qxtouch-make-recordings: " << option << " takes a count of " << counted << ", not " << given.at(0)
                  << "\n";
        // Status 2 stands for a wrong command line, 1 for a recording that could not be written.
        // FILE has not been opened yet, so a bad count leaves an existing file as it was.
        return 2;
    }
    return writeTo(given.at(1), [count, write](std::ostream& out) { write(count, out); });
}

// A count or a seed as given on the command line: digits only, within `most`.
bool parseCount(const std::string& text, std::uint64_t most, std::uint64_t& value) {
    try {
        std::size_t used = 0;
        value = std::stoull(text, &used);
        // std::stoull accepts a leading sign and wraps a negative number: "-1" would come out as
        // 18446744073709551615, hence the test of the first character. `value` may already be set
        // when the answer is false, so use it only after true.
        return used == text.size() && !text.empty() && text[0] != '-' && text[0] != '+' && value <= most;
    } catch (const std::exception&) {
        // Text without a number and numbers beyond 64 bits end up here.
        return false;
    }
}

int writeRandom(const std::vector<std::string>& random) {
    std::uint64_t count = 0;
    std::uint64_t seed = 0;
    if (!parseCount(random.at(0), UINT64_MAX, count)) {
        std::cerr << "qxtouch-make-recordings: --random takes a count of reports, not " << random.at(0) << "\n";
        return 2;
    }
    // The seed is read as 64 bits and limited to 32, so 4294967296 is refused here and the cast
    // below loses nothing.
    if (!parseCount(random.at(1), UINT32_MAX, seed)) {
        std::cerr << "qxtouch-make-recordings: --random takes a seed of 0 to 4294967295, not " << random.at(1) << "\n";
        return 2;
    }
    return writeTo(random.at(2), [count, seed](std::ostream& out) {
        scenario::writeRandomRecording(count, static_cast<std::uint32_t>(seed), out);
    });
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes qxtouch recordings: the examples, described as strokes, or a long synthetic or random one."};
    // Each variable stays empty unless its option is given, which is how the mode is told apart
    // after parsing. The parser fills them through references, so they must live until it has run.
    std::string out;
    std::string check;
    std::vector<std::string> many;
    std::vector<std::string> leftOut;
    std::vector<std::string> replugs;
    std::vector<std::string> random;
    bool list = false;
    auto* outOption = app.add_option("--out", out, "write every example as DIR/<name>.jsonl")->type_name("DIR");
    auto* checkOption =
        app.add_option("--check", check, "exit 1 unless every DIR/<name>.jsonl is what its example gives")->type_name("DIR");
    // An option that takes a count and a file.
    const auto countAndFile = [&app](const char* name, std::vector<std::string>& given, const char* help) {
        // Exactly two values, or parsing fails; writeCounted relies on it when it takes the first
        // as the count and the second as the file.
        return app.add_option(name, given, help)->expected(2)->type_name("N FILE");
    };
    auto* manyOption =
        countAndFile("--many", many, "write N reports of synthetic strokes to FILE (- for standard output)");
    auto* leftOutOption =
        countAndFile("--left-out", leftOut,
                     "write N reports of a device the library lists and leaves out to FILE (- for standard output)");
    auto* replugsOption = countAndFile("--replugs", replugs,
                                       "write N times a finger down, the digitizer unplugged and plugged in again, to "
                                       "FILE (- for standard output)");
    auto* randomOption =
        app.add_option("--random", random,
                       "write N reports of random touches on several windows, the same for the same SEED, to FILE "
                       "(- for standard output)")
            ->expected(3)
            ->type_name("N SEED FILE");
    auto* listOption = app.add_flag("--list", list, "name and describe every example");
    // One of them at a time.
    const std::vector<CLI::Option*> modes{outOption,     checkOption,  manyOption, leftOutOption,
                                          replugsOption, randomOption, listOption};
    // Each pair is visited once, which is enough because CLI11 makes an exclusion hold both ways.
    // A new mode has to join the list above to be covered.
    for (std::size_t i = 0; i < modes.size(); ++i) {
        for (std::size_t j = i + 1; j < modes.size(); ++j) modes[i]->excludes(modes[j]);
    }
    // Returns from main by itself on a parse error or a request for help.
    CLI11_PARSE(app, argc, argv);

    try {
        // At most one mode is set by now, so the order of these tests does not matter.
        if (!out.empty()) return writeAll(out);
        if (!check.empty()) return checkAll(check);
        if (!many.empty()) return writeCounted(many, "--many", "reports", examples::writeMany);
        if (!leftOut.empty()) return writeCounted(leftOut, "--left-out", "reports", examples::writeLeftOut);
        if (!replugs.empty()) return writeCounted(replugs, "--replugs", "replugs", examples::writeReplugs);
        if (!random.empty()) return writeRandom(random);
        if (list) {
            for (const examples::Example& example : examples::all()) std::cout << example.name << ": " << example.what << "\n";
            return 0;
        }
    } catch (const std::exception& e) {
        // An example whose pixel no raw value reaches ends here, through the exception from
        // contactAt. When it is thrown while writing, that example's file has already been opened
        // and is left incomplete.
        std::cerr << "qxtouch-make-recordings: " << e.what() << "\n";
        return 1;
    }
    // Reached when no mode was chosen: the help goes to the error stream and the status is that of
    // a wrong command line.
    std::cerr << app.help();
    return 2;
}
