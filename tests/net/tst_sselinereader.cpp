/*
 * Checks that SseLineReader turns a byte stream into JSON objects no matter how the bytes are cut
 * into chunks. A reader keeps an unfinished line between calls to feed, so a test needs a new one
 * for each body. readAll feeds a body in pieces and gathers the events in order for comparison,
 * and the last test covers the limit on line length.
 */
#include "sselinereader.h"

#include <QJsonDocument>
#include <QTest>

using namespace kelvo;

namespace {
// Feeds the body cut at every position in `cuts`, and returns the events as compact
// JSON texts, in order.
QStringList readAll(SseLineReader &reader, const QByteArray &body, const QList<int> &cuts)
{
    // Cuts must be in ascending order, since each piece runs from the previous cut to the next.
    QStringList out;
    int from = 0;
    QList<int> points = cuts;
    // The end of the body is added as a last cut, so an empty list feeds everything in one piece.
    points.append(body.size());
    for (const int to : points) {
        for (const auto &event : reader.feed(body.mid(from, to - from)))
            out << QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
        from = to;
    }
    return out;
}
} // namespace

class TestSseLineReader : public QObject {
    Q_OBJECT
private slots:
    void lines_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("one event") << QByteArray("data: {\"event\":\"a\"}\n") << QStringList{R"({"event":"a"})"};
        QTest::newRow("no blank after colon, CRLF") << QByteArray("data:{\"n\":1}\r\n\r\n") << QStringList{R"({"n":1})"};
        QTest::newRow("other fields and comments ignored")
            << QByteArray(": ping\nevent: x\nid: 4\n\ndata: {\"n\":2}\n") << QStringList{R"({"n":2})"};
        // "[DONE" does not parse, and 5 is JSON but not an object; both are skipped and the third
        // line still counts.
        QTest::newRow("payload not JSON skipped, read goes on")
            << QByteArray("data: [DONE\ndata: 5\ndata: {\"n\":3}\n") << QStringList{R"({"n":3})"};
        QTest::newRow("last line without line feed is lost")
            << QByteArray("data: {\"n\":1}\ndata: {\"n\":2}") << QStringList{R"({"n":1})"};
        // The SSE format would join these two data lines into one payload; this reader takes each
        // line alone, and neither half is valid JSON.
        QTest::newRow("lines are never joined")
            << QByteArray("data: {\"n\":\ndata: 1}\n") << QStringList{};
        QTest::newRow("multi-byte text") << QByteArray("data: {\"t\":\"€ é ✓\"}\n") << QStringList{R"({"t":"€ é ✓"})"};
    }
    void lines()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, events);
        // Whole, and cut at every single position (inside JSON, inside a UTF-8 sequence,
        // between CR and LF): the events are the same.
        SseLineReader whole;
        QCOMPARE(readAll(whole, body, {}), events);
        // Runs from 1 to size - 1, so both pieces hold at least one byte.
        for (int cut = 1; cut < body.size(); ++cut) {
            SseLineReader reader;
            QCOMPARE(readAll(reader, body, {cut}), events);
        }
        SseLineReader byteByByte;
        QList<int> everyByte;
        for (int i = 1; i < body.size(); ++i)
            everyByte << i;
        QCOMPARE(readAll(byteByByte, body, everyByte), events);
    }

    void tokensArriveWhileTheLineCompletes()
    {
        SseLineReader reader;
        QVERIFY(reader.feed("data: {\"delta\":\"Hel").isEmpty());
        // This chunk finishes one line and begins another; only the finished one is returned, and
        // the rest waits for the next call.
        QCOMPARE(reader.feed("lo\"}\ndata: {\"de").size(), 1);
        QCOMPARE(reader.feed("lta\":\"!\"}\n").size(), 1);
    }

    void endlessLineFailsTheRead()
    {
        SseLineReader reader(64);
        QVERIFY(reader.feed("data: {\"ok\":1}\n").size() == 1);
        // One piece of 40 bytes stays under the limit of 64; the second makes 80 bytes without a
        // line feed and goes over it.
        const QByteArray noLineFeed(40, 'x');
        reader.feed(noLineFeed);
        QVERIFY(!reader.failed());
        reader.feed(noLineFeed);
        QVERIFY(reader.failed());
        QVERIFY(reader.error().contains(QStringLiteral("longer than 64")));
        // The line feed would end the long line and a good event follows, yet the failure is
        // final.
        QVERIFY(reader.feed("\ndata: {\"n\":1}\n").isEmpty()); // nothing more after a failure
    }
};

QTEST_GUILESS_MAIN(TestSseLineReader)
#include "tst_sselinereader.moc"
