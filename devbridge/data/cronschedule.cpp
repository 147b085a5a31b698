/*
 * Parses cron expressions and finds the nearest matching minute before or after a given time.
 * Parsing turns each field into a bit set, indexed by the value itself, so matching is a matter of
 * testing bits. Both searches walk day by day, let dayMatches() rule out days cheaply, and scan
 * hours and minutes only on days that pass. Only the day they start on is limited by the time of
 * day; later steps scan whole days.
 */
#include "cronschedule.h"

#include <QStringList>

namespace devbridge {

namespace {

constexpr int searchDays = 5 * 366 + 1; // long enough to find a 29 February

// Parses one field into the set of allowed values; false when it is malformed.
template<size_t N>
bool parseField(const QString &field, int low, int high, std::bitset<N> *allowed, bool *isAny)
{
    *isAny = field == QLatin1String("*");
    for (const QString &item : field.split(u',')) {
        QString range = item;
        int step = 1;
        if (const qsizetype slash = item.indexOf(u'/'); slash >= 0) {
            bool ok = false;
            step = item.mid(slash + 1).toInt(&ok);
            if (!ok || step <= 0)
                return false;
            range = item.left(slash);
        }
        int first = low;
        int last = high;
        if (range != QLatin1String("*")) {
            const QStringList bounds = range.split(u'-');
            bool okFirst = false;
            bool okLast = true;
            first = bounds.at(0).toInt(&okFirst);
            // A lone value is a range of one. Empty items, as in "1,,2", fail the number
            // conversion and reject the whole field.
            last = bounds.size() == 2 ? bounds.at(1).toInt(&okLast) : first;
            if (bounds.size() > 2 || !okFirst || !okLast || first < low || last > high || first > last)
                return false;
        }
        // Counting starts at the lower bound, so "10-30/10" allows 10, 20 and 30. The bit set must
        // have more than `high` bits, as set() throws beyond its size.
        for (int value = first; value <= last; value += step)
            allowed->set(size_t(value));
    }
    return true;
}

} // namespace

std::optional<CronSchedule> CronSchedule::parse(const QString &expression)
{
    const QStringList fields = expression.simplified().split(u' ');
    if (fields.size() != 5)
        return std::nullopt;
    CronSchedule schedule;
    bool any = false;
    std::bitset<8> daysOfWeek; // cron allows 7 for Sunday too
    if (!parseField(fields[0], 0, 59, &schedule.m_minutes, &any)
        || !parseField(fields[1], 0, 23, &schedule.m_hours, &any)
        || !parseField(fields[2], 1, 31, &schedule.m_daysOfMonth, &schedule.m_anyDayOfMonth)
        || !parseField(fields[3], 1, 12, &schedule.m_months, &any)
        || !parseField(fields[4], 0, 7, &daysOfWeek, &schedule.m_anyDayOfWeek)) {
        return std::nullopt;
    }
    // Folds 7 into 0, so "5-7" ends up as Friday, Saturday and Sunday (bits 5, 6 and 0).
    for (int day = 0; day < 7; ++day)
        schedule.m_daysOfWeek.set(size_t(day), daysOfWeek.test(size_t(day)) || (day == 0 && daysOfWeek.test(7)));
    return schedule;
}

bool CronSchedule::dayMatches(const QDate &date) const
{
    if (!m_months.test(size_t(date.month())))
        return false;
    const bool domMatch = m_daysOfMonth.test(size_t(date.day()));
    // Qt numbers Monday 1 to Sunday 7; the remainder moves Sunday to 0 and leaves the others
    // alone.
    const bool dowMatch = m_daysOfWeek.test(size_t(date.dayOfWeek() % 7));
    // As in cron: when both day fields are restricted, either one may match.
    if (!m_anyDayOfMonth && !m_anyDayOfWeek)
        return domMatch || dowMatch;
    // A "*" field has all its bits set, so here the result depends on the restricted field alone.
    return domMatch && dowMatch;
}

std::optional<QDateTime> CronSchedule::firstOnDay(const QDate &date, const QTime &from) const
{
    for (int hour = from.hour(); hour < 24; ++hour) {
        if (!m_hours.test(size_t(hour)))
            continue;
        // Only the starting hour begins at the given minute. With hours 10 and 11, minutes 0 and
        // 30, and a start of 10:45, hour 10 gives nothing and 11:00 is found.
        for (int minute = hour == from.hour() ? from.minute() : 0; minute < 60; ++minute) {
            if (m_minutes.test(size_t(minute)))
                return QDateTime(date, QTime(hour, minute), Qt::UTC);
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> CronSchedule::lastOnDay(const QDate &date, const QTime &until) const
{
    for (int hour = until.hour(); hour >= 0; --hour) {
        if (!m_hours.test(size_t(hour)))
            continue;
        for (int minute = hour == until.hour() ? until.minute() : 59; minute >= 0; --minute) {
            if (m_minutes.test(size_t(minute)))
                return QDateTime(date, QTime(hour, minute), Qt::UTC);
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> CronSchedule::nextAfter(const QDateTime &after) const
{
    const QDateTime utc = after.toUTC();
    // Cutting the seconds and adding a minute makes the search strictly later: 10:15:00 and
    // 10:15:30 both start at 10:16. From 23:59 this moves to the next day, so the loop counts from
    // start's date.
    const QDateTime start = QDateTime(utc.date(), QTime(utc.time().hour(), utc.time().minute()), Qt::UTC)
                                .addSecs(60);
    for (int offset = 0; offset < searchDays; ++offset) {
        const QDate date = start.date().addDays(offset);
        if (!dayMatches(date))
            continue;
        if (auto found = firstOnDay(date, offset == 0 ? start.time() : QTime(0, 0)))
            return found;
    }
    // Reached by expressions that parse but never occur, such as "0 0 31 2 *".
    return std::nullopt;
}

std::optional<QDateTime> CronSchedule::lastAtOrBefore(const QDateTime &time) const
{
    const QDateTime utc = time.toUTC();
    for (int offset = 0; offset < searchDays; ++offset) {
        const QDate date = utc.date().addDays(-offset);
        if (!dayMatches(date))
            continue;
        // The current minute is included and seconds play no part, so 10:15:30 can still return
        // 10:15.
        if (auto found = lastOnDay(date, offset == 0 ? utc.time() : QTime(23, 59)))
            return found;
    }
    return std::nullopt;
}

} // namespace devbridge
