#include "worldcamera.h"

#include <cmath>

namespace kelvo::world {

QMatrix4x4 WorldCamera::view() const
{
    QMatrix4x4 m;
    m.lookAt(position, QVector3D(0, 0, 0), QVector3D(0, 1, 0));
    return m;
}

QMatrix4x4 WorldCamera::projection() const
{
    QMatrix4x4 m;
    m.perspective(kFieldOfViewY, aspect, kNear, kFar);
    return m;
}

QVector3D WorldCamera::project(const QVector3D &world) const
{
    const QVector4D clip = projection() * view() * QVector4D(world, 1.0f);
    return clip.toVector3D() / clip.w();
}

std::optional<float> WorldCamera::hitDistance(QPointF ndc, const QVector3D &centre, float radius) const
{
    const QMatrix4x4 inverse = (projection() * view()).inverted();
    const QVector3D far = inverse.map(QVector3D(float(ndc.x()), float(ndc.y()), 1.0f));
    const QVector3D direction = (far - position).normalized();

    // |o + s·d − c|² = r² with |d| = 1: s² + 2·s·b + c = 0.
    const QVector3D toOrigin = position - centre;
    const float b = QVector3D::dotProduct(toOrigin, direction);
    const float c = toOrigin.lengthSquared() - radius * radius;
    const float discriminant = b * b - c;
    if (discriminant < 0)
        return std::nullopt;
    const float root = std::sqrt(discriminant);
    const float nearHit = -b - root;
    const float farHit = -b + root;
    if (nearHit >= 0)
        return nearHit;
    if (farHit >= 0)
        return 0.0f; // the camera sits inside the sphere
    return std::nullopt;
}

} // namespace kelvo::world
