#include "command-line.h"

#include "console.h"
#include "net-platform.h"

#include <cstring>

namespace {
bool onlyBlanks(const char* text)
{
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}
} // namespace

int nextOption(OptionParser& parser, int argc, const char* const* argv, const char* optionString)
{
    if (parser.optind >= argc || argv[parser.optind][0] != '-')
        return -1;
    const char* argument = argv[parser.optind];
    const char c = argument[1];
    const char* spec = c != '\0' && c != ':' ? std::strchr(optionString, c) : nullptr;
    // "-mt" is not "-m": a test run must never be lost to a real upload.
    if (!spec || !onlyBlanks(argument + 2))
        return '?';
    if (spec[1] == ':') {
        // "-d -t" would otherwise take the test run's flag as an address.
        if (parser.optind + 1 >= argc || argv[parser.optind + 1][0] == '-')
            return ':';
        parser.optarg = argv[++parser.optind];
    }
    ++parser.optind;
    return c;
}

ParseResult parseCommandLine(int argc, const char* const* argv, RunSettings& settings)
{
    OptionParser parser;
    ParseResult result;
    auto refuse = [&](ParseOutcome outcome) {
        result.outcome = outcome;
        result.argument = argv[parser.optind];
        return result;
    };
    for (;;) {
        const int c = nextOption(parser, argc, argv, kOptionString);
        switch (c) {
        case -1:
            if (parser.optind < argc)
                return refuse(ParseOutcome::StrayArgument);
            // An explicit destination must be one host: 0 or all ones would
            // silently widen the poll, and an upload, to the whole network.
            if (settings.destinationGiven && (settings.destination == 0 || settings.destination == 0xFFFFFFFFu))
                result.outcome = ParseOutcome::BadDestination;
            // Text that is no address reads as all ones: a poll from there
            // reaches nobody and would end in "no fixture to update".
            else if (settings.sourceGiven && settings.source == 0xFFFFFFFFu)
                result.outcome = ParseOutcome::BadSource;
            return result;
        case 'f':
            settings.filePath = parser.optarg;
            settings.fileGiven = true;
            break;
        case 'd':
            settings.destination = netplat::addressFromText(parser.optarg);
            settings.destinationGiven = true;
            break;
        case 's':
            settings.source = netplat::addressFromText(parser.optarg);
            settings.sourceGiven = true;
            break;
        case 'm':
            settings.multi = true;
            break;
        case 'i':
            settings.ignoreVersion = true;
            break;
        case 't':
            settings.testRun = true;
            break;
        case 'h':
            result.outcome = ParseOutcome::Help;
            return result;
        case ':':
            return refuse(ParseOutcome::MissingValue);
        default:
            return refuse(ParseOutcome::UnknownOption);
        }
    }
}

std::string refusalLine(const ParseResult& result)
{
    const std::string quoted = "\"" + printableText(result.argument) + "\"";
    switch (result.outcome) {
    case ParseOutcome::UnknownOption:
        return "Error: unknown option " + quoted + "\n";
    case ParseOutcome::StrayArgument:
        return "Error: unexpected argument " + quoted + "\n";
    case ParseOutcome::MissingValue:
        return "Error: option " + quoted + " needs a value\n";
    case ParseOutcome::Run:
    case ParseOutcome::Help:
    case ParseOutcome::BadDestination:
    case ParseOutcome::BadSource:
        break;
    }
    return std::string();
}
