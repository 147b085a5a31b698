#pragma once

#include <QMatrix4x4>
#include <QPointF>
#include <QVector3D>

#include <optional>

namespace kelvo::world {

/// A perspective camera that always looks at the origin, with the projections the scene
/// needs: world to device coordinates for labels, and device coordinates to a ray for picks.
class WorldCamera {
public:
    static constexpr float kFieldOfViewY = 38.0f; // degrees
    static constexpr float kNear = 0.1f;
    static constexpr float kFar = 100.0f;

    QVector3D position{0, 0, 11};
    float aspect = 1;

    [[nodiscard]] QMatrix4x4 view() const;
    [[nodiscard]] QMatrix4x4 projection() const;

    /// A world point in normalised device coordinates; z above 1 means behind the camera
    /// or beyond the far plane.
    [[nodiscard]] QVector3D project(const QVector3D &world) const;

    /// Distance along the ray from the camera through `ndc` to the first crossing of the
    /// sphere, if it crosses it in front of the camera.
    [[nodiscard]] std::optional<float> hitDistance(QPointF ndc, const QVector3D &centre, float radius) const;
};

} // namespace kelvo::world
