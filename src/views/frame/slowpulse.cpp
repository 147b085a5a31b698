#include "slowpulse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo {

PulseClock &PulseClock::shared()
{
    // Lives as long as the process: pulses may outlive any object that could own it.
    static PulseClock *clock = new PulseClock;
    return *clock;
}

PulseClock::PulseClock()
{
    m_elapsed.start();
    m_time = [this] { return m_elapsed.elapsed(); };
    m_pacer.setRate(kRate);
    connect(&m_pacer, &world::FramePacer::frameDue, this, &PulseClock::tick);
}

void PulseClock::setTimeSource(TimeSource time)
{
    m_time = std::move(time);
}

void PulseClock::tick()
{
    const qint64 t = now();
    // A pulse's valueChanged may stop or start pulses; step a copy.
    const std::vector<SlowPulse *> pulses = m_pulses;
    for (SlowPulse *pulse : pulses)
        if (std::find(m_pulses.begin(), m_pulses.end(), pulse) != m_pulses.end())
            pulse->step(t);
}

void PulseClock::join(SlowPulse *pulse)
{
    m_pulses.push_back(pulse);
    m_pacer.start();
}

void PulseClock::leave(SlowPulse *pulse)
{
    std::erase(m_pulses, pulse);
    if (m_pulses.empty())
        m_pacer.stop();
}

SlowPulse::SlowPulse(QObject *parent)
    : QObject(parent)
{
}

SlowPulse::~SlowPulse()
{
    if (m_running)
        PulseClock::shared().leave(this);
}

void SlowPulse::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    PulseClock &clock = PulseClock::shared();
    if (running) {
        m_startMs = clock.now();
        clock.join(this);
    } else {
        clock.leave(this);
    }
    refresh();
    emit runningChanged();
}

void SlowPulse::setFrom(qreal from)
{
    setRangeField(m_from, from);
}

void SlowPulse::setTo(qreal to)
{
    setRangeField(m_to, to);
}

void SlowPulse::setPeriod(int milliseconds)
{
    setRangeField(m_period, std::max(1, milliseconds));
}

void SlowPulse::setShape(Shape shape)
{
    setRangeField(m_shape, shape);
}

qreal SlowPulse::valueAt(Shape shape, qreal from, qreal to, int period, qint64 elapsed)
{
    const qreal phase = qreal(elapsed % period) / period;
    const qreal travel = shape == Ramp ? phase : (1 - std::cos(2 * std::numbers::pi * phase)) / 2;
    return from + (to - from) * travel;
}

void SlowPulse::step(qint64 now)
{
    setValue(valueAt(m_shape, m_from, m_to, m_period, std::max<qint64>(0, now - m_startMs)));
}

void SlowPulse::refresh()
{
    if (m_running)
        step(PulseClock::shared().now());
    else
        setValue(m_from);
}

void SlowPulse::setValue(qreal value)
{
    if (m_value == value)
        return;
    m_value = value;
    emit valueChanged();
}

} // namespace kelvo
