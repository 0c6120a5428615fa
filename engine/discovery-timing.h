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

// When the next repeat is due, given when the previous send went out.
// ArtIpProg and RDM requests go again 50 ms after the last one. An
// ArtTodControl (AtcFlush) makes a node start a discovery of its DMX line,
// which may take seconds, and a second flush would start it again: it goes
// once, and its repeats are ArtTodRequests, which ask for the table without
// restarting anything, each 1 s after the send before it.
qint64 repeatDueMs(Step step, qint64 previousSendMs);

// Whether send number `send` (0 for the first) of the table step is an
// ArtTodRequest rather than the flush.
bool isTodRequest(int send);

// When the repeat timer has to fire next: the repeat, or the give-up if that comes first.
qint64 nextWakeMs(Step step, qint64 previousSendMs);

} // namespace discovery
