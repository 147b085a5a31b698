#include "statesnapshot.h"

#include "jsonread.h"

namespace kelvo {

QString MailItem::displayFrom() const
{
    const qsizetype open = from.indexOf(u'<');
    const qsizetype close = from.lastIndexOf(u'>');
    if (open < 0 || close < open)
        return from.trimmed();
    return (from.left(open) + from.mid(close + 1)).trimmed();
}

QString Briefing::displayText() const
{
    QString t = text;
    t.remove(u'#').remove(u'*').remove(u'`');
    return t;
}

StateSnapshot::StateSnapshot(QJsonObject document)
    : m_document(std::move(document))
{
}

QJsonValue StateSnapshot::figure(QStringView path) const
{
    return json::at(json::object(m_document.value(QStringLiteral("plumora"))), path);
}

std::optional<qint64> StateSnapshot::starsToday() const { return json::integer(figure(u"today.current.stars")); }
std::optional<double> StateSnapshot::starsEurToday() const { return json::number(figure(u"today.current.stars_eur_estimate")); }
std::optional<double> StateSnapshot::paymentRequestsEurToday() const { return json::number(figure(u"today.current.payment_requests_eur")); }
std::optional<qint64> StateSnapshot::transactionsToday() const { return json::integer(figure(u"today.current.transactions")); }
std::optional<qint64> StateSnapshot::activeSubscriptions() const { return json::integer(figure(u"today.state_now.active_subscriptions")); }
std::optional<qint64> StateSnapshot::activeAgencies() const { return json::integer(figure(u"today.state_now.active_agencies")); }
std::optional<qint64> StateSnapshot::activeCreatorAccounts() const { return json::integer(figure(u"today.state_now.active_creator_accounts")); }
std::optional<qint64> StateSnapshot::starsMonth() const { return json::integer(figure(u"month.current.stars")); }
std::optional<double> StateSnapshot::starsEurMonth() const { return json::number(figure(u"month.current.stars_eur_estimate")); }
std::optional<double> StateSnapshot::starsWeekChangePct() const { return json::number(figure(u"week.change_pct.stars")); }

QList<double> StateSnapshot::trend() const
{
    QList<double> points;
    for (const auto &p : json::array(m_document.value(QStringLiteral("trend"))))
        points.append(json::number(json::object(p).value(QStringLiteral("eur"))).value_or(0.0));
    return points;
}

QList<MailAccount> StateSnapshot::mail() const
{
    QList<MailAccount> accounts;
    for (const auto &a : json::array(m_document.value(QStringLiteral("mail")))) {
        const QJsonObject o = json::object(a);
        MailAccount account;
        account.account = json::stringOr(o.value(QStringLiteral("account")));
        account.unread = json::integer(o.value(QStringLiteral("unread"))).value_or(0);
        for (const auto &i : json::array(o.value(QStringLiteral("items")))) {
            const QJsonObject item = json::object(i);
            account.items.append({json::stringOr(item.value(QStringLiteral("from"))),
                                  json::stringOr(item.value(QStringLiteral("subject"))),
                                  json::stringOr(item.value(QStringLiteral("date")))});
        }
        accounts.append(account);
    }
    return accounts;
}

QList<CalendarEntry> StateSnapshot::calendar() const
{
    QList<CalendarEntry> entries;
    for (const auto &e : json::array(m_document.value(QStringLiteral("calendar")))) {
        const QJsonObject o = json::object(e);
        const bool failed = json::truthy(o.value(QStringLiteral("error")));
        const QString summary = json::stringOr(o.value(QStringLiteral("summary")));
        if (failed || summary.isEmpty())
            continue;
        entries.append({summary, json::stringOr(o.value(QStringLiteral("start"))),
                        json::stringOr(o.value(QStringLiteral("location")))});
    }
    return entries;
}

QList<Alert> StateSnapshot::alerts() const
{
    QList<Alert> alerts;
    for (const auto &a : json::array(m_document.value(QStringLiteral("alerts")))) {
        const QJsonObject o = json::object(a);
        alerts.append({json::stringOr(o.value(QStringLiteral("tone"))), json::stringOr(o.value(QStringLiteral("text")))});
    }
    return alerts;
}

std::optional<Briefing> StateSnapshot::briefing() const
{
    const QJsonValue b = m_document.value(QStringLiteral("briefing"));
    if (!b.isObject())
        return std::nullopt;
    const QJsonObject o = b.toObject();
    return Briefing{json::stringOr(o.value(QStringLiteral("modified"))), json::stringOr(o.value(QStringLiteral("text")))};
}

qsizetype StateSnapshot::bridgeApprovalCount() const
{
    return json::array(m_document.value(QStringLiteral("approvals"))).size();
}

QList<SourceRecord> StateSnapshot::sources() const
{
    return readList<SourceRecord>(m_document.value(QStringLiteral("sources")));
}

double StateSnapshot::revenueToday() const
{
    return starsEurToday().value_or(0.0) + paymentRequestsEurToday().value_or(0.0);
}

qint64 StateSnapshot::unreadTotal() const
{
    qint64 total = 0;
    for (const auto &account : mail())
        total += account.unread;
    return total;
}

qsizetype StateSnapshot::awaitingCount(bool liveApprovalPending) const
{
    return (liveApprovalPending ? 1 : 0) + bridgeApprovalCount();
}

bool StateSnapshot::secondBusinessConnected() const
{
    for (const auto &source : sources()) {
        if (source.id.contains(QStringLiteral("quessa"), Qt::CaseInsensitive)
            || source.business.contains(QStringLiteral("quessa"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace kelvo
