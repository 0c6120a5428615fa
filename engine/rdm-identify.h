#pragma once

#include <QList>
#include <QObject>
#include <QString>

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

    static constexpr int turnOffDelayMs = 4500;

private:
    // One pass with the normal indication over these rows.
    void sendNormalToAll(const QList<IdentifyRow>& rows);

    // Bumped by identifyFixtures and turnOffIdentifyNow; a pending turn-off
    // pass started under an older value does nothing when it fires.
    quint64 identifyGeneration = 0;
    // Turn-off passes of the current generation still to run.
    int pendingTurnOffs = 0;
};
