#pragma once

#include "cancelhandle.h"
#include "result.h"
#include "settings.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

class QNetworkAccessManager;

namespace kelvo {

struct HttpRequest;
struct RunReaderTexts;

/// One entry of the conversation: role "user", "assistant" or "system".
struct ConversationMessage {
    QString role;
    QString content;

    friend bool operator==(const ConversationMessage &, const ConversationMessage &) = default;
};

/// A run waiting for the user's consent.
struct ApprovalRequest {
    QString runId;
    QString requestId;
    QString description;
    QJsonValue command = QJsonValue::Undefined; ///< as the server sent it; Undefined when absent
    QStringList choices;

    [[nodiscard]] bool offersAlways() const { return choices.contains(QStringLiteral("always")); }
};

/// What a reader reports while a run streams. Every callback runs on the GUI thread, one
/// event at a time, in stream order.
struct RunCallbacks {
    std::function<void(const QString &delta)> onToken;
    std::function<void(const ApprovalRequest &request)> onApproval;
    std::function<void(const QString &tool, const QString &phase)> onTool; ///< optional
    std::function<void(const QString &runId)> onRun; ///< optional; mission runs only
    CancelHandlePtr signal; ///< cancelling it abandons the run's pending request or read
};

/// The Core's run API: starts a run with one input, reads its events as they stream in,
/// answers approvals and stops runs. Conversation turns and mission steps read the same
/// stream with their own texts and endings.
class RunStream {
public:
    using SettingsSource = std::function<Settings()>;

    RunStream(QNetworkAccessManager &network, SettingsSource settings);

    /// The last message is the new input; the earlier ones (without "system" entries) go
    /// along as history. Yields the final reply; a cancelled run yields what came so far.
    QCoro::Task<Result<QString>> streamConversationRun(QList<ConversationMessage> messages,
                                                        RunCallbacks callbacks);
    /// One input without history. Fails with "stopped" when the run is cancelled.
    QCoro::Task<Result<QString>> streamMissionRun(QString input, RunCallbacks callbacks);

    /// choice is "once", "always" or "deny".
    QCoro::Task<Result<>> postApproval(QString runId, QString choice);
    /// Never fails: whatever the Core answers, the run is left to it.
    QCoro::Task<> stopRun(QString runId);

private:
    /// A POST of a JSON body to a path of the Core's run API.
    [[nodiscard]] HttpRequest postRequest(const QString &path, const QJsonObject &body) const;
    QCoro::Task<Result<QString>> runAndRead(const RunReaderTexts &texts, QString input,
                                            QJsonArray history, RunCallbacks callbacks);
    QCoro::Task<Result<QString>> readEvents(const RunReaderTexts &texts, QString runId,
                                            const RunCallbacks &callbacks);

    QNetworkAccessManager &m_network;
    SettingsSource m_settings;
};

} // namespace kelvo
