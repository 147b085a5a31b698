#include "keyhold.h"

#include <QKeyEvent>

namespace kelvo {

KeyHold::KeyHold(int graceMs, QObject *parent) : QObject(parent)
{
    m_grace.setSingleShot(true);
    m_grace.setInterval(graceMs);
    // A press already queued behind a long frame is handled only after the timers of the
    // same turn of the event loop: decide one turn later.
    connect(&m_grace, &QTimer::timeout, this, [this] {
        m_confirming = true;
        QMetaObject::invokeMethod(this, [this] {
            if (m_confirming)
                end();
        }, Qt::QueuedConnection);
    });
}

bool KeyHold::press(const QKeyEvent &key)
{
    if (m_held) {
        const bool releasePending = m_grace.isActive() || m_confirming;
        if (!releasePending || key.timestamp() == m_releasedAt) {
            // A repeat: its release (if any) came at the same instant, and was not the user's.
            m_grace.stop();
            m_confirming = false;
            return false;
        }
        end(); // let go and pressed again quickly: two holds
    }
    // A repeat's press without a hold: the hold began where we could not see it (another
    // window had the keyboard) or was cancelled; it starts nothing.
    if (key.isAutoRepeat())
        return false;
    m_held = true;
    return true;
}

void KeyHold::release(const QKeyEvent &key)
{
    if (!m_held || key.isAutoRepeat())
        return;
    m_releasedAt = key.timestamp();
    m_grace.start();
}

void KeyHold::cancel()
{
    if (m_held)
        end();
}

void KeyHold::end()
{
    m_grace.stop();
    m_confirming = false;
    m_held = false;
    emit released();
}

} // namespace kelvo
