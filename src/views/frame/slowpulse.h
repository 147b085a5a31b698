#pragma once

#include "framepacer.h"

#include <QElapsedTimer>
#include <QObject>
#include <QQmlEngine>

#include <functional>
#include <vector>

namespace kelvo {

class SlowPulse;

/// The one clock that every running SlowPulse steps on, 15 times a second. A screen full of
/// breathing lights then redraws the window 15 times a second, all of them in the same frame,
/// instead of at the display's rate; its beats fall on the world's frames whenever the world
/// moves too. The clock ticks only while a pulse runs.
class PulseClock : public QObject {
    Q_OBJECT

public:
    static constexpr double kRate = 15;

    /// Milliseconds from any fixed point.
    using TimeSource = std::function<qint64()>;

    static PulseClock &shared();

    [[nodiscard]] qint64 now() const { return m_time(); }
    [[nodiscard]] bool isTicking() const { return m_pacer.isActive(); }
    /// Moves every running pulse to the present reading of the time source.
    void tick();

    /// For tests: replaces the time source.
    void setTimeSource(TimeSource time);

private:
    friend class SlowPulse;
    PulseClock();
    void join(SlowPulse *pulse);
    void leave(SlowPulse *pulse);

    QElapsedTimer m_elapsed;
    TimeSource m_time;
    world::FramePacer m_pacer;
    std::vector<SlowPulse *> m_pulses;
};

/// An endless, slow value for a small status mark: a light that breathes, a ring that swells,
/// a dash that flows. It moves from `from` towards `to` and, as a wave, back again over one
/// period; as a ramp it starts over from `from`. Stopped, it rests at `from`.
class SlowPulse : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(qreal from READ from WRITE setFrom NOTIFY rangeChanged)
    Q_PROPERTY(qreal to READ to WRITE setTo NOTIFY rangeChanged)
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY rangeChanged)
    Q_PROPERTY(Shape shape READ shape WRITE setShape NOTIFY rangeChanged)
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged)

public:
    enum Shape { Wave, Ramp };
    Q_ENUM(Shape)

    explicit SlowPulse(QObject *parent = nullptr);
    ~SlowPulse() override;

    [[nodiscard]] bool running() const { return m_running; }
    void setRunning(bool running);
    [[nodiscard]] qreal from() const { return m_from; }
    void setFrom(qreal from);
    [[nodiscard]] qreal to() const { return m_to; }
    void setTo(qreal to);
    [[nodiscard]] int period() const { return m_period; }
    void setPeriod(int milliseconds);
    [[nodiscard]] Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    [[nodiscard]] qreal value() const { return m_value; }

    /// The value `elapsed` milliseconds after the start.
    [[nodiscard]] static qreal valueAt(Shape shape, qreal from, qreal to, int period, qint64 elapsed);

signals:
    void runningChanged();
    void rangeChanged();
    void valueChanged();

private:
    friend class PulseClock;
    template <typename T>
    void setRangeField(T &field, T value)
    {
        if (field == value)
            return;
        field = value;
        emit rangeChanged();
        refresh();
    }
    void step(qint64 now);
    /// The value for the present moment, after a property changed.
    void refresh();
    void setValue(qreal value);

    bool m_running = false;
    qreal m_from = 0;
    qreal m_to = 1;
    int m_period = 1000;
    Shape m_shape = Wave;
    qreal m_value = 0;
    qint64 m_startMs = 0;
};

} // namespace kelvo
