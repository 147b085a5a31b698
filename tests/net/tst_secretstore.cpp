#include "secretstore.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {
// Takes every call and never answers: a Secret Service that hangs, as one started on
// demand does while it waits for an unlock that nobody can give.
class SilentService final : public QDBusVirtualObject {
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};
} // namespace

// Runs three times from CTest: with the session's Secret Service (gnome-keyring, unlocked
// by the test rig), with a D-Bus address that leads nowhere, and on a bus of its own
// where a service that never answers holds the Secret Service's name. The environment
// says which.
class TestSecretStore : public QObject {
    Q_OBJECT
    SilentService m_silent;

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("KELVO_TEST_SILENT_SERVICE"))
            return;
        auto bus = QDBusConnection::sessionBus();
        QVERIFY(bus.registerVirtualObject(QStringLiteral("/"), &m_silent, QDBusConnection::SubPath));
        QVERIFY(bus.registerService(QStringLiteral("org.freedesktop.secrets")));
    }

    void roundTrip()
    {
        const bool expectFallback = qEnvironmentVariableIsSet("KELVO_TEST_EXPECT_FALLBACK");
        QTemporaryDir dir;
        const QString fallback = dir.filePath(QStringLiteral("data/api-key"));
        // A service name of its own so that runs never see each other's keys.
        const QString service = QStringLiteral("kelvo-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);

        KeychainSecretStore store(service, fallback);
        QCOMPARE(QCoro::waitFor(store.readKey()), std::optional<QString>());

        QCoro::waitFor(store.writeKey(QStringLiteral("s3cret-key")));
        QCOMPARE(QFile::exists(fallback), expectFallback);
        QCOMPARE(store.notice().isEmpty(), !expectFallback);
        if (expectFallback) {
            QCOMPARE(QFile::permissions(fallback),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
            QVERIFY(store.notice().contains(fallback));
        }

        // A fresh store (a new start of the program) finds the key again.
        KeychainSecretStore again(service, fallback);
        QCOMPARE(QCoro::waitFor(again.readKey()), std::optional<QString>(QStringLiteral("s3cret-key")));

        // An empty key removes it everywhere.
        QCoro::waitFor(again.writeKey(QString()));
        QVERIFY(!QFile::exists(fallback));
        QCOMPARE(QCoro::waitFor(KeychainSecretStore(service, fallback).readKey()), std::optional<QString>());
    }
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_secretstore.moc"
