// The speech queue with a text-to-speech and a player under the test's control: the order
// of playback, stop and its generations, voice replies off, and the one failure report.

#include "assistantstatus.h"
#include "latch.h"
#include "audio/clipplayer.h"
#include "audio/speechclip.h"
#include "levelmeter.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace kelvo;

namespace {

// Lets queued coroutine resumptions run; no timers are involved.
void settle()
{
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// A text-to-speech whose answers the test gives, one text at a time and in any order.
// (Each request waits on a latch of its own: a latch opens once, so its waiter is
// resumed exactly once.)
class FakeSpeech {
public:
    QStringList requested;

    QCoro::Task<Result<QByteArray>> synthesize(QString text)
    {
        requested.append(text);
        const std::shared_ptr<Answer> answer = answerFor(text);
        co_await answer->given.wait();
        co_return answer->result;
    }
    // The clip of a text is "clip:" + the text, so the player can tell which one it got.
    void answer(const QString &text) { give(text, QByteArray("clip:") + text.toUtf8()); }
    void fail(const QString &text, const QString &message) { give(text, Result<QByteArray>::failure(message)); }

private:
    struct Answer {
        Latch given;
        Result<QByteArray> result;
    };
    std::shared_ptr<Answer> answerFor(const QString &text)
    {
        std::shared_ptr<Answer> &answer = m_answers[text];
        if (!answer)
            answer = std::make_shared<Answer>();
        return answer;
    }
    void give(const QString &text, Result<QByteArray> result)
    {
        const std::shared_ptr<Answer> answer = answerFor(text);
        answer->result = std::move(result);
        answer->given.open();
    }
    QHash<QString, std::shared_ptr<Answer>> m_answers;
};

// A player that "sounds" until the test ends it.
class FakePlayer : public ClipPlayer {
    Q_OBJECT
public:
    FakePlayer(QString name, QStringList &log) : m_name(std::move(name)), m_log(log) {}
    void play() override
    {
        m_log.append(QStringLiteral("play ") + m_name);
        if (m_name.startsWith(QLatin1String("broken")))
            finish(); // what a real player does when the output cannot take the clip
    }
    void pause() override
    {
        if (!isFinished())
            m_log.append(QStringLiteral("pause ") + m_name);
        finish();
    }
    [[nodiscard]] double positionMs() const override { return 0; }
    void end() { finish(); }

private:
    QString m_name;
    QStringList &m_log;
};

} // namespace

class TestSpeechQueue : public QObject {
    Q_OBJECT

    AssistantStatus m_assistant;
    StatusLine m_statusLine;
    LevelMeter m_meter;
    std::unique_ptr<FakeSpeech> m_speech; // new for each test: answers never leak into the next
    bool m_voiceReplies = true;
    QStringList m_log;                  // what the players did, in order
    QPointer<FakePlayer> m_player;      // the newest player
    std::unique_ptr<SpeechQueue> m_queue;

    void endClip()
    {
        QVERIFY(m_player);
        m_player->end();
        settle();
    }

private slots:
    void init()
    {
        m_assistant.setState(AssistantState::Thinking);
        m_statusLine.clear();
        m_voiceReplies = true;
        m_log.clear();
        m_speech = std::make_unique<FakeSpeech>();
        m_queue = std::make_unique<SpeechQueue>(
            m_assistant, m_statusLine, m_meter, [this] { return m_voiceReplies; },
            [this](QString text) { return m_speech->synthesize(std::move(text)); },
            [this](std::shared_ptr<const SpeechClip> clip) -> std::unique_ptr<ClipPlayer> {
                auto player = std::make_unique<FakePlayer>(QString::fromUtf8(clip->bytes().mid(5)), m_log);
                m_player = player.get();
                return player;
            });
    }
    void cleanup()
    {
        m_queue.reset();
        settle(); // suspended coroutines must run out harmlessly after the queue is gone
    }

    void voiceRepliesOffTakesNothing()
    {
        m_voiceReplies = false;
        QVERIFY(!m_queue->enqueue(QStringLiteral("Hello.")));
        settle();
        QVERIFY(m_speech->requested.isEmpty());
        QVERIFY(!m_queue->playing());
        QVERIFY(m_log.isEmpty());
        QCOMPARE(m_assistant.state(), AssistantState::Thinking);
    }

    void clipsPlayInQueueOrderWhateverOrderTheyArrive()
    {
        for (const char *text : {"one", "two", "three"})
            QVERIFY(m_queue->enqueue(QString::fromLatin1(text)));
        // All three requests run before any answer has come.
        QCOMPARE(m_speech->requested, (QStringList{"one", "two", "three"}));
        QVERIFY(m_queue->playing());

        m_speech->answer("three");
        settle();
        QVERIFY(m_log.isEmpty());
        QCOMPARE(m_assistant.state(), AssistantState::Thinking);
        m_speech->answer("one");
        settle();
        QCOMPARE(m_log, QStringList{"play one"});
        QCOMPARE(m_assistant.state(), AssistantState::Speaking);
        m_speech->answer("two");
        settle();
        QCOMPARE(m_log, QStringList{"play one"}); // one still sounds

        endClip();
        endClip();
        QCOMPARE(m_log, (QStringList{"play one", "play two", "play three"}));
        QCOMPARE(m_assistant.state(), AssistantState::Speaking);
        QVERIFY(m_queue->playing());
        endClip();
        QVERIFY(!m_queue->playing());
        QCOMPARE(m_assistant.state(), AssistantState::Idle);
    }

    // Between two sentences of a reply that still streams the queue may run dry: the state
    // goes idle, and the next text starts a new loop.
    void queueRunningDryThenMoreText()
    {
        m_queue->enqueue("first");
        m_speech->answer("first");
        settle();
        endClip();
        QVERIFY(!m_queue->playing());
        QCOMPARE(m_assistant.state(), AssistantState::Idle);

        m_queue->enqueue("second");
        m_speech->answer("second");
        settle();
        QCOMPARE(m_log, (QStringList{"play first", "play second"}));
        QCOMPARE(m_assistant.state(), AssistantState::Speaking);
    }

    void onlyTheFirstFailureIsReported()
    {
        m_queue->enqueue("one");
        m_queue->enqueue("two");
        m_speech->fail("one", "TTS 503");
        m_speech->answer("two");
        settle();
        QCOMPARE(m_statusLine.statusMessage(), QStringLiteral("Voice off — TTS 503"));
        QCOMPARE(m_log, QStringList{"play two"}); // the failed entry is skipped
        endClip();

        m_statusLine.setStatusMessage("connected");
        m_queue->enqueue("three"); // voice replies stay on: tried again
        m_speech->fail("three", "espeak-ng is missing");
        settle();
        QCOMPARE(m_speech->requested.last(), QStringLiteral("three"));
        QCOMPARE(m_statusLine.statusMessage(), QStringLiteral("connected"));
    }

    // The report is once per program run, not once per queue.
    void failureReportSurvivesStop()
    {
        m_queue->enqueue("one");
        m_speech->fail("one", "Bridge down");
        settle();
        m_queue->stop();
        m_statusLine.clear();
        m_queue->enqueue("two");
        m_speech->fail("two", "Bridge down");
        settle();
        QCOMPARE(m_statusLine.statusMessage(), QString());
    }

    void stopSilencesAndDiscards()
    {
        for (const char *text : {"one", "two", "three"})
            m_queue->enqueue(QString::fromLatin1(text));
        m_speech->answer("one");
        m_speech->answer("two");
        settle();
        QCOMPARE(m_assistant.state(), AssistantState::Speaking);
        m_meter.feedSpeech(0.8, 0);

        m_queue->stop();
        QCOMPARE(m_log, (QStringList{"play one", "pause one"})); // at once, not on the next turn of the loop
        QVERIFY(!m_queue->playing());
        QCOMPARE(m_assistant.state(), AssistantState::Idle);
        QCOMPARE(m_meter.target(), 0.0);

        m_speech->answer("three"); // a request still running when stopped is never played
        settle();
        QCOMPARE(m_log, (QStringList{"play one", "pause one"}));
        QVERIFY(!m_queue->playing());
        QCOMPARE(m_assistant.state(), AssistantState::Idle);
    }

    void stopLeavesOtherStatesAlone()
    {
        m_queue->enqueue("one");
        m_assistant.setState(AssistantState::Listening);
        m_queue->stop();
        QCOMPARE(m_assistant.state(), AssistantState::Listening);
        m_speech->answer("one");
        settle();
        QVERIFY(m_log.isEmpty());
        QCOMPARE(m_assistant.state(), AssistantState::Listening);
    }

    // The loop of the old generation is still suspended when the new one starts; it must
    // neither play the new entries nor end the new loop's state.
    void textQueuedRightAfterStopPlays_data()
    {
        QTest::addColumn<bool>("oldClipPlaying"); // else the old loop waits for its answer
        QTest::newRow("stopped during a clip") << true;
        QTest::newRow("stopped while waiting for the clip") << false;
    }
    void textQueuedRightAfterStopPlays()
    {
        QFETCH(bool, oldClipPlaying);
        m_queue->enqueue("old");
        if (oldClipPlaying)
            m_speech->answer("old");
        settle();

        m_queue->stop();
        QVERIFY(m_queue->enqueue("new"));
        QVERIFY(m_queue->playing());
        m_speech->answer("old");
        m_speech->answer("new");
        settle();
        QCOMPARE(m_log.last(), QStringLiteral("play new"));
        QVERIFY(!m_log.contains("play old") || oldClipPlaying);
        QVERIFY(m_queue->playing());
        QCOMPARE(m_assistant.state(), AssistantState::Speaking);

        endClip();
        QVERIFY(!m_queue->playing());
        QCOMPARE(m_assistant.state(), AssistantState::Idle);
    }

    // A clip that cannot be played finishes its player at once; the loop goes on.
    void unplayableClipCountsAsEnded()
    {
        m_queue->enqueue("broken");
        m_queue->enqueue("fine");
        m_speech->answer("broken");
        m_speech->answer("fine");
        settle();
        QCOMPARE(m_log, (QStringList{"play broken", "play fine"}));
        QCOMPARE(m_assistant.state(), AssistantState::Speaking);
    }

    void destroyedWhileBusy()
    {
        m_queue->enqueue("one");
        m_queue->enqueue("two");
        m_speech->answer("one");
        settle();
        QVERIFY(m_player);
        m_queue.reset();
        QVERIFY(!m_player); // the player went with the queue
        m_speech->answer("two"); // the request coroutine resumes with the queue gone
        settle();
        QCOMPARE(m_log, (QStringList{"play one", "pause one"}));
    }
};

QTEST_GUILESS_MAIN(TestSpeechQueue)
#include "tst_speechqueue.moc"
