#include "startup.h"

#include <QTest>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

using namespace kelvo;

namespace {

// Captures what a call writes to standard error.
class StderrCapture {
public:
    StderrCapture()
    {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        m_file = std::tmpfile();
        dup2(fileno(m_file), STDERR_FILENO);
    }
    QString finish()
    {
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        std::rewind(m_file);
        QByteArray text;
        char buffer[512];
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            text.append(buffer, static_cast<qsizetype>(n));
        std::fclose(m_file);
        return QString::fromUtf8(text);
    }

private:
    int m_saved = -1;
    std::FILE *m_file = nullptr;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data()
    {
        QTest::addColumn<int>("failure"); // 0 none, 1 description throws, 2 run throws, 3 no thread
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("runs") << 0 << 7 << "";
        QTest::newRow("description fails") << 1 << 101 << "the generated application context failed during creation: boom";
        QTest::newRow("run fails") << 2 << 101 << "error while running the application: no window";
        QTest::newRow("no thread") << 3 << 101 << "unable to create thread with 8MiB stack";
    }
    void outcomes()
    {
        QFETCH(int, failure);
        bool describedOnAnotherThread = false;
        const auto describe = [&] {
            describedOnAnotherThread = QThread::currentThread() != thread();
            if (failure == 1)
                throw std::runtime_error("boom");
            return describeApplication();
        };
        QString ranWithTitle;
        const auto run = [&](const AppDescription &d) {
            ranWithTitle = d.windowTitle;
            if (failure == 2)
                throw std::runtime_error("no window");
            return 7;
        };
        // A stack no system grants makes thread creation fail.
        const std::size_t stack = failure == 3 ? std::size_t(1) << 62 : kDescriptionStackBytes;

        StderrCapture capture;
        const int status = startApplication(describe, run, stack);
        const QString written = capture.finish().trimmed();

        QTEST(status, "status");
        QTEST(written, "message");
        QCOMPARE(describedOnAnotherThread, failure != 3);
        QCOMPARE(ranWithTitle, failure == 0 || failure == 2 ? QStringLiteral("Kelvo") : QString());
    }
};

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
