#include "framepacer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kelvo::world {

namespace {

double steadyMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

FramePacer::FramePacer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::tick);
}

double FramePacer::nextBeat(double nowMs, double periodMs)
{
    return (std::floor(nowMs / periodMs) + 1) * periodMs;
}

void FramePacer::setRate(double hz)
{
    const double period = 1000.0 / ((std::isfinite(hz) && hz >= 1 && hz <= 500) ? hz : 60.0);
    if (period == m_period)
        return;
    const bool faster = period < m_period;
    m_period = period;
    if (faster && m_timer.isActive()) {
        const double now = steadyMs();
        m_deadline = nextBeat(now, period) - period; // the beat just passed
        m_timer.start(0);
    }
}

void FramePacer::start()
{
    if (m_timer.isActive())
        return;
    const double now = steadyMs();
    scheduleAt(nextBeat(now, m_period), now);
}

void FramePacer::stop()
{
    m_timer.stop();
}

void FramePacer::tick()
{
    emit frameDue();
    const double now = steadyMs();
    // The beat after the one just due; a deadline left from another rate snaps to this
    // rate's grid.
    double next = nextBeat(m_deadline + m_period / 2, m_period);
    // After a stall, start counting afresh instead of firing a burst to catch up.
    if (next < now)
        next = nextBeat(now, m_period);
    scheduleAt(next, now);
}

void FramePacer::scheduleAt(double deadline, double now)
{
    m_deadline = deadline;
    m_timer.start(std::max(0, int(std::lround(deadline - now))));
}

} // namespace kelvo::world
