import QtQuick
import QtQuick.Shapes
import Kelvo.Theme

// One gauge tile: a ring whose mint arc covers `fraction` of the circle from twelve
// o'clock clockwise, the number in its middle and the caption below. The arc grows from
// nothing when the tile appears.
Item {
    id: tile

    property string caption
    property var number: 0
    property real fraction: 0
    property real shown: 0

    implicitHeight: 86

    Component.onCompleted: shown = Qt.binding(() => tile.fraction)
    Behavior on shown {
        NumberAnimation { duration: 1200; easing.type: Easing.Bezier; easing.bezierCurve: [0.2, 0.8, 0.2, 1, 1, 1] }
    }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.03)
        border.width: 1
        border.color: Theme.line
    }

    // The 60-unit box of the ring drawn at 48 px: radius 25 → 20, stroke 5 → 4.
    Item {
        id: ring
        width: 48
        height: 48
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        layer.enabled: true
        layer.samples: 4

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: Qt.rgba(1, 1, 1, 0.08)
                strokeWidth: 4
                fillColor: "transparent"
                PathAngleArc { centerX: 24; centerY: 24; radiusX: 20; radiusY: 20; startAngle: 0; sweepAngle: 360 }
            }
            // The glow: the same arc wider and faint.
            ShapePath {
                strokeColor: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.22)
                strokeWidth: 9
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 24; centerY: 24; radiusX: 20; radiusY: 20; startAngle: -90; sweepAngle: 360 * tile.shown }
            }
            ShapePath {
                strokeColor: Theme.accent
                strokeWidth: 4
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 24; centerY: 24; radiusX: 20; radiusY: 20; startAngle: -90; sweepAngle: 360 * tile.shown }
            }
        }
    }
    Text {
        anchors.centerIn: ring
        text: tile.number
        color: Theme.text
        font.family: Theme.displayFont
        font.pixelSize: 15
        font.weight: Font.Bold
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: ring.bottom
        anchors.topMargin: 6
        text: tile.caption
        color: Theme.muted
        font.family: Theme.monoFont
        font.pixelSize: 9
        font.letterSpacing: 9 * 0.14
    }
}
