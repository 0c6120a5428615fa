/*
 * Simulates Art-Net nodes and their RDM fixtures for the discovery engine. writeDatagram reads the
 * OpCode and addressing of each datagram the engine sends, and sendArtIpProgQuery takes the record
 * directly. Both log the request in sent, call onSend and look up the entry in fixtures that
 * should answer. An answer is built with the replies helpers and handed to the engine's
 * receiveDatagram from a single-shot timer, so it arrives only when the event loop runs, after the
 * send call has returned. The private lines table holds, per node port, the state that flushes and
 * timed line discoveries need.
 */
#pragma once

// Simulated fixtures behind the engine's transport seam: every request the
// engine sends is answered (or not) from a table, through the engine's reader,
// without any socket.

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "discovery-replies.h"
#include "rdm-discovery.h"

// One node port each: a node with several ports is several entries with the
// same address and their own universes.
struct FakeFixture {
    // Used to find the entry for a request's destination, and as the sender address of every reply
    // the entry gives.
    QString ip;
    QString uid;
    // The number of names becomes the personality count in DEVICE_INFO. footprints is indexed by
    // personality number minus one, and a missing entry answers with footprint 0.
    QStringList personalityNames;
    QList<int> footprints;
    QByteArray model = "Spot";
    // This port's Port-Address. findPort matches requests against it, and the poll reply splits it
    // into Net, Sub-Net and port bytes.
    quint16 universe = 1;
    quint8 currentPersonality = 1;
    quint16 startAddress = 1;
    bool answersIpProg = true;
    bool hasRdm = true;
    bool answersTodControl = true;   // false: neither ArtTodControl nor ArtTodRequest
    // An AtcFlush starts a discovery of the line that takes this long (a new
    // flush starts it again); the table follows at its end, and an
    // ArtTodRequest meanwhile gets TodNak.
    int lineDiscoveryMs = 0;
    // Counted per node port. With 2, the first two ArtTodControls are ignored and the third is
    // answered.
    int lostFlushes = 0;             // the first ArtTodControls never arrive
    QList<quint16> silentPids;   // RDM queries left unanswered
    // Milliseconds before each reply reaches the engine. A table sent at the end of a line
    // discovery does not wait for it again.
    int delayMs = 0;
};

struct SentRequest {
    QString kind;      // "poll", "ipprog", "todcontrol", "todrequest", "rdm"
    QString to;
    int universe = -1; // the Port-Address an ArtTodControl, ArtTodRequest or ArtRdm names
    quint16 pid = 0;
    // Stays -1 when the request's PDL is zero.
    int data = -1;     // parameter byte of a personality description
    QByteArray datagram;
};

class FakeFixtures : public DiscoveryTransport {
public:
    explicit FakeFixtures(RdmDiscovery* engine) : engine(engine) {}

    QList<FakeFixture> fixtures;
    QList<SentRequest> sent;
    // Called with each request as it is recorded, before any answer is scheduled, so a test can
    // change fixtures or react mid-run.
    std::function<void(const SentRequest&)> onSend;

    bool writeDatagram(const QByteArray& d, const QHostAddress& to, QString*) override
    {
        SentRequest r;
        r.to = to.toString();
        r.datagram = d;
        // OpCodes are little-endian. Bytes 00 20 at offsets 8 and 9 give 0x2000, an ArtPoll.
        const quint16 op = quint16(quint8(d.at(8)) | (quint8(d.at(9)) << 8));
        if (op == 0x2000) {
            r.kind = "poll";
            record(r);
            // Every entry answers, so a node listed with two ports sends two replies from one
            // address.
            for (const FakeFixture& f : fixtures) {
                replies::PollReply p;
                p.ip = f.ip;
                // For example, universe 0x0123 gives Net 0x01, Sub-Net 0x12 and port byte 0x23.
                p.netSwitch = quint8(f.universe >> 8);
                p.subSwitch = quint8(f.universe >> 4);
                p.swOut = quint8(f.universe);
                p.longName = "Long " + f.ip.toLatin1();
                deliver(replies::pollReply(p), f, f.delayMs);
            }
            return true;
        }
        // This is the first entry with that address, whatever its universe. Requests that name a
        // Port-Address replace it just below.
        const FakeFixture* f = find(r.to);
        // Net is read at offset 21. Address is read at offset 23 for ArtTodControl and ArtRdm, and
        // at offset 24 for ArtTodRequest. For example, an ArtTodControl for 0x0123 carries 0x01
        // and 0x23 there.
        if (op == 0x8200 || op == 0x8300 || op == 0x8000) {
            // Only the port with that Port-Address answers (an ArtTodRequest names it in Address[0]).
            r.universe = (quint8(d.at(21)) << 8) | quint8(d.at(op == 0x8000 ? 24 : 23));
            // When no entry has that Port-Address, f becomes null and the request goes unanswered.
            f = findPort(r.to, r.universe);
        }
        if (op == 0x8200) {
            r.kind = "todcontrol";
            record(r);
            if (f && f->answersTodControl)
                flush(*f);
            return true;
        }
        if (op == 0x8000) {
            r.kind = "todrequest";
            record(r);
            // While that port's line discovery runs, the answer is TodNak without UIDs; otherwise
            // it is the current table.
            if (f && f->answersTodControl)
                deliver(lines.value(lineKey(*f)).discovering ? replies::todNak(f->universe) : table(*f), *f,
                        f->delayMs);
            return true;
        }
        if (op == 0x8300) {
            r.kind = "rdm";
            // The PID sits at offsets 44 and 45 in network byte order. The PDL is at 46 and the
            // first parameter byte at 47.
            r.pid = quint16((quint8(d.at(44)) << 8) | quint8(d.at(45)));
            if (quint8(d.at(46)) > 0)
                r.data = quint8(d.at(47));
            record(r);
            // The destination UID at offsets 26 to 31 is turned into lowercase hex, so it matches
            // only a uid written in lowercase.
            const QString uid = QString::fromLatin1(d.mid(26, 6).toHex());
            if (f && f->hasRdm && uid == f->uid && !f->silentPids.contains(r.pid))
                deliver(rdmAnswer(*f, r.pid, r.data), *f, f->delayMs);
            return true;
        }
        r.kind = "other";
        record(r);
        return true;
    }

    // No datagram is read here. The request is recorded from the record's address alone, and the
    // reply always reports mask 255.255.0.0.
    bool sendArtIpProgQuery(const DeviceInfo& device) override
    {
        SentRequest r;
        r.kind = "ipprog";
        r.to = device.ipAddress;
        record(r);
        const FakeFixture* f = find(device.ipAddress);
        if (f && f->answersIpProg)
            deliver(replies::ipProgReply(f->ip, QStringLiteral("255.255.0.0")), *f, f->delayMs);
        return true;
    }

    // An empty or negative filter matches anything. For example, count("rdm", ip, 0x00E1, 2)
    // counts requests to ip for the description of personality 2.
    int count(const QString& kind, const QString& to = QString(), int pid = -1, int data = -1,
              int universe = -1) const
    {
        int n = 0;
        for (const SentRequest& r : sent)
            n += (r.kind == kind && (to.isEmpty() || r.to == to) && (pid < 0 || r.pid == pid)
                  && (data < 0 || r.data == data) && (universe < 0 || r.universe == universe))
                     ? 1
                     : 0;
        return n;
    }

    // Delivers a datagram to the engine's reader later, as the socket would.
    void deliver(const QByteArray& datagram, const FakeFixture& from, int delayMs)
    {
        // The timer's context is the engine, so Qt drops the call if the engine is deleted first.
        // The QPointer check guards the call as well.
        QPointer<RdmDiscovery> target = engine;
        const QHostAddress sender(from.ip);
        QTimer::singleShot(delayMs, engine, [target, datagram, sender] {
            if (target)
                target->receiveDatagram(datagram, sender);
        });
    }

    // Builds the ACK or NACK a fixture gives for one PID. data is the requested personality number
    // for DMX_PERSONALITY_DESCRIPTION.
    static QByteArray rdmAnswer(const FakeFixture& f, quint16 pid, int data)
    {
        replies::RdmReply r;
        r.pid = pid;
        r.uid = f.uid;
        r.universe = f.universe;
        switch (pid) {
        case 0x0060:
            r.pd = replies::deviceInfoData(quint8(f.personalityNames.size()), f.currentPersonality, f.startAddress);
            break;
        case 0x0080:
            r.pd = f.model;
            break;
        case 0xFFE2:
            r.pd = QByteArray::fromHex("02");
            break;
        case 0xFFD5:
            r.pd = QByteArray::fromHex("01");
            break;
        case 0x00E1:
            // Personality numbers run from 1 to the number of names. Any other number gets a NACK
            // with reason 0x0006.
            if (data >= 1 && data <= f.personalityNames.size())
                r.pd = replies::personalityData(quint8(data), quint16(f.footprints.value(data - 1)),
                                                f.personalityNames.at(data - 1).toLatin1());
            else {
                r.responseType = 0x02;
                r.pd = QByteArray::fromHex("0006");
            }
            break;
        default:
            // Unlisted PIDs get a NACK with reason 0x0000.
            r.responseType = 0x02;
            r.pd = QByteArray::fromHex("0000");
            break;
        }
        return replies::rdmReply(r);
    }

private:
    // Kept per node port and keyed by lineKey ("ip/universe"). flushes counts every ArtTodControl
    // received, run numbers the timed discoveries started, and discovering is true while one runs.
    struct Line {
        int flushes = 0;
        quint64 run = 0;
        bool discovering = false;
    };
    static QString lineKey(const FakeFixture& f) { return f.ip + '/' + QString::number(f.universe); }
    static QByteArray table(const FakeFixture& f)
    {
        return replies::todData(f.hasRdm ? QStringList{f.uid} : QStringList{}, f.universe);
    }
    void flush(const FakeFixture& f)
    {
        Line& line = lines[lineKey(f)];
        if (++line.flushes <= f.lostFlushes)
            return;
        if (f.lineDiscoveryMs <= 0) {
            deliver(table(f), f, f.delayMs);
            return;
        }
        line.discovering = true;
        // Example with lineDiscoveryMs 100: flushes at 0 ms and 50 ms set run to 1, then 2. The
        // first timer fires at 100 ms, finds run 2 and does nothing, and the table arrives at 150
        // ms.
        const quint64 run = ++line.run;
        const QString key = lineKey(f);
        // f is captured by value, so changes to fixtures after the flush do not alter the table
        // sent at the end.
        QTimer::singleShot(f.lineDiscoveryMs, engine, [this, key, run, f] {
            Line& l = lines[key];
            if (l.run != run)
                return;   // a later flush started it again
            l.discovering = false;
            // The wait has already elapsed, so the table goes out without the entry's delayMs.
            deliver(table(f), f, 0);
        });
    }
    void record(const SentRequest& r)
    {
        sent << r;
        if (onSend)
            onSend(r);
    }
    const FakeFixture* findPort(const QString& ip, int universe) const
    {
        for (const FakeFixture& f : fixtures)
            if (f.ip == ip && f.universe == universe)
                return &f;
        return nullptr;
    }
    const FakeFixture* find(const QString& ip) const
    {
        for (const FakeFixture& f : fixtures)
            if (f.ip == ip)
                return &f;
        return nullptr;
    }
    RdmDiscovery* engine;
    QHash<QString, Line> lines;
};
