// The worker pool behind the development Bridge's speech recognition: jobs run side by
// side, the newest waiting job goes first, and answers come back on the caller's thread.
#include "recognitionpool.h"
#include "speechrecognizer.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <future>
#include <latch>

using devbridge::RecognitionPool;

namespace {

constexpr auto patience = std::chrono::seconds(10);

} // namespace

class TestRecognitionPool : public QObject {
    Q_OBJECT

private slots:
    // Two recognitions of one recording run at the same time: each waits until the other
    // has started, which only ends if neither queues behind the other.
    void jobsRunSideBySide()
    {
        RecognitionPool pool(2, nullptr);
        std::latch bothStarted(2);
        std::atomic<int> timedOut = 0;
        int answered = 0;
        for (int i = 0; i < 2; ++i) {
            pool.submit(
                [&](devbridge::SpeechRecognizer *) {
                    bothStarted.count_down();
                    // std::latch has no timed wait: poll it, so that a fault fails the test.
                    const auto until = std::chrono::steady_clock::now() + patience;
                    while (!bothStarted.try_wait()) {
                        if (std::chrono::steady_clock::now() > until) {
                            ++timedOut;
                            return;
                        }
                        std::this_thread::yield();
                    }
                },
                [&] { ++answered; });
        }
        QTRY_COMPARE(answered, 2);
        QCOMPARE(timedOut.load(), 0);
    }

    // While the only worker is busy, three more requests come in: the newest is answered
    // first, then the older ones, every answer on the thread that asked.
    void newestWaitingJobGoesFirst()
    {
        RecognitionPool pool(1, nullptr);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::latch busy(1);
        QStringList ran;
        QStringList answered;
        std::mutex ranMutex;
        const auto job = [&](const QString &name) {
            return [&, name](devbridge::SpeechRecognizer *) {
                const std::lock_guard lock(ranMutex);
                ran << name;
            };
        };
        QThread *const asking = QThread::currentThread();
        const auto done = [&](const QString &name) {
            return [&, name] {
                QCOMPARE(QThread::currentThread(), asking);
                answered << name;
            };
        };
        pool.submit(
            [&](devbridge::SpeechRecognizer *) {
                busy.count_down();
                released.wait_for(patience);
            },
            done(QStringLiteral("first")));
        busy.wait();
        pool.submit(job(QStringLiteral("2 chunks")), done(QStringLiteral("2 chunks")));
        pool.submit(job(QStringLiteral("4 chunks")), done(QStringLiteral("4 chunks")));
        pool.submit(job(QStringLiteral("whole")), done(QStringLiteral("whole")));
        release.set_value();

        QTRY_COMPARE(answered.size(), 4);
        QCOMPARE(answered, (QStringList{"first", "whole", "4 chunks", "2 chunks"}));
        QCOMPARE(ran, (QStringList{"whole", "4 chunks", "2 chunks"}));
    }

    // Each worker makes its own recognizer once and keeps it.
    void everyWorkerHasItsOwnRecognizer()
    {
        std::atomic<int> made = 0;
        int answered = 0;
        {
            RecognitionPool pool(2, [&made]() -> std::unique_ptr<devbridge::SpeechRecognizer> {
                ++made;
                return nullptr;
            });
            for (int i = 0; i < 6; ++i)
                pool.submit([](devbridge::SpeechRecognizer *) {}, [&] { ++answered; });
            QTRY_COMPARE(answered, 6);
        }
        QCOMPARE(made.load(), 2);
    }

    // Workers that set up their recognizers at the same moment all get working ones: the
    // speech library's set-up shares a log file across the process, and set-ups side by
    // side once hung every worker for good. Each job waits until all have started, so that
    // every worker has made its recognizer.
    void recognizersSetUpSideBySide()
    {
        constexpr int workers = 6;
        std::latch allStarted(workers);
        std::atomic<int> working = 0;
        int answered = 0;
        RecognitionPool pool(workers, [] { return std::make_unique<devbridge::SpeechRecognizer>(); });
        for (int i = 0; i < workers; ++i) {
            pool.submit(
                [&](devbridge::SpeechRecognizer *recognizer) {
                    allStarted.count_down();
                    allStarted.wait();
                    if (recognizer && recognizer->recognize(std::vector<std::int16_t>(16000)).error.isEmpty())
                        ++working;
                },
                [&] { ++answered; });
        }
        // A hung worker would also hang the pool's destructor: end the test with a message.
        if (!QTest::qWaitFor([&] { return answered == workers; }, 120000))
            qFatal("recognizers set up side by side did not finish (%d of %d answered)", answered, workers);
        QCOMPARE(working.load(), workers);
    }

    // A pool that goes away with work queued waits for the running job and drops the rest,
    // and no answer arrives afterwards.
    void destroyedPoolAnswersNothingMore()
    {
        int answered = 0;
        std::latch busy(1);
        {
            RecognitionPool pool(1, nullptr);
            pool.submit([&](devbridge::SpeechRecognizer *) { busy.count_down(); }, [&] { ++answered; });
            busy.wait();
            pool.submit([](devbridge::SpeechRecognizer *) {}, [&] { ++answered; });
        }
        QCoreApplication::processEvents();
        QCOMPARE(answered, 0);
    }
};

QTEST_GUILESS_MAIN(TestRecognitionPool)
#include "tst_recognitionpool.moc"
