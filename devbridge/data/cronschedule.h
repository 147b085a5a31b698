#pragma once

#include <QDateTime>
#include <QString>

#include <bitset>
#include <optional>

namespace devbridge {

/// A five-field cron expression (minute hour day-of-month month day-of-week) with "*",
/// "*/n", "a", "a-b", "a-b/n" and comma lists; evaluated in UTC. The demo automations
/// derive their next and previous run times from it, so they stay plausible on any day.
class CronSchedule
{
public:
    static std::optional<CronSchedule> parse(const QString &expression);

    // The first matching minute strictly after `after`, or none within five years.
    [[nodiscard]] std::optional<QDateTime> nextAfter(const QDateTime &after) const;
    // The last matching minute at or before `time`, or none within five years.
    [[nodiscard]] std::optional<QDateTime> lastAtOrBefore(const QDateTime &time) const;

private:
    [[nodiscard]] bool dayMatches(const QDate &date) const;
    [[nodiscard]] std::optional<QDateTime> firstOnDay(const QDate &date, const QTime &from) const;
    [[nodiscard]] std::optional<QDateTime> lastOnDay(const QDate &date, const QTime &until) const;

    std::bitset<60> m_minutes;
    std::bitset<24> m_hours;
    std::bitset<32> m_daysOfMonth;
    std::bitset<13> m_months;
    std::bitset<7> m_daysOfWeek; // 0 = Sunday
    bool m_anyDayOfMonth = true;
    bool m_anyDayOfWeek = true;
};

} // namespace devbridge
