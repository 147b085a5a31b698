import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Operator

// The selected mission's team as a pipeline: the six edges under the six node cards on a
// faint mint grid, and under it the selected node's panel.
Column {
    id: canvas

    required property BoardModel board

    spacing: 10

    Rectangle {
        id: area
        objectName: "pipelineCanvas"
        width: canvas.width
        height: 300
        radius: 14
        clip: true
        color: Qt.rgba(5 / 255, 7 / 255, 6 / 255, 0.6)
        border.width: 1
        border.color: Theme.line

        // The team canvas's grid: a line every 46 px.
        Repeater {
            model: Math.ceil(area.width / 46)
            delegate: Rectangle {
                required property int index
                x: index * 46
                width: 1
                height: area.height
                color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.045 * 0.5)
            }
        }
        Repeater {
            model: Math.ceil(area.height / 46)
            delegate: Rectangle {
                required property int index
                y: index * 46
                width: area.width
                height: 1
                color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.035 * 0.5)
            }
        }

        Repeater {
            model: canvas.board.edgePlaces.length
            delegate: PipelineEdge {
                required property int index
                objectName: "edge:" + index
                anchors.fill: parent
                place: canvas.board.edgePlaces[index]
                edgeClass: canvas.board.edges[index] ?? ""
            }
        }

        Repeater {
            model: canvas.board.nodePlaces.length
            delegate: NodeCard {
                required property int index
                readonly property var place: canvas.board.nodePlaces[index]
                node: canvas.board.nodes[index] ?? ({})
                width: Math.max(area.width * 0.14, 118)
                height: area.height * 0.24
                // A card wider than its 14 % stays inside the area.
                x: Math.min(place.x * area.width / 100, area.width - width - 2)
                y: place.y * area.height / 100
                onClicked: canvas.board.toggleSelection(place.id)
            }
        }
    }

    Rectangle {
        objectName: "nodeDetail"
        visible: canvas.board.nodeDetail.label !== undefined
        width: canvas.width
        height: visible ? detail.implicitHeight + 28 : 0
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.03)
        border.width: 1
        border.color: Theme.line

        Column {
            id: detail
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 8
            Item {
                width: parent.width
                height: 24
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        text: canvas.board.nodeDetail.operatorName ?? ""
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.baseline: parent.children[0].baseline
                        text: (canvas.board.nodeDetail.label ?? "") + "  ·  " + (canvas.board.nodeDetail.stateWord ?? "")
                        color: Theme.muted
                        font.family: Theme.monoFont
                        font.pixelSize: 10
                        font.letterSpacing: 1
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    PillButton {
                        objectName: "nodeCopy"
                        visible: canvas.board.nodeDetail.canCopy === true
                        implicitHeight: 24
                        text: "Copy"
                        onClicked: canvas.board.copyNodeText()
                    }
                    PillButton {
                        objectName: "nodeDetailClose"
                        implicitHeight: 24
                        text: "\u2715"
                        onClicked: canvas.board.clearSelection()
                    }
                }
            }
            Column {
                visible: (canvas.board.nodeDetail.taskHeading ?? "").length > 0
                width: parent.width
                spacing: 4
                Text {
                    text: canvas.board.nodeDetail.taskHeading ?? ""
                    color: Theme.accent
                    font.family: Theme.monoFont
                    font.pixelSize: 9
                    font.letterSpacing: 1.4
                }
                Text {
                    width: parent.width
                    text: canvas.board.nodeDetail.task ?? ""
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                }
            }
            TextEdit {
                objectName: "nodeDetailText"
                width: parent.width
                readOnly: true
                selectByMouse: true
                text: canvas.board.nodeDetail.text ?? ""
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
        }
    }
}
