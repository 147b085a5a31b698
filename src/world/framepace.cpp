#include "framepace.h"

#include <algorithm>
#include <cmath>

namespace kelvo::world {

double FramePace::plausibleScreenRate(double hz)
{
    return std::isfinite(hz) && hz >= 20 && hz <= 500 ? hz : 60.0;
}

double FramePace::rate(const PaceInputs &in)
{
    if (!in.shown)
        return 0;
    const double screen = plausibleScreenRate(in.screenRate);
    if (!in.calm)
        return in.covered ? std::min(kCalmRate, screen) : screen;
    if (in.covered || !in.windowActive)
        return 0;
    return std::min(kCalmRate, screen);
}

} // namespace kelvo::world
