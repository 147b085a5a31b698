#pragma once

#include <vector>

namespace kelvo::world {

/// The points of one orb, laid on latitude rings: x, y, z and a random number in [0, 1)
/// per point, interleaved, built once and never changed.
class OrbGeometry {
public:
    static constexpr int kFloatsPerPoint = 4;

    /// `seed` feeds the per-point random numbers, so every rebuild looks fresh but a test
    /// can repeat one.
    OrbGeometry(int rows, float radius, unsigned seed);

    [[nodiscard]] int rows() const { return m_rows; }
    [[nodiscard]] float radius() const { return m_radius; }
    [[nodiscard]] int pointCount() const { return int(m_points.size() / kFloatsPerPoint); }
    [[nodiscard]] const std::vector<float> &points() const { return m_points; }

    /// How many points a field of `rows` rows has.
    static int pointCountFor(int rows);

private:
    int m_rows;
    float m_radius;
    std::vector<float> m_points;
};

} // namespace kelvo::world
