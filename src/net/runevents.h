#pragma once

#include "result.h"
#include "runstream.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kelvo {

/// Where the two readers of the stream differ.
struct RunReaderTexts {
    QString startFailed;      ///< with %1 for the status
    QString approvalFallback; ///< description of an approval that names nothing
    bool cancelEndsNormally;  ///< "run.cancelled" yields the reply so far instead of failing

    static const RunReaderTexts &conversation();
    static const RunReaderTexts &mission();
};

/// A server value as text: strings as they are, numbers and booleans written out, null
/// and absent as empty, anything else as compact JSON.
[[nodiscard]] QString runValueText(const QJsonValue &value);

/// The events of one run's stream, one object at a time: reports tokens, approvals and
/// tools through the callbacks and says when an event ends the run. Knows nothing of the
/// network, so whatever a server sends can be put through it directly.
class RunEventReader {
public:
    RunEventReader(const RunReaderTexts &texts, QString runId, const RunCallbacks &callbacks);

    /// The run's outcome when this event ends it; nothing while the run goes on. Events it
    /// does not know, and members of the wrong type, are passed over.
    [[nodiscard]] std::optional<Result<QString>> handle(const QJsonObject &event);
    /// Every delta so far, joined: the reply of a stream that ends without an ending event.
    [[nodiscard]] const QString &accumulated() const { return m_accumulated; }

private:
    const RunReaderTexts &m_texts;
    QString m_runId;
    const RunCallbacks &m_callbacks;
    QString m_accumulated;
};

} // namespace kelvo
