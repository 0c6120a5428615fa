#pragma once

#include <cstdint>
#include <string>

// Parser state: index of the next argument and the value of the last option
// that takes one.
struct OptionParser {
    int optind = 1;
    const char* optarg = nullptr;
};

// Our own option parser: an option is the second character of an argument
// alone, its value always the next argument; parsing stops at the first
// argument that does not begin with "-". Returns the option character, '?'
// for an unknown option or a missing value, -1 at the end.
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
    BadOption,         // unknown option or missing value: help, status 1
    BadDestination,    // "-d" that is no usable unicast address
};

constexpr const char* kOptionString = "f:d:s:mith";

ParseOutcome parseCommandLine(int argc, const char* const* argv, RunSettings& settings);
