#include <cstdio>

// Placeholder until the utility's own flow lands: prints its help.
int main()
{
    std::printf("corvane-artnet: firmware update utility\n");
    return 0;
}
