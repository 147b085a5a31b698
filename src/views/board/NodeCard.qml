import QtQuick
import Kelvo.Views
import QtQuick.Shapes
import Kelvo.Theme

// One node of the pipeline canvas: a light, the operator, the node label, a text line of
// at most two lines and a footer. Working nodes blink; skipped ones are faint with a
// dashed border; the selected one has an accent border.
Rectangle {
    id: card

    // id, label, operatorName, state, textLine, footer, selected
    property var node: ({})
    signal clicked()

    readonly property string nodeState: node.state ?? "idle"
    readonly property color stateColour: BoardPalette.stateColour(nodeState)

    radius: 10
    color: Qt.rgba(14 / 255, 17 / 255, 22 / 255, 0.94)
    border.width: nodeState === "skipped" ? 0 : 1
    border.color: node.selected ? Theme.accent
                : nodeState === "idle" ? Theme.line2
                : Qt.rgba(stateColour.r, stateColour.g, stateColour.b, 0.45)
    opacity: nodeState === "skipped" ? 0.5 : pulse.value

    SlowPulse {
        id: pulse
        running: card.nodeState === "working" && card.visible
        from: 1
        to: 0.55
        period: 1000
    }

    Loader {
        anchors.fill: parent
        active: card.nodeState === "skipped"
        sourceComponent: Shape {
            ShapePath {
                readonly property real w: card.width - 1
                readonly property real h: card.height - 1
                readonly property real r: card.radius
                strokeColor: card.node.selected ? Theme.accent : Qt.rgba(1, 1, 1, 0.3)
                strokeWidth: 1
                strokeStyle: ShapePath.DashLine
                dashPattern: [4, 3]
                fillColor: "transparent"
                PathSvg {
                    path: "M %1 0.5 H %2 A %3 %3 0 0 1 %4 %5 V %6 A %3 %3 0 0 1 %2 %7 H %1 A %3 %3 0 0 1 0.5 %6 V %5 A %3 %3 0 0 1 %1 0.5 Z"
                          .arg(parent.r + 0.5).arg(parent.w - parent.r).arg(parent.r).arg(parent.w).arg(parent.r + 0.5)
                          .arg(parent.h - parent.r).arg(parent.h)
                }
            }
        }
    }

    Column {
        x: 8
        y: 7
        width: card.width - 16
        spacing: 3
        Item {
            width: parent.width
            height: 13
            Rectangle {
                id: light
                anchors.verticalCenter: parent.verticalCenter
                width: 6
                height: 6
                radius: 3
                color: card.stateColour
            }
            Text {
                anchors.left: light.right
                anchors.leftMargin: 5
                anchors.right: label.left
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                text: card.node.operatorName ?? ""
                elide: Text.ElideRight
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Text {
                id: label
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.node.label ?? ""
                color: Theme.dim
                font.family: Theme.monoFont
                font.pixelSize: 7
                font.letterSpacing: 0.6
            }
        }
        Text {
            objectName: "nodeText:" + (card.node.id ?? "")
            width: parent.width
            height: 28
            text: card.node.textLine ?? ""
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 10
        }
        Text {
            objectName: "nodeFooter:" + (card.node.id ?? "")
            text: card.node.footer ?? ""
            color: card.nodeState === "idle" || card.nodeState === "skipped" ? Theme.dim : card.stateColour
            font.family: Theme.monoFont
            font.pixelSize: 8
            font.letterSpacing: 1
        }
    }

    MouseArea {
        objectName: "node:" + (card.node.id ?? "")
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: (card.node.label ?? "") + " " + (card.node.operatorName ?? "")
        Accessible.onPressAction: card.clicked()
        Keys.onReturnPressed: card.clicked()
        Keys.onEnterPressed: card.clicked()
        Keys.onSpacePressed: card.clicked()
        FocusRing { cornerRadius: 12 }
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }
}
