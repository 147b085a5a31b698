/*
 * One timer, started by the first call, serves all later calls as well.
 */
#include "monotonicclock.h"

#include <QElapsedTimer>

namespace kelvo {

double monotonicMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(clock.nsecsElapsed()) / 1e6;
}

} // namespace kelvo
