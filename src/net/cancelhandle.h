#pragma once

#include <QObject>

#include <memory>

namespace kelvo {

/// Aborts whatever request is pending under it. The owner cancels it; the request ends
/// with a cancelled result, which the owner tells apart from a failure.
class CancelHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        emit cancelRequested();
    }
    [[nodiscard]] bool isCancelled() const { return m_cancelled; }

signals:
    void cancelRequested();

private:
    bool m_cancelled = false;
};

using CancelHandlePtr = std::shared_ptr<CancelHandle>;

inline CancelHandlePtr makeCancelHandle()
{
    return std::make_shared<CancelHandle>();
}

} // namespace kelvo
