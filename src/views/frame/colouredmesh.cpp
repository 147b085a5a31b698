/*
 * Makes a triangle-mesh node with room for a fixed number of vertices and indices, and turns a
 * colour and opacity into a premultiplied vertex. The caller writes the vertices and indices after
 * creation.
 */
#include "colouredmesh.h"

#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>

namespace kelvo {

QSGGeometryNode *newColouredMesh(int vertexCount, int indexCount)
{
    auto *node = new QSGGeometryNode;
    // Indices are 16 bits wide, so a mesh can address at most 65536 vertices.
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), vertexCount, indexCount,
                                     QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

void setColouredVertex(QSGGeometry::ColoredPoint2D &vertex, QPointF at, const QColor &colour, qreal opacity)
{
    const qreal a = std::clamp(colour.alphaF() * opacity, 0.0, 1.0);
    // A channel of 1.0 at alpha 0.5 and opacity 0.5 becomes 0.25 * 255, rounded to 64; passing 1.0
    // yields the alpha byte itself.
    const auto channel = [a](qreal c) { return uchar(std::lround(std::clamp(c, 0.0, 1.0) * a * 255)); };
    vertex.set(float(at.x()), float(at.y()), channel(colour.redF()), channel(colour.greenF()), channel(colour.blueF()),
               channel(1.0));
}

} // namespace kelvo
