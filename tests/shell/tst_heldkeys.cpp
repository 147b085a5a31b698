// The application itself on the test display, driven by real X key events (XTest, through
// xdotool) with the X server's key repeat on, as on every X11 desktop. It talks to a
// development Bridge in this process, which hears every recording as the same sentence.
#include "devbridge.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using testsupport::waitUntil;

namespace {

const QString kKey = QStringLiteral("held-keys-key");
const QString kHeard = QStringLiteral("how are we doing");

struct Run {
    qint64 atMs; // on the test's clock
    QString input;
};

} // namespace

class TestHeldKeys : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}}};
    QTemporaryDir m_home;
    QProcess m_app;
    QString m_window;
    QElapsedTimer m_clock;
    QList<Run> m_runs;

    static QString tool(const QString &name, const QStringList &arguments)
    {
        QProcess process;
        process.start(name, arguments);
        if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit)
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    void xdotool(const QStringList &arguments) { tool(QStringLiteral("xdotool"), arguments); }

    // Holds a key (with its modifiers, "ctrl+j") for the time given, as a user's hand would.
    // The time only shapes the hold; what the test checks waits for events.
    qint64 hold(const QString &key, int ms)
    {
        xdotool({QStringLiteral("keydown"), key});
        QTest::qWait(ms);
        xdotool({QStringLiteral("keyup"), key});
        return m_clock.elapsed();
    }

    // Waits for the next turn the application starts and for its reply stream to end.
    bool nextTurn(qsizetype count)
    {
        QSignalSpy closed(&m_bridge, &devbridge::DevBridge::coreStreamClosed);
        return waitUntil([&] { return m_runs.size() >= count; }, 30000) && (!closed.isEmpty() || closed.wait(30000));
    }

private slots:
    void initTestCase()
    {
        for (const QString &needed : {QStringLiteral("xdotool"), QStringLiteral("xset"), QStringLiteral("espeak-ng"),
                                      QStringLiteral("paplay")}) {
            if (QStandardPaths::findExecutable(needed).isEmpty())
                QFAIL(qPrintable(needed + QStringLiteral(" is needed (scripts/setup installs it)")));
        }
        const QString settings = tool(QStringLiteral("xset"), {QStringLiteral("q")});
        QVERIFY2(settings.contains(QStringLiteral("auto repeat:  on")),
                 "the test display must repeat held keys, as X11 desktops do (xset r on)");

        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_bridge.forceTranscript(kHeard);
        m_clock.start();
        connect(&m_bridge, &devbridge::DevBridge::requestRecorded, this, [this](const devbridge::RecordedRequest &r) {
            if (r.method == "POST" && r.path == QStringLiteral("/core/v1/runs"))
                m_runs.append({m_clock.elapsed(), QJsonDocument::fromJson(r.body).object().value(QStringLiteral("input")).toString()});
        });

        // Its own home: the settings point at our Bridge; with no Secret Service to ask,
        // the key comes from the file beside them.
        const QString config = m_home.filePath(QStringLiteral("config/kelvo-desk"));
        const QString data = m_home.filePath(QStringLiteral("data/kelvo-desk"));
        QVERIFY(QDir().mkpath(config) && QDir().mkpath(data));
        const QJsonObject stored{{QStringLiteral("bridgeUrl"), m_bridge.baseUrl()}, {QStringLiteral("voiceReplies"), false},
                                 {QStringLiteral("wakeWord"), false}};
        testsupport::writeStorageFile(config + QStringLiteral("/storage.json"),
                                      {{QStringLiteral("kelvo.settings.v1"),
                                        QString::fromUtf8(QJsonDocument(stored).toJson(QJsonDocument::Compact))}});
        QFile keyFile(data + QStringLiteral("/api-key"));
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(kKey.toUtf8());
        keyFile.close();
        keyFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + m_home.filePath(QStringLiteral("no-bus")));
        env.insert(QStringLiteral("QT_QUICK_CONTROLS_STYLE"), QStringLiteral("Basic"));
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(KELVO_DESK_BINARY), {});
        QVERIFY2(m_app.waitForStarted(), qPrintable(m_app.errorString()));

        const QString pid = QString::number(m_app.processId());
        QVERIFY2(waitUntil([&] {
            m_window = tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--pid"), pid}).section(u'\n', 0, 0);
            return !m_window.isEmpty();
        }, 60000), "the window did not show");
        // Connected: the application has asked the Bridge for its configuration.
        QVERIFY(waitUntil([&] {
            for (const auto &r : m_bridge.requests())
                if (r.path == QStringLiteral("/appconfig"))
                    return true;
            return false;
        }, 60000));
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), m_window});
    }

    void cleanupTestCase()
    {
        m_app.terminate();
        if (!m_app.waitForFinished(10000))
            m_app.kill();
    }

    // Ctrl+J held down turns talk mode on once (twice would turn it off again, and the
    // next test would record nothing).
    void heldTalkModeKeyTogglesOnce() { hold(QStringLiteral("ctrl+j"), 1500); }

    // Several seconds of Space: the key repeat sends a release and a press every 40 ms
    // after the first 660; still one recording, sent as one turn after the real release.
    void heldSpaceSendsOneTurnAfterTheRelease()
    {
        // Speech into the virtual microphone while the key is held, as a user speaks: the
        // application is busiest then (level meter, encoder, frames).
        QProcess speech;
        speech.setStandardInputFile(QProcess::nullDevice());
        speech.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                            QStringLiteral("espeak-ng --stdout 'how are we doing today with all of the "
                                                           "missions please tell me' | paplay --device=micfeed")});
        const qsizetype before = m_runs.size();
        const qint64 releasedAt = hold(QStringLiteral("space"), 5000);
        speech.waitForFinished(10000);
        QVERIFY(nextTurn(before + 1));
        QCOMPARE(m_runs.size(), before + 1);
        QVERIFY2(m_runs.last().atMs >= releasedAt,
                 qPrintable(QStringLiteral("a turn %1 ms before the release").arg(releasedAt - m_runs.last().atMs)));
        QCOMPARE(m_runs.last().input, kHeard);
    }

    // In the chat's input Space types, even in talk mode and held down.
    void spaceTypesInTheChatInput()
    {
        const qsizetype before = m_runs.size();
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+k")});
        QTest::qWait(300); // the input takes the focus a moment after the chat opens
        xdotool({QStringLiteral("type"), QStringLiteral("two words")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(nextTurn(before + 1));
        QCOMPARE(m_runs.last().input, QStringLiteral("two words"));
    }
};

QTEST_GUILESS_MAIN(TestHeldKeys)
#include "tst_heldkeys.moc"
