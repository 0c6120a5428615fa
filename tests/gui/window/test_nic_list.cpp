/*
 * Checks chooseNicEntries against hand-built interface lists, with each data row giving the
 * interfaces, the expected entries as "address@interface" strings and the expected current index.
 * The rows fix these rules: loopback entries move to the end while the other interfaces keep their
 * order, and down interfaces and IPv6 addresses give no entry. The current entry is the first
 * entry of the last interface holding an address that starts with "2.". Without such an interface
 * it is 0, and it is -1 when there are no entries.
 */
#include <QtTest>

#include "nic-list.h"
#include "test-main.h"

// The interface list's entries, their order and the entry made current, from
// made-up interfaces: no window, no network.

namespace {
// Builds an interface that is up and not loopback unless told otherwise; each address string is
// parsed by QHostAddress, so IPv6 text gives an IPv6 address.
NicInterface nic(const QString& name, const QStringList& addresses, bool up = true, bool loopback = false)
{
    NicInterface n;
    n.name = name;
    n.up = up;
    n.loopback = loopback;
    for (const QString& a : addresses)
        n.addresses.append(QHostAddress(a));
    return n;
}

NicInterface lo() { return nic(QStringLiteral("lo"), {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}, true, true); }

// "address@interface" per entry.
QStringList shown(const NicChoice& choice)
{
    QStringList out;
    for (const NicEntry& e : choice.entries)
        out << e.text + QLatin1Char('@') + e.interfaceName;
    return out;
}
} // namespace

// Needed so addColumn and QFETCH can carry a QList<NicInterface> through the data table.
Q_DECLARE_METATYPE(QList<NicInterface>)

class TestNicList : public QObject {
    Q_OBJECT
private slots:
    void entriesAndCurrent_data();
    void entriesAndCurrent();
};

void TestNicList::entriesAndCurrent_data()
{
    QTest::addColumn<QList<NicInterface>>("interfaces");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("current");

    // No interfaces: no entries, and -1 rather than 0 for the current index.
    QTest::newRow("nothing") << QList<NicInterface>{} << QStringList{} << -1;
    QTest::newRow("loopback alone") << QList<NicInterface>{lo()} << QStringList{"127.0.0.1@lo"} << 0;
    QTest::newRow("loopback listed first goes last: 10.x current")
        << QList<NicInterface>{lo(), nic("eth0", {"10.0.0.1"})} << QStringList{"10.0.0.1@eth0", "127.0.0.1@lo"} << 0;
    QTest::newRow("loopback in the middle goes last, others keep their order")
        << QList<NicInterface>{nic("eth1", {"192.168.1.5"}), lo(), nic("eth0", {"10.0.0.1"})}
        << QStringList{"192.168.1.5@eth1", "10.0.0.1@eth0", "127.0.0.1@lo"} << 0;
    QTest::newRow("2.x address preselected")
        << QList<NicInterface>{lo(), nic("eth0", {"10.0.0.1"}), nic("eth1", {"2.0.0.1"})}
        << QStringList{"10.0.0.1@eth0", "2.0.0.1@eth1", "127.0.0.1@lo"} << 1;
    QTest::newRow("2.x after another address of its interface: the interface's first entry")
        << QList<NicInterface>{nic("eth0", {"10.0.0.1"}), nic("eth1", {"192.168.1.10", "2.0.0.5"})}
        << QStringList{"10.0.0.1@eth0", "192.168.1.10@eth1", "2.0.0.5@eth1"} << 1;
    QTest::newRow("2.x first of two addresses")
        << QList<NicInterface>{nic("eth0", {"2.0.0.5", "192.168.1.10"})}
        << QStringList{"2.0.0.5@eth0", "192.168.1.10@eth0"} << 0;
    // eth0 and eth2 both hold a 2.x address; current is 2, the index of eth2's entry, so the later
    // match replaces the earlier.
    QTest::newRow("two interfaces with 2.x: the later one wins")
        << QList<NicInterface>{nic("eth0", {"2.0.0.1"}), nic("eth1", {"10.0.0.1"}), nic("eth2", {"2.1.0.1"})}
        << QStringList{"2.0.0.1@eth0", "10.0.0.1@eth1", "2.1.0.1@eth2"} << 2;
    QTest::newRow("prefix is \"2.\", not \"2\"")
        << QList<NicInterface>{nic("eth0", {"10.0.0.1"}), nic("eth1", {"20.0.0.1"}), nic("eth2", {"192.2.0.1"})}
        << QStringList{"10.0.0.1@eth0", "20.0.0.1@eth1", "192.2.0.1@eth2"} << 0;
    QTest::newRow("interfaces that are down are left out")
        << QList<NicInterface>{nic("eth0", {"2.0.0.1"}, false), nic("eth1", {"10.0.0.1"})}
        << QStringList{"10.0.0.1@eth1"} << 0;
    QTest::newRow("IPv6 addresses are left out and do not count as first")
        << QList<NicInterface>{nic("eth0", {"10.0.0.1"}), nic("eth1", {"fe80::1", "2001:db8::1", "2.0.0.1"}),
                               nic("eth2", {"fe80::2"})}
        << QStringList{"10.0.0.1@eth0", "2.0.0.1@eth1"} << 1;
    QTest::newRow("only down and address-less interfaces")
        << QList<NicInterface>{nic("eth0", {}), nic("eth1", {"2.0.0.1"}, false)} << QStringList{} << -1;
}

void TestNicList::entriesAndCurrent()
{
    QFETCH(QList<NicInterface>, interfaces);
    QFETCH(QStringList, entries);
    QFETCH(int, current);

    const NicChoice choice = chooseNicEntries(interfaces);
    QCOMPARE(shown(choice), entries);
    QCOMPARE(choice.current, current);
}

CORVANE_TEST_MAIN_CORE(TestNicList)
#include "test_nic_list.moc"
