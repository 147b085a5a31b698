// Throughput of the event-stream reader on a large captured stream, next to a plain
// line scan of the same bytes. Prints MB/s and the cost per event; run it by hand.
#include "sselinereader.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <functional>

using namespace kelvo;

namespace {

// A long reply as the Core streams it: word deltas (some with accents and symbols), a
// few tool events, keep-alive comments, and a final event.
QByteArray capturedStream(int events)
{
    const char *words[] = {"Revenue ", "is ", "up ", "4% ", "today, ", "and ", "the ", "café ", "spent ",
                           "€120 ", "on ", "supplies. ", "Next ", "week ", "looks ", "calmer.\\n"};
    QRandomGenerator random(7);
    QByteArray body;
    body.reserve(events * 64);
    for (int i = 0; i < events; ++i) {
        if (i % 500 == 0)
            body += ": keep-alive\n\n";
        if (i % 1000 == 1)
            body += "data: {\"event\":\"tool.started\",\"tool\":\"plumora_kpis\"}\n\n";
        body += "data: {\"event\":\"message.delta\",\"delta\":\"";
        body += words[random.bounded(int(std::size(words)))];
        body += "\"}\n\n";
    }
    body += "data: {\"event\":\"run.completed\"}\n\n";
    return body;
}

struct Measurement {
    double seconds;
    qsizetype events;
};

Measurement best(const std::function<qsizetype()> &run)
{
    Measurement result{1e9, 0};
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        const qsizetype events = run();
        const double seconds = clock.nsecsElapsed() / 1e9;
        if (seconds < result.seconds)
            result = {seconds, events};
    }
    return result;
}

// The baseline: find every line feed with memchr and hand each "data:" line on.
template <typename OnDataLine>
qsizetype plainScan(const QByteArray &body, OnDataLine onDataLine)
{
    qsizetype events = 0;
    const char *p = body.constData();
    const char *end = p + body.size();
    while (p < end) {
        const auto *lf = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lf)
            break;
        if (lf - p >= 5 && std::memcmp(p, "data:", 5) == 0)
            events += onDataLine(p + 5, lf);
        p = lf + 1;
    }
    return events;
}

qsizetype countOnly(const char *, const char *)
{
    return 1;
}

// Parsing each payload too: the least any reader that yields events has to do.
qsizetype parse(const char *from, const char *to)
{
    return QJsonDocument::fromJson(QByteArray(from, to - from)).isObject();
}

// The reader's framing alone: lines cut from chunks, "data:" lines counted.
qsizetype framing(const QByteArray &body, qsizetype chunkSize)
{
    SseLineReader lines;
    qsizetype dataLines = 0;
    for (qsizetype at = 0; at < body.size(); at += chunkSize)
        lines.feedLines(QByteArrayView(body).sliced(at, std::min(chunkSize, body.size() - at)),
                        [&dataLines](QByteArrayView line) { dataLines += line.startsWith("data:"); });
    return dataLines;
}

qsizetype reader(const QByteArray &body, qsizetype chunkSize)
{
    SseLineReader lines;
    qsizetype events = 0;
    for (qsizetype at = 0; at < body.size(); at += chunkSize)
        events += lines.feed(QByteArrayView(body).sliced(at, std::min(chunkSize, body.size() - at))).size();
    return events;
}

void report(const char *name, const Measurement &m, qsizetype bytes, double baselineMBps)
{
    const double mbps = bytes / m.seconds / 1e6;
    std::printf("%-34s %9.1f MB/s %8.0f ns/event %7.3f of plain scan\n", name, mbps,
                m.seconds * 1e9 / double(std::max<qsizetype>(1, m.events)), mbps / baselineMBps);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray body = capturedStream(400000);
    std::printf("captured stream: %.1f MB, %d delta events\n\n", body.size() / 1e6, 400000);

    const Measurement scan = best([&] { return plainScan(body, countOnly); });
    const double scanMBps = body.size() / scan.seconds / 1e6;
    report("plain line scan (memchr)", scan, body.size(), scanMBps);
    report("plain scan + JSON parse", best([&] { return plainScan(body, parse); }), body.size(), scanMBps);
    report("framing only, 16 KiB chunks", best([&] { return framing(body, 16 * 1024); }), body.size(), scanMBps);
    report("framing only, 1 KiB chunks", best([&] { return framing(body, 1024); }), body.size(), scanMBps);
    report("SseLineReader, 16 KiB chunks", best([&] { return reader(body, 16 * 1024); }), body.size(), scanMBps);
    report("SseLineReader, 1 KiB chunks", best([&] { return reader(body, 1024); }), body.size(), scanMBps);
    report("SseLineReader, 64-byte chunks", best([&] { return reader(body, 64); }), body.size(), scanMBps);
    return 0;
}
