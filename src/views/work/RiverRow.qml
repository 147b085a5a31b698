import QtQuick
import Kelvo.Views
import QtQuick.Shapes
import Kelvo.Theme

// One row of the river, centred on its height: the time label, the dot on the line and
// the card. Cards rise into place one after the other when the pane opens.
Item {
    id: row

    required property var entry
    // Counted from 1; rows beyond the seventh start with the seventh.
    property int order: 1

    readonly property bool isNow: entry.kind === "now"
    readonly property bool isNext: entry.kind === "next"
    readonly property color mint: "#7FE3B6"
    readonly property color salmon: Theme.bad

    height: 54

    Text {
        width: 52
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignRight
        text: row.entry.time
        color: row.isNow ? row.mint : Theme.muted
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.letterSpacing: 10 * 0.12
        font.capitalization: Font.AllUppercase
    }

    // The dot, 15 px, centred on the line 76 px in.
    Item {
        x: 76 - 7.5
        width: 15
        height: 15
        anchors.verticalCenter: parent.verticalCenter

        // A glowing ball for a run.
        Rectangle {
            visible: row.entry.kind === "run"
            anchors.centerIn: parent
            width: 23
            height: 23
            radius: width / 2
            color: row.entry.failed ? Qt.rgba(240 / 255, 154 / 255, 140 / 255, 0.22)
                                    : Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.22)
        }
        Rectangle {
            visible: row.entry.kind === "run"
            anchors.fill: parent
            radius: width / 2
            color: row.entry.failed ? row.salmon : row.mint
        }
        // A pulsing ring for now.
        Rectangle {
            visible: row.isNow
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: row.mint
            scale: ringPulse.value
            SlowPulse {
                id: ringPulse
                running: row.isNow
                from: 1
                to: 1.25
                period: 1800
            }
        }
        // A dashed ring for what comes next.
        Shape {
            visible: row.isNext
            anchors.fill: parent
            ShapePath {
                strokeColor: row.mint
                strokeWidth: 1.5
                strokeStyle: ShapePath.DashLine
                dashPattern: [2, 2]
                fillColor: "transparent"
                PathAngleArc { centerX: 7.5; centerY: 7.5; radiusX: 6.5; radiusY: 6.5; sweepAngle: 360 }
            }
        }
    }

    Item {
        id: card
        objectName: "riverCard:" + row.entry.kind + ":" + row.entry.title
        x: 106
        width: row.width - 106
        height: row.height
        opacity: 0
        transform: Translate { id: rise; y: 14 }

        // Presses on a card do not close the pane.
        MouseArea { anchors.fill: parent }

        SequentialAnimation {
            running: true
            PauseAnimation { duration: 50 + 80 * (Math.min(row.order, 7) - 1) }
            ParallelAnimation {
                NumberAnimation { target: card; property: "opacity"; to: 1; duration: 600; easing.type: Easing.OutCubic }
                NumberAnimation { target: rise; property: "y"; to: 0; duration: 600; easing.type: Easing.OutCubic }
            }
        }

        // The now card's glow.
        Rectangle {
            visible: row.isNow
            anchors.fill: parent
            anchors.margins: -4
            radius: 16
            color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.06)
        }
        Rectangle {
            visible: !row.isNext
            anchors.fill: parent
            radius: 12
            color: row.isNow ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.07) : Qt.rgba(1, 1, 1, 0.035)
            border.width: 1
            border.color: row.isNow ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.55)
                        : row.entry.failed ? Qt.rgba(240 / 255, 154 / 255, 140 / 255, 0.3) : Theme.line
        }
        Shape {
            visible: row.isNext
            anchors.fill: parent
            ShapePath {
                strokeColor: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.35)
                strokeWidth: 1
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 4]
                fillColor: "transparent"
                startX: 0.5; startY: 0.5
                PathLine { x: card.width - 0.5; y: 0.5 }
                PathLine { x: card.width - 0.5; y: card.height - 0.5 }
                PathLine { x: 0.5; y: card.height - 0.5 }
                PathLine { x: 0.5; y: 0.5 }
            }
        }

        Text {
            id: status
            anchors.right: parent.right
            anchors.rightMargin: 14
            y: 10
            text: row.entry.statusText
            color: row.entry.failed ? row.salmon : row.mint
            font.family: Theme.monoFont
            font.pixelSize: 9
            font.letterSpacing: 9 * 0.12
        }
        Text {
            x: 14
            y: 9
            width: status.x - x - 10
            elide: Text.ElideRight
            text: row.entry.title
            color: row.isNext ? Qt.rgba(237 / 255, 239 / 255, 242 / 255, 0.62) : Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            x: 14
            y: 29
            width: parent.width - 28
            elide: Text.ElideRight
            maximumLineCount: 1
            text: row.entry.sub
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 12
        }
    }
}
