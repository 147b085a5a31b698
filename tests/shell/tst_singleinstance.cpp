// One running instance per user: two instances in this process, a run that crashed while
// holding the lock and the socket, and the built application started twice on the test
// display.
#include "singleinstance.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocalSocket>
#include <QProcess>
#include <QRasterWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>

using kelvo::SingleInstance;
using testsupport::waitUntil;

namespace {

const QString kName = QStringLiteral("org.example.instance-test");
constexpr const char *kCrashArgument = "--claim-and-crash";

// Run as a child of the test: claims the instance in `folder`, then dies the way a crash
// does, without closing anything.
int claimAndCrash(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]), kName);
    if (instance.claim() != SingleInstance::Role::Running)
        return 2;
    std::raise(SIGKILL);
    return 3;
}

QString tool(const QString &name, const QStringList &arguments)
{
    QProcess process;
    process.start(name, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void secondClaimAsksTheFirstToShowItself_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("received");
        QTest::newRow("no token") << QByteArray() << QString();
        QTest::newRow("token") << QByteArray("kwin-4711_TIME123") << QStringLiteral("kwin-4711_TIME123");
        // Only printable ASCII goes on: a token cannot smuggle a line or a space.
        QTest::newRow("unprintable dropped") << QByteArray("ab c\nd\x01\xc3\xa9") << QStringLiteral("abcd");
    }
    void secondClaimAsksTheFirstToShowItself()
    {
        QFETCH(QByteArray, token);
        QFETCH(QString, received);
        QTemporaryDir folder;
        SingleInstance first(folder.path(), kName);
        QCOMPARE(first.claim(), SingleInstance::Role::Running);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        SingleInstance second(folder.path(), kName);
        QCOMPARE(second.claim(token), SingleInstance::Role::Forwarded);
        QVERIFY(asked.wait(5000));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toString(), received);

        // Only the socket's owner may connect.
        QCOMPARE(QFile(first.socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup
                                                             | QFile::WriteGroup), QFile::Permissions());
    }

    // Garbage on the socket is not a request to show the window, and the instance still
    // answers the next real one.
    void otherTalkOnTheSocketIsIgnored()
    {
        QTemporaryDir folder;
        SingleInstance first(folder.path(), kName);
        QCOMPARE(first.claim(), SingleInstance::Role::Running);
        QSignalSpy asked(&first, &SingleInstance::activationRequested);

        for (const QByteArray &noise : {QByteArray("GET / HTTP/1.1\r\n\r\n"), QByteArray(4096, 'x'), QByteArray("activated\n")}) {
            QLocalSocket socket;
            socket.connectToServer(first.socketPath());
            QVERIFY(socket.waitForConnected(5000));
            socket.write(noise);
            QVERIFY(socket.waitForBytesWritten(5000));
            // The instance hangs up on it.
            QVERIFY(waitUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }));
        }
        SingleInstance second(folder.path(), kName);
        QCOMPARE(second.claim("t"), SingleInstance::Role::Forwarded);
        QVERIFY(asked.wait(5000));
        QCOMPARE(asked.size(), 1);
    }

    // A run killed while holding the lock and listening leaves both files behind; the
    // next start takes over and answers later starts itself.
    void crashedRunDoesNotBlockTheNextStart()
    {
        QTemporaryDir folder;
        QProcess crashed;
        crashed.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kCrashArgument), folder.path()});
        QVERIFY(crashed.waitForFinished(10000));
        QCOMPARE(crashed.exitStatus(), QProcess::CrashExit);
        SingleInstance next(folder.path(), kName);
        QVERIFY(QFile::exists(next.lockPath()));
        QVERIFY(QFile::exists(next.socketPath()));

        QCOMPARE(next.claim(), SingleInstance::Role::Running);
        QSignalSpy asked(&next, &SingleInstance::activationRequested);
        SingleInstance later(folder.path(), kName);
        QCOMPARE(later.claim(), SingleInstance::Role::Forwarded);
        QVERIFY(asked.wait(5000));
    }

    // The built application: a second start ends at once with status 0, and the first
    // window takes the focus back from another window.
    void secondStartOfTheApplicationRaisesTheFirst()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is needed (scripts/setup installs it)");
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));

        QProcess first;
        first.setProcessEnvironment(env);
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(QStringLiteral(KELVO_DESK_BINARY), {});
        QVERIFY2(first.waitForStarted(), qPrintable(first.errorString()));
        const auto stopFirst = qScopeGuard([&] {
            first.terminate();
            if (!first.waitForFinished(10000))
                first.kill();
        });
        QString window;
        QVERIFY2(waitUntil([&] {
            window = tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                      QString::number(first.processId())}).section(u'\n', 0, 0);
            return !window.isEmpty();
        }, 60000), "the first window did not show");

        // Another window has the focus.
        QRasterWindow other;
        other.resize(200, 200);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // With no window manager the X server moves the focus only for a timestamp newer
        // than the last focus change. The pointer passing over the first window gives its
        // process one, as the events of any desktop do.
        const QPoint overFirst = other.geometry().bottomRight() + QPoint(200, 200);
        tool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(overFirst.x()), QString::number(overFirst.y())});

        QProcess second;
        second.setProcessEnvironment(env);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QStringLiteral(KELVO_DESK_BINARY), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY2(waitUntil([&] { return tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}) == window; }, 20000),
                 "the first window did not take the focus");
        QVERIFY(waitUntil([&] { return !other.isActive(); }));
        QCOMPARE(first.state(), QProcess::Running);
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], kCrashArgument) == 0)
        return claimAndCrash(argc, argv);
    QGuiApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
