/*
 * Turns a date text in ISO or RFC 2822 form into a short local clock time, with month and day in
 * front unless it falls on the same local day as now.
 */
#include "formatdatetime.h"

namespace kelvo {

namespace {

QDateTime readDateTime(const QString &text)
{
    const QString trimmed = text.trimmed();
    for (const Qt::DateFormat format : {Qt::ISODateWithMs, Qt::RFC2822Date}) {
        QDateTime read = QDateTime::fromString(trimmed, format);
        // The replacement works on a copy, because the RFC 2822 attempt still needs the spaces of
        // the original.
        if (!read.isValid() && format == Qt::ISODateWithMs) // "2025-03-04 09:15" reads as ISO too
            read = QDateTime::fromString(QString(trimmed).replace(u' ', u'T'), format);
        if (read.isValid())
            return read;
    }
    return {};
}

} // namespace

QString formatDateTime(const QString &text, const QDateTime &now)
{
    const QDateTime read = readDateTime(text);
    if (!read.isValid())
        return text;
    const QDateTime local = read.toLocalTime();
    const QString clock = local.toString(QStringLiteral("HH:mm"));
    // Both sides are converted to local time first, since one moment can fall on different dates
    // in two zones.
    if (local.date() == now.toLocalTime().date())
        return clock;
    // month() counts from 1, so March reads index 2.
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(kMonths[local.date().month() - 1]))
        .arg(local.date().day())
        .arg(clock);
}

} // namespace kelvo
