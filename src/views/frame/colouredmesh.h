#pragma once

#include <QColor>
#include <QPointF>
#include <QSGGeometry>

class QSGGeometryNode;

namespace kelvo {

/// A scene-graph node that draws indexed triangles with a colour per vertex: the cheapest
/// way to draw soft gradients on a software rasteriser. It owns its geometry and material.
QSGGeometryNode *newColouredMesh(int vertexCount, int indexCount);

/// Places a vertex and gives it `colour` at `opacity` (on top of the colour's own alpha),
/// premultiplied as the material takes it.
void setColouredVertex(QSGGeometry::ColoredPoint2D &vertex, QPointF at, const QColor &colour, qreal opacity);

} // namespace kelvo
