#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace devbridge {

/// One thing a run does on its event stream, after a pause.
struct RunStep {
    enum class Kind {
        Delta,    // a "message.delta" with `text`; the text also counts towards the output
        Event,    // `payload` as it is (tool.started, tool.completed, ...)
        Approval, // `payload` (an approval.request), then the run waits for the answer
        Complete, // "run.completed" with everything said so far as its output
        Fail,     // "run.failed" with `text` as the error
        Bytes,    // `raw` exactly as they are, for scripted streams
        Drop,     // reset the connection instead of ending the body
    };

    Kind kind = Kind::Delta;
    int delayMs = 0;
    QString text;
    QJsonObject payload; // Event, Approval
    QByteArray raw;      // Bytes

    static RunStep delta(const QString &text, int delayMs);
    static RunStep event(const QJsonObject &event, int delayMs);
    static RunStep tool(const QString &tool, bool started, int delayMs);
    static RunStep approval(const QJsonObject &request, int delayMs);
    static RunStep complete(int delayMs);
    static RunStep fail(const QString &error, int delayMs);
    static RunStep bytes(const QByteArray &bytes, int delayMs);
    static RunStep drop();
};

/// Everything a run will do, fixed when the run is created. A run asks for at most one
/// approval: `steps` ends with it, and the answer picks the branch that follows.
struct RunScript {
    QList<RunStep> steps;
    QList<RunStep> ifApproved; // after "once" or "always"
    QList<RunStep> ifDenied;   // after "deny"
};

/// Cuts a reply into tokens as a language model streams them: each word with the white
/// space after it, long words in pieces. Joined, the tokens give the text back.
QStringList tokenize(const QString &text);

/// The reply as deltas at a human pace (30 to 60 tokens a second), the first one after
/// `firstDelayMs`.
QList<RunStep> spoken(const QString &text, int firstDelayMs = 0);

} // namespace devbridge
