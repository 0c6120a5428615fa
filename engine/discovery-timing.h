#pragma once

#include <QtGlobal>

// How long discovery waits: the poll window, when each request is repeated
// and when it is given up. Times count from the request's first send.
namespace discovery {

constexpr int PollWindowMs = 100;

// The three kinds of request a fixture is asked in turn.
enum class Step { IpProg, TodControl, Rdm };

// Until then a request is repeated; at that time it is given up.
qint64 giveUpMs(Step step);

// When repeat number `repeat` (1 for the first) is due, given when the
// previous send went out. ArtIpProg and RDM requests go again 50 ms after the
// last one. An ArtTodControl (AtcFlush) makes a node start a discovery of its
// DMX line, which may take seconds, and a repeat would start it again: its
// repeats come 1 s, then 2 s, then 4 s after the send before them.
qint64 repeatDueMs(Step step, int repeat, qint64 previousSendMs);

// When the repeat timer has to fire next: the repeat, or the give-up if that comes first.
qint64 nextWakeMs(Step step, int repeat, qint64 previousSendMs);

} // namespace discovery
