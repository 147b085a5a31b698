#pragma once

#include "records.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace kelvo {

struct MailItem {
    QString from;    ///< as sent; `displayFrom` strips the address
    QString subject;
    QString date;

    /// The sender without the part in angle brackets, trimmed.
    [[nodiscard]] QString displayFrom() const;
};

struct MailAccount {
    QString account;
    qint64 unread = 0;
    QList<MailItem> items;

    /// The text before the first "@".
    [[nodiscard]] QString label() const { return account.section(u'@', 0, 0); }
};

struct CalendarEntry {
    QString summary;
    QString start;
    QString location;
};

struct Alert {
    QString tone;
    QString text;

    [[nodiscard]] QString toneLabel() const
    {
        return tone == QStringLiteral("bad") ? QStringLiteral("Attention") : QStringLiteral("Info");
    }
};

struct Briefing {
    QString modified;
    QString text;

    /// The Markdown text without "#", "*" and backquotes.
    [[nodiscard]] QString displayText() const;
};

/// The dashboard document of GET /state, read tolerantly: every member may be absent or
/// of the wrong type, and then reads as absent (figures) or empty (lists).
class StateSnapshot {
public:
    StateSnapshot() = default;
    explicit StateSnapshot(QJsonObject document);

    std::optional<qint64> starsToday() const;
    std::optional<double> starsEurToday() const;
    std::optional<double> paymentRequestsEurToday() const;
    std::optional<qint64> transactionsToday() const;
    std::optional<qint64> activeSubscriptions() const;
    std::optional<qint64> activeAgencies() const;
    std::optional<qint64> activeCreatorAccounts() const;
    std::optional<qint64> starsMonth() const;
    std::optional<double> starsEurMonth() const;
    std::optional<double> starsWeekChangePct() const;

    /// Euro revenue per day, in drawing order; points without a number count as 0.
    QList<double> trend() const;
    QList<MailAccount> mail() const;
    /// Only the entries that can be shown: no `error`, and a summary.
    QList<CalendarEntry> calendar() const;
    QList<Alert> alerts() const;
    std::optional<Briefing> briefing() const;
    qsizetype bridgeApprovalCount() const;
    QList<SourceRecord> sources() const;

    /// Stars in euros plus payment requests, each absent value counting as 0.
    double revenueToday() const;
    qint64 unreadTotal() const;
    /// Approvals waiting on the Bridge plus the live one of the conversation, if any.
    qsizetype awaitingCount(bool liveApprovalPending) const;
    /// Whether a custom source belongs to the second business.
    bool secondBusinessConnected() const;

    [[nodiscard]] const QJsonObject &document() const { return m_document; }

private:
    QJsonValue figure(QStringView path) const;

    QJsonObject m_document;
};

} // namespace kelvo
