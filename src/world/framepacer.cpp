#include "framepacer.h"

#include <algorithm>
#include <cmath>

namespace kelvo::world {

FramePacer::FramePacer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &FramePacer::tick);
}

void FramePacer::setRate(double hz)
{
    const double period = 1000.0 / ((std::isfinite(hz) && hz >= 1 && hz <= 500) ? hz : 60.0);
    if (period == m_period)
        return;
    const bool faster = period < m_period;
    m_period = period;
    if (faster && m_timer.isActive()) {
        m_deadline = double(m_clock.nsecsElapsed()) / 1e6;
        m_timer.start(0);
    }
}

void FramePacer::start()
{
    if (m_timer.isActive())
        return;
    m_clock.start();
    m_deadline = 0;
    scheduleNext();
}

void FramePacer::stop()
{
    m_timer.stop();
}

void FramePacer::tick()
{
    emit frameDue();
    scheduleNext();
}

void FramePacer::scheduleNext()
{
    const double now = double(m_clock.nsecsElapsed()) / 1e6;
    m_deadline += m_period;
    // After a stall, start counting afresh instead of firing a burst to catch up.
    if (m_deadline < now)
        m_deadline = now + m_period;
    m_timer.start(std::max(0, int(std::lround(m_deadline - now))));
}

} // namespace kelvo::world
