#pragma once

class Console;

// The whole run of corvane-artnet; returns the exit status.
int runUtility(int argc, const char* const* argv, Console& console);
