#include "orbgeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace kelvo::world {

namespace {

double latitude(int ring, int rows)
{
    return std::numbers::pi * (double(ring) / rows - 0.5);
}

// Rings shrink toward the poles but never below six points.
int pointsOnRing(int ring, int rows)
{
    return std::max(6, int(std::floor(2.0 * rows * std::cos(latitude(ring, rows)) + 0.5)));
}

} // namespace

int OrbGeometry::pointCountFor(int rows)
{
    int count = 0;
    for (int d = 1; d < rows; ++d)
        count += pointsOnRing(d, rows);
    return count;
}

OrbGeometry::OrbGeometry(int rows, float radius, unsigned seed)
    : m_rows(rows)
    , m_radius(radius)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    m_points.reserve(size_t(pointCountFor(rows)) * kFloatsPerPoint);
    for (int d = 1; d < rows; ++d) {
        const double phi = latitude(d, rows);
        const int p = pointsOnRing(d, rows);
        // Odd rings sit half a step round so that neighbouring rings interleave.
        const double offset = (d % 2 == 1) ? std::numbers::pi / p : 0.0;
        for (int k = 0; k < p; ++k) {
            const double theta = 2.0 * std::numbers::pi * k / p + offset;
            m_points.push_back(float(radius * std::cos(phi) * std::cos(theta)));
            m_points.push_back(float(radius * std::sin(phi)));
            m_points.push_back(float(radius * std::cos(phi) * std::sin(theta)));
            m_points.push_back(std::min(unit(random), std::nextafter(1.0f, 0.0f)));
        }
    }
}

} // namespace kelvo::world
