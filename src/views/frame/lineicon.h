#pragma once

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>

namespace kelvo {

/// The line icons of the navigation rail, drawn on a 24-unit grid with a 1.6 stroke,
/// round caps and joins: "world", "team", "operator", "work", "sources", "knowledge",
/// "inbox", "settings".
class LineIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    /// The strokes of an icon on the 24-unit grid; empty for an unknown name.
    static QPainterPath path(const QString &name);

    explicit LineIcon(QQuickItem *parent = nullptr);

    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString &name);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void nameChanged();
    void colorChanged();

private:
    QString m_name;
    QColor m_color = Qt::white;
};

} // namespace kelvo
