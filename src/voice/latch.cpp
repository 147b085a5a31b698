/*
 * Remembers that it was opened, so a later wait does not need the signal.
 */
#include "latch.h"

#include <qcoro/qcorosignal.h>

namespace kelvo {

void Latch::open()
{
    if (m_open)
        return;
    m_open = true;
    emit opened();
}

QCoro::Task<> Latch::wait()
{
    if (!m_open)
        co_await qCoro(this, &Latch::opened);
}

} // namespace kelvo
