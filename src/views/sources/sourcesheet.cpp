#include "sourcesheet.h"

#include "bridgeclient.h"

#include <QPointer>

namespace kelvo {

SourceSheet::SourceSheet(BridgeClient &bridge, Refresh refresh, QObject *parent)
    : QObject(parent), m_bridge(bridge), m_refresh(std::move(refresh))
{
    m_form.type = QStringLiteral("db");
}

QString SourceSheet::submitLabel() const
{
    return m_busy ? QStringLiteral("Working\u2026") : QStringLiteral("Add & test");
}

QVariantList SourceSheet::typeOptions()
{
    auto option = [](const char *value, const char *label) {
        return QVariantMap{{QStringLiteral("value"), QString::fromLatin1(value)},
                           {QStringLiteral("label"), QString::fromLatin1(label)}};
    };
    return {option("db", "Database (Postgres)"), option("api", "Website / API"), option("google", "Google account")};
}

QCoro::Task<> SourceSheet::submit()
{
    if (!canSubmit())
        co_return;
    setBusy(true);
    setMessage(QString());
    // The form goes out whole; the fields of the types not shown are sent too.
    SourceForm sent = m_form;
    sent.business.clear();
    const QPointer<SourceSheet> alive(this);
    const Result<BridgeClient::SourceAdded> added = co_await m_bridge.addSource(std::move(sent));
    if (!alive)
        co_return;
    if (added.ok()) {
        setMessage(QStringLiteral("\u2713 ") + added.value().id + QStringLiteral(": ") + added.value().detail);
        // The admin URL was needed once, to create the read-only role; the header value is
        // the Bridge's to keep now. Neither stays here.
        for (QString *member : {&m_form.id, &m_form.name, &m_form.adminUrl, &m_form.baseUrl, &m_form.headerValue})
            member->clear();
        emit formChanged();
        if (m_refresh)
            m_refresh();
    } else if (!added.isCancelled()) {
        // Every member stays, so that the user can correct the form and send it again.
        setMessage(QStringLiteral("\u2717 ") + added.message());
    }
    setBusy(false);
}

void SourceSheet::setSourceId(const QString &v)
{
    const QString lowered = v.toLower();
    if (lowered == m_form.id && lowered != v) {
        emit formChanged(); // the field shows what was typed: have it read the stored id again
        return;
    }
    edit(m_form.id, lowered);
}

void SourceSheet::edit(QString &member, const QString &value)
{
    if (member == value)
        return;
    member = value;
    emit formChanged();
}

void SourceSheet::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
    emit formChanged(); // canSubmit
}

void SourceSheet::setMessage(const QString &message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}

} // namespace kelvo
