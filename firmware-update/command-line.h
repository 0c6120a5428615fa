#pragma once

#include <cstdint>
#include <string>

// Parser state: index of the next argument and the value of the last option
// that takes one.
struct OptionParser {
    int optind = 1;
    const char* optarg = nullptr;
};

// Our own option parser. An option is "-" and one letter of optionString,
// blanks after it allowed (the window passes "-s "); its value, when it takes
// one, is the next argument, which must not begin with "-". Returns the
// option character; '?' for an argument that begins with "-" but is no option
// (an unknown letter, options written together, a lone "-"); ':' for an option
// whose value is missing; -1 at the first argument that does not begin with
// "-" or at the end. On '?' and ':' optind stays at the argument.
int nextOption(OptionParser& parser, int argc, const char* const* argv, const char* optionString);

struct RunSettings {
    std::string filePath;
    bool fileGiven = false;
    std::uint32_t destination = 0; // network byte order, as netplat::addressFromText reads it
    bool destinationGiven = false;
    std::uint32_t source = 0;      // network byte order
    bool sourceGiven = false;
    bool multi = false;
    bool ignoreVersion = false;
    bool testRun = false;
};

enum class ParseOutcome {
    Run,
    Help,              // "-h": help, status 0
    UnknownOption,     // "-q", "-mt", "-": refused
    StrayArgument,     // a word that is no option: refused
    MissingValue,      // "-f" last, or followed by an argument beginning with "-": refused
    BadDestination,    // "-d" that is no usable unicast address
    BadSource,         // "-s" that is no address (0 is any)
};

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::Run;
    std::string argument; // the argument refused, as given
};

constexpr const char* kOptionString = "f:d:s:mith";

// Reads the command line before anything is done: a run starts only when
// every argument was understood ("-h" ends the reading at once).
ParseResult parseCommandLine(int argc, const char* const* argv, RunSettings& settings);

// The error line of a refused command line (empty for the other outcomes).
std::string refusalLine(const ParseResult& result);
