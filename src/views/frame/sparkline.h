#pragma once

#include <QColor>
#include <QList>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QVariantList>

#include <optional>

namespace kelvo {

/// A small line chart of a series: the line, the area under it fading downwards, and a
/// dot on the last point. It sits 8 px below whatever is above it and draws 44 px high.
class Sparkline : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    /// Numbers in drawing order.
    Q_PROPERTY(QVariantList values READ values WRITE setValues NOTIFY valuesChanged)
    /// A six-digit colour code such as "#7FE3B6".
    Q_PROPERTY(QString colour READ colour WRITE setColour NOTIFY colourChanged)

public:
    static constexpr double kGap = 8;
    static constexpr double kDrawHeight = 44;

    /// The geometry in drawing units (twice the displayed size, W × H).
    struct Shape {
        QPolygonF line;
        QPolygonF area; // the line closed along the bottom edge
        QPointF last;
    };
    /// None for fewer than two numbers.
    static std::optional<Shape> shape(const QList<double> &values, double w, double h);

    explicit Sparkline(QQuickItem *parent = nullptr);

    [[nodiscard]] QVariantList values() const { return m_values; }
    void setValues(const QVariantList &values);
    [[nodiscard]] QString colour() const { return m_colour; }
    void setColour(const QString &colour);

    void paint(QPainter *painter) override;

signals:
    void valuesChanged();
    void colourChanged();

private:
    QVariantList m_values;
    QString m_colour = QStringLiteral("#7FE3B6");
};

} // namespace kelvo
