// Keeps the utility's library non-empty until its sources land.
namespace corvane_artnet_placeholder {
int unused() { return 0; }
}
