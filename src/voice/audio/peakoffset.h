#pragma once

#include <algorithm>

namespace kelvo {

/// Where, between −0.5 and 0.5 of a step from the middle one, the peak lies of a parabola
/// through three equally spaced values of which the middle one is the largest; 0 when they
/// do not curve down.
inline double peakOffset(double left, double middle, double right)
{
    const double curve = left - 2 * middle + right;
    return curve < 0 ? std::clamp(0.5 * (left - right) / curve, -0.5, 0.5) : 0.0;
}

} // namespace kelvo
