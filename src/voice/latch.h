#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

namespace kelvo {

/// A one-shot event that a coroutine can wait for, whether it happens before or during
/// the wait. The waiter resumes from the event loop, never inside open(); whoever waits
/// must keep the latch alive (hold it by shared_ptr) until it resumes.
///
/// Why not await any signal with qCoro()? QCoro 0.8 resumes through a queued connection
/// that it disconnects only on delivery: a signal emitted twice before the waiter runs
/// delivers twice, and the second delivery resumes a coroutine that has moved on (a
/// crash). A latch emits once, so its waiter is resumed exactly once.
class Latch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool isOpen() const { return m_open; }
    void open();
    [[nodiscard]] QCoro::Task<> wait();

signals:
    void opened();

private:
    bool m_open = false;
};

} // namespace kelvo
