#include "discovery-timing.h"

namespace discovery {

namespace {
constexpr qint64 RepeatMs = 50;
constexpr qint64 IpProgGiveUpMs = 3000;
// A node asked for its table of RDM devices gets longer: it may first run its
// own RDM discovery on the line.
constexpr qint64 TodControlGiveUpMs = 10000;
constexpr qint64 RdmGiveUpMs = 3000;
constexpr qint64 TodControlFirstRepeatMs = 1000;
} // namespace

qint64 giveUpMs(Step step)
{
    switch (step) {
    case Step::IpProg:
        return IpProgGiveUpMs;
    case Step::TodControl:
        return TodControlGiveUpMs;
    case Step::Rdm:
        return RdmGiveUpMs;
    }
    return RdmGiveUpMs;
}

qint64 repeatDueMs(Step step, int repeat, qint64 previousSendMs)
{
    if (step != Step::TodControl)
        return previousSendMs + RepeatMs;
    // 1 s, then 2 s, then 4 s ... after the previous send: each interval twice the last.
    const int doublings = qBound(0, repeat - 1, 30);
    return previousSendMs + (TodControlFirstRepeatMs << doublings);
}

qint64 nextWakeMs(Step step, int repeat, qint64 previousSendMs)
{
    return qMin(repeatDueMs(step, repeat, previousSendMs), giveUpMs(step));
}

} // namespace discovery
