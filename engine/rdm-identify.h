#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// One row of the device table as identify sees it.
struct IdentifyRow {
    // Why a row gets nothing: a cell is missing, or its fixture was reset to
    // its default network settings and answers at an address not known yet.
    enum class Skip { No, MissingData, FixtureReset };

    int row = 0; // the table row, for the log lines
    QString uid;
    QString address; // where the fixture answers now, not an edit not yet applied
    quint16 universe = 0;
    bool selected = false;
    Skip skip = Skip::No;
};

// The rows of the table, in table order, as they are when called.
using IdentifyRowSource = std::function<QList<IdentifyRow>()>;

// Switches the fixtures' locate indication, row by row.
//
// It remembers, by UID, the fixtures it has put into locate and not yet
// returned to normal. The table may lose a fixture's row meanwhile (a new
// discovery, another interface entry's list): every pass that sends the
// normal indication also sends it to the remembered fixtures missing from
// the rows it was given, where it located them.
class RdmIdentify : public QObject {
    Q_OBJECT
public:
    explicit RdmIdentify(QObject* parent = nullptr);
    ~RdmIdentify() override;

    // Locate to the fixtures of the selected rows, normal indication to the
    // others, all within the call. Cancels any turn-off pass still pending.
    void identifyFixtures(const QList<IdentifyRow>& rows);
    // Normal indication to every row, 4500 ms later, to the rows that `rows`
    // gives then: the table may have changed meanwhile.
    void turnOffIdentify(IdentifyRowSource rows);
    // Normal indication to every row within the call; a turn-off pass still
    // pending is void. For a window that goes before that pass would come.
    void turnOffIdentifyNow(const QList<IdentifyRow>& rows);
    // A turn-off pass is scheduled and has neither run nor been made void.
    bool turnOffPending() const { return pendingTurnOffs > 0; }

    // The fixture `uid` is about to leave its address (reset to its default
    // network settings): when identify holds it in locate it gets the normal
    // indication now, and is forgotten, so nothing follows to that address.
    void returnToNormalNow(const QString& uid);
    // The fixture `uid` was given a new address: a normal indication still
    // owed to it goes there.
    void fixtureMoved(const QString& uid, const QString& address);
    // The UIDs of the fixtures put into locate and not returned to normal since.
    QStringList locatedFixtures() const { return located.keys(); }

    static constexpr int turnOffDelayMs = 4500;

private:
    // Where identify sent a fixture its locate indication.
    struct Located {
        QString address;
        quint16 universe = 0;
    };

    // One pass with the normal indication over these rows, and over the
    // remembered fixtures that none of them shows.
    void sendNormalToAll(const QList<IdentifyRow>& rows);
    // The normal indication to every remembered fixture not in `present`;
    // all of them are forgotten.
    void sendNormalToMissing(const QSet<QString>& present);
    void sendNormalTo(const QString& uid, const Located& fixture, const char* why);

    // Bumped by identifyFixtures and turnOffIdentifyNow; a pending turn-off
    // pass started under an older value does nothing when it fires.
    quint64 identifyGeneration = 0;
    // Turn-off passes of the current generation still to run.
    int pendingTurnOffs = 0;
    // By UID: the fixtures in locate, as far as identify knows.
    QMap<QString, Located> located;
};
