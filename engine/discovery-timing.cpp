#include "discovery-timing.h"

namespace discovery {

namespace {
constexpr qint64 RepeatMs = 50;
constexpr qint64 IpProgGiveUpMs = 3000;
// A node asked for its table of RDM devices gets longer: it may first run its
// own RDM discovery on the line.
constexpr qint64 TodControlGiveUpMs = 10000;
constexpr qint64 RdmGiveUpMs = 3000;
constexpr qint64 TodRequestMs = 1000;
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

qint64 repeatDueMs(Step step, qint64 previousSendMs)
{
    return previousSendMs + (step == Step::TodControl ? TodRequestMs : RepeatMs);
}

bool isTodRequest(int send) { return send > 0; }

qint64 nextWakeMs(Step step, qint64 previousSendMs)
{
    return qMin(repeatDueMs(step, previousSendMs), giveUpMs(step));
}

} // namespace discovery
