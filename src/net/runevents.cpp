#include "runevents.h"

#include "jsonread.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace kelvo {

namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

ApprovalRequest approvalFrom(const QJsonObject &event, const QString &runId, const QString &fallback)
{
    ApprovalRequest request;
    request.runId = runId;
    request.requestId = runValueText(event.value(QLatin1String("request_id")));
    request.command = event.value(QLatin1String("command"));
    const QJsonValue description = event.value(QLatin1String("description"));
    if (!isAbsent(description))
        request.description = runValueText(description);
    else if (!isAbsent(request.command))
        request.description = runValueText(request.command);
    else
        request.description = fallback;
    const QJsonValue choices = event.value(QLatin1String("choices"));
    if (choices.isArray()) {
        for (const QJsonValue &choice : choices.toArray())
            request.choices.append(runValueText(choice));
    } else {
        request.choices = {QStringLiteral("once"), QStringLiteral("deny")};
    }
    return request;
}

} // namespace

const RunReaderTexts &RunReaderTexts::conversation()
{
    static const RunReaderTexts texts{QStringLiteral("Core antwoordde %1"), QStringLiteral("Goedkeuring nodig"), true};
    return texts;
}

const RunReaderTexts &RunReaderTexts::mission()
{
    static const RunReaderTexts texts{QStringLiteral("Core answered %1"), QStringLiteral("Approval needed"), false};
    return texts;
}

QString runValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (const auto whole = json::integer(value))
            return QString::number(*whole);
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

RunEventReader::RunEventReader(const RunReaderTexts &texts, QString runId, const RunCallbacks &callbacks)
    : m_texts(texts), m_runId(std::move(runId)), m_callbacks(callbacks)
{
}

std::optional<Result<QString>> RunEventReader::handle(const QJsonObject &event)
{
    const QString name = json::stringOr(event.value(QLatin1String("event")));
    if (name == QLatin1String("message.delta")) {
        const QJsonValue delta = event.value(QLatin1String("delta"));
        if (delta.isString()) {
            m_accumulated += delta.toString();
            if (m_callbacks.onToken)
                m_callbacks.onToken(delta.toString());
        }
    } else if (name == QLatin1String("approval.request")) {
        if (m_callbacks.onApproval)
            m_callbacks.onApproval(approvalFrom(event, m_runId, m_texts.approvalFallback));
    } else if (name == QLatin1String("tool.started") || name == QLatin1String("tool.completed")) {
        if (m_callbacks.onTool)
            m_callbacks.onTool(runValueText(event.value(QLatin1String("tool"))),
                               name == QLatin1String("tool.started") ? QStringLiteral("started")
                                                                     : QStringLiteral("completed"));
    } else if (name == QLatin1String("run.completed")) {
        const QJsonValue output = event.value(QLatin1String("output"));
        return output.isString() ? Result<QString>(output.toString()) : Result<QString>(m_accumulated);
    } else if (name == QLatin1String("run.failed")) {
        const QJsonValue error = event.value(QLatin1String("error"));
        return Result<QString>(Failure{isAbsent(error) ? QStringLiteral("run failed") : runValueText(error)});
    } else if (name == QLatin1String("run.cancelled")) {
        if (m_texts.cancelEndsNormally)
            return Result<QString>(m_accumulated);
        return Result<QString>(Failure{QStringLiteral("stopped")});
    }
    return std::nullopt;
}

} // namespace kelvo
