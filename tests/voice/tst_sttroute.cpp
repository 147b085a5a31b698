// The development Bridge's speech to text over a real socket, called the way the client
// calls it: real recognition of synthetic speech recorded by our own encoder, honest
// errors, and the hooks that client tests use.

#include "audiofixtures.h"
#include "bridgeclient.h"
#include "capturefixtures.h"
#include "conversationrules.h"
#include "devbridge.h"
#include "speechrecognizer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {

// Given to both the Bridge's options and the client's settings, so the two sides agree on it.
constexpr auto key = "stt-test-key";

// Folds both cases into one string that a data row can state. The prefix keeps a success with an
// empty transcript, "text: ", apart from a failure.
QString outcome(const Result<QString> &result)
{
    return result.ok() ? QStringLiteral("text: ") + result.value() : QStringLiteral("error: ") + result.message();
}

} // namespace

// One Bridge and one client serve all tests, so what a test sets on the Bridge lasts until init()
// takes it back. Port 0 lets the system pick a free port, which is why the address is known only
// after start().
class TestSttRoute : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, QString::fromLatin1(key), {}}};
    // Must stay above m_client, which is built with it: members are created in the order of
    // declaration and destroyed in reverse.
    QNetworkAccessManager m_network;
    Settings m_settings;
    // The client asks for its settings through the lambda, so initTestCase() can still fill them
    // in after the client is built.
    BridgeClient m_client{m_network, [this] { return m_settings; }};

    // Blocks the test while an event loop runs until the task is done. The default media type fits
    // what webmOf() makes; rows that send something else name their own.
    Result<QString> transcribe(const QByteArray &audio, const QString &mediaType = QStringLiteral("audio/webm"))
    {
        return QCoro::waitFor(m_client.transcribe(audio, mediaType));
    }

    // Speech takes the path of a recording: a WAV from espeak-ng, brought to 48 kHz samples, then
    // encoded as WebM.
    QByteArray spoken(const QString &text)
    {
        return capturefixtures::webmOf(capturefixtures::wavTo48k(audiofixtures::espeakWav(text)));
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString()));
        m_settings.bridgeUrl = m_bridge.baseUrl();
        m_settings.apiKey = QString::fromLatin1(key);
        // Tried once up front, so a missing espeak-ng shows as one clear failure. When
        // initTestCase() fails, Qt Test runs none of the tests, which would otherwise fail with
        // puzzling transcripts.
        if (audiofixtures::espeakWav(QStringLiteral("test")).isEmpty())
            QFAIL("espeak-ng is needed (scripts/setup installs it)");
    }

    // Runs before each data row as well as each plain test. It is needed because hooks(), for one,
    // returns with its 503 fault still set.
    void init()
    {
        m_bridge.clearFaults();
        m_bridge.forceTranscript(std::nullopt);
    }

    // The demo's phrases, spoken by espeak-ng and recorded by the client's encoder.
    void recognisesTheDemoPhrases_data()
    {
        QTest::addColumn<QString>("phrase");
        for (const char *phrase : {"how are we doing", "what's on my calendar today", "send the invoice mail to mila", "yes", "no"})
            QTest::newRow(phrase) << QString::fromLatin1(phrase);
    }
    void recognisesTheDemoPhrases()
    {
        QFETCH(QString, phrase);
        // Exact match, so an extra or a missing word fails: "yes" has to come back as "text: yes".
        QCOMPARE(outcome(transcribe(spoken(phrase))), QStringLiteral("text: ") + phrase);
    }

    // Speech outside the grammar must not come back as one of its phrases, least of all as
    // an answer to a pending approval, which would act on the user's behalf.
    void otherSpeechIsNotForcedIntoTheGrammar_data()
    {
        QTest::addColumn<QString>("speech");
        for (const char *speech : {"tell me a joke about penguins", "order a pizza with extra cheese",
                                   "the weather in paris is lovely", "remind me to water the plants",
                                   "where did i park my bicycle", "play some music"})
            QTest::newRow(speech) << QString::fromLatin1(speech);
    }
    // What is heard instead does not matter, and empty text passes too. The list has to follow the
    // Bridge's grammar: a sentence added there but not here could come back wrongly without
    // failing this test.
    void otherSpeechIsNotForcedIntoTheGrammar()
    {
        // Every sentence the development Bridge's grammar can produce.
        static const QStringList grammar{
            "how are we doing", "how are we doing financially",
            "what's on my calendar", "what's on my calendar today", "what's on my calendar today and tomorrow",
            "what is on my calendar", "what is on my calendar today", "what is on my calendar today and tomorrow",
            "what's on the calendar", "what is on the calendar", "send the invoice mail to mila",
            "create weekly report", "create a weekly report", "check payouts", "summarize my mail", "write a reply",
            "what matters most right now", "plan my day", "run the briefing now", "read the latest aloud",
            "database health", "hello", "good morning",
            "yes", "yes please", "no", "okay", "ok", "sure", "go ahead", "approve", "allow", "deny", "cancel",
            "stop", "refuse"};
        QFETCH(QString, speech);
        const Result<QString> heard = transcribe(spoken(speech));
        // Comes first, since the checks below read the value, which only a success has.
        QVERIFY2(heard.ok(), qPrintable(heard.message()));
        QVERIFY2(!grammar.contains(heard.value()), qPrintable(heard.value()));
        // Asked separately, because a text that is none of the listed sentences might still be
        // read as an answer to an approval.
        QVERIFY2(!kelvo::approvalAnswer(heard.value()), qPrintable(heard.value()));
    }

    // Requests that overlap are recognised side by side, and each answer goes to its own
    // request, whichever finishes first.
    void overlappingRequestsKeepTheirAnswers()
    {
        const QStringList phrases{"send the invoice mail to mila", "yes", "how are we doing"};
        // QCoro tasks start when they are created, so all three requests are under way before the
        // first one is waited for.
        std::vector<QCoro::Task<Result<QString>>> pending;
        for (const QString &phrase : phrases)
            pending.push_back(m_client.transcribe(spoken(phrase), QStringLiteral("audio/webm")));
        QStringList heard;
        // Collects in the order of asking, not of finishing. A task that ends early keeps its
        // result until its turn, so the short "yes" may overtake the longer first phrase without
        // changing the list. The move is needed because a task cannot be copied.
        for (auto &task : pending)
            heard << outcome(QCoro::waitFor(std::move(task)));
        QCOMPARE(heard, (QStringList{"text: send the invoice mail to mila", "text: yes", "text: how are we doing"}));
    }

    // One second of zeros at 48 kHz. Hearing nothing is a success with empty text, not an error.
    void silenceIsEmptyText()
    {
        QCOMPARE(outcome(transcribe(capturefixtures::webmOf(std::vector<float>(48000, 0.0f)))), QStringLiteral("text: "));
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("audio");
        QTest::addColumn<QString>("mediaType");
        QTest::addColumn<QString>("expected");
        // A valid recording of 0.6 seconds, needed only to be cut short below.
        const QByteArray whole = capturefixtures::webmOf(capturefixtures::tone48k(0.6));
        // The statuses tell the causes apart: 400 for no data at all, even with the right media
        // type, 415 for another format, and 422 for data that is called WebM but cannot be read as
        // a whole recording.
        QTest::newRow("empty recording") << QByteArray() << QStringLiteral("audio/webm") << QStringLiteral("error: STT 400");
        QTest::newRow("not webm") << QByteArray("RIFF....WAVE") << QStringLiteral("audio/wav") << QStringLiteral("error: STT 415");
        QTest::newRow("garbage") << QByteArray(3000, 'x') << QStringLiteral("audio/webm") << QStringLiteral("error: STT 422");
        // Only the last five bytes are gone, so the start is still good; the answer must be an
        // error and not the text of a partial recording.
        QTest::newRow("cut short") << whole.left(whole.size() - 5) << QStringLiteral("audio/webm") << QStringLiteral("error: STT 422");
        // A fuzzer's find: a block that makes the WebM parser skip nothing (the first byte
        // of the saved input picks the fuzzer's sample rate and is not part of the file).
        QFile skipsNothing(QStringLiteral(KELVO_FUZZ_REGRESSIONS "/webmopus/block-skips-nothing"));
        // The path is joined from a macro at compile time. If the file cannot be opened this fails
        // at once, instead of sending empty data and getting a 400.
        QVERIFY(skipsNothing.open(QIODevice::ReadOnly));
        QTest::newRow("block that skips nothing") << skipsNothing.readAll().mid(1) << QStringLiteral("audio/webm")
                                                  << QStringLiteral("error: STT 422");
    }
    void failures()
    {
        QFETCH(QByteArray, audio);
        QFETCH(QString, mediaType);
        QFETCH(QString, expected);
        QCOMPARE(outcome(transcribe(audio, mediaType)), expected);
    }

    void hooks()
    {
        // A bare tone holds no words, so the transcript below can only come from the hook.
        const QByteArray tone = capturefixtures::webmOf(capturefixtures::tone48k(0.3));
        m_bridge.forceTranscript(QStringLiteral("  send the invoice mail to mila "));
        QCOMPARE(outcome(transcribe(tone)), QStringLiteral("text: send the invoice mail to mila")); // the client trims
        m_bridge.forceTranscript(std::nullopt);

        devbridge::Fault down;
        down.status = 503;
        // The forced transcript is gone by now, so this answer depends on the fault alone.
        m_bridge.setFault("POST", QStringLiteral("/stt"), down);
        QCOMPARE(outcome(transcribe(tone)), QStringLiteral("error: STT 503"));
    }

    // Rows pair what the grammar model heard with what the general one heard. No audio and no
    // request is involved, just the two strings.
    void agreementBetweenTheModels_data()
    {
        QTest::addColumn<QString>("grammar");
        QTest::addColumn<QString>("general");
        QTest::addColumn<bool>("agrees");
        QTest::newRow("same words") << "how are we doing" << "how are we doing" << true;
        // Two of the five words match, "what's" and "on", and that is enough.
        QTest::newRow("half heard") << "what's on my calendar today" << "what's on and that they" << true;
        QTest::newRow("nothing in common") << "okay" << "really i don't come out and when" << false;
        // The whole of the grammar's text occurs in the other, but as one word of eight, so
        // finding it there must not count as agreement.
        QTest::newRow("one of many") << "no" << "no one knows the weather in paris today" << false;
        QTest::newRow("general heard nothing") << "yes" << "" << false;
        // Six words on each side with only "to" in common, yet accepted. The next row also has six
        // on each side but shares none, so equal length alone is not enough.
        QTest::newRow("a garbled sentence of the same length") << "send the invoice mail to mila" << "and it was real to you" << true;
        QTest::newRow("another sentence of the same length") << "what is on my calendar today" << "order a pizza with extra teeth" << false;
    }
    void agreementBetweenTheModels()
    {
        QFETCH(QString, grammar);
        QFETCH(QString, general);
        QFETCH(bool, agrees);
        using devbridge::SpeechRecognizer;
        // Either test is enough to agree, and a score exactly at the minimum counts. A row that
        // expects false therefore needs both to say no.
        QCOMPARE(SpeechRecognizer::grammarAgreement(grammar, general) >= SpeechRecognizer::minAgreement
                     || SpeechRecognizer::sameShape(grammar, general),
                 agrees);
    }
};

// Needs no display, but the QCoreApplication it creates is required: sockets and waitFor() depend
// on its event handling.
QTEST_GUILESS_MAIN(TestSttRoute)
#include "tst_sttroute.moc"
