#pragma once

#include <QElapsedTimer>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVector>
#include <qqmlintegration.h>

namespace kelvo {

/// The points of the voice dock's wave for a surface of width w and height h at t seconds
/// after the last change of state: a sine pair under a bell-shaped envelope whose height
/// and speed follow the state.
QVector<QPointF> wavePoints(const QString &state, double w, double h, double t);

/// The voice dock's animated wave. It is drawn at twice its size for sharp lines; its
/// clock starts again whenever the assistant's state changes. It moves on when told to
/// (advance), on the beat of the window's other motion, so that it never asks for frames
/// of its own: a timer of its own kept the whole window drawing at the full rate.
class VoiceWave : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString state READ state WRITE setState NOTIFY stateChanged)

public:
    explicit VoiceWave(QQuickItem *parent = nullptr);

    [[nodiscard]] QString state() const { return m_state; }
    void setState(const QString &state);
    void paint(QPainter *painter) override;

    /// Draws the wave as it stands now, in the next frame.
    Q_INVOKABLE void advance() { update(); }

signals:
    void stateChanged();

private:
    QString m_state = QStringLiteral("offline");
    QElapsedTimer m_clock;
};

} // namespace kelvo
