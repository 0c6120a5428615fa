#include "command-line.h"

#include "net-platform.h"

#include <cstring>

int nextOption(OptionParser& parser, int argc, const char* const* argv, const char* optionString)
{
    for (;;) {
        if (parser.optind >= argc || argv[parser.optind][0] != '-')
            return -1;
        const char c = argv[parser.optind][1];
        // A lone "-" and "-:" are passed over.
        if (c == '\0' || c == ':') {
            ++parser.optind;
            continue;
        }
        const char* spec = std::strchr(optionString, c);
        if (!spec)
            return '?';
        if (spec[1] == ':') {
            ++parser.optind;
            if (parser.optind >= argc)
                return '?';
            parser.optarg = argv[parser.optind];
        }
        ++parser.optind;
        return c;
    }
}

ParseOutcome parseCommandLine(int argc, const char* const* argv, RunSettings& settings)
{
    OptionParser parser;
    for (;;) {
        const int c = nextOption(parser, argc, argv, kOptionString);
        switch (c) {
        case -1:
            // An explicit destination must be one host: 0 or all ones would
            // silently widen the poll, and an upload, to the whole network.
            if (settings.destinationGiven && (settings.destination == 0 || settings.destination == 0xFFFFFFFFu))
                return ParseOutcome::BadDestination;
            return ParseOutcome::Run;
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
            return ParseOutcome::Help;
        case '?':
            return ParseOutcome::BadOption;
        default:
            break;
        }
    }
}
