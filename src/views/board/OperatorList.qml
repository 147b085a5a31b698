import QtQuick
import Kelvo.Views
import Kelvo.Theme
import Kelvo.Operator

// The selected mission's team as five operator cards, two to a row; the open card takes
// the whole row.
Flow {
    id: list

    required property BoardModel board

    spacing: 8

    Repeater {
        model: 5
        delegate: Rectangle {
            id: card
            required property int index
            readonly property var op: list.board.operators[index] ?? ({})
            readonly property bool open: op.open === true
            readonly property color stateColour: BoardPalette.stateColour(op.state ?? "idle")

            objectName: "operatorCard:" + (op.id ?? "")
            width: open ? list.width : (list.width - list.spacing) / 2
            height: column.implicitHeight + 24
            radius: 12
            color: Qt.rgba(1, 1, 1, open ? 0.045 : 0.025)
            border.width: 1
            border.color: open ? Theme.accent : Theme.line

            Column {
                id: column
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 6
                Item {
                    width: parent.width
                    height: 16
                    Rectangle {
                        id: light
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: card.stateColour
                        opacity: lightPulse.value
                        SlowPulse {
                            id: lightPulse
                            running: card.op.state === "working"
                            from: 1
                            to: 0.55
                            period: 1000
                        }
                    }
                    Text {
                        id: name
                        anchors.left: light.right
                        anchors.leftMargin: 7
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.op.name ?? ""
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.left: name.right
                        anchors.leftMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.op.rosterName ?? ""
                        color: Theme.dim
                        font.family: Theme.monoFont
                        font.pixelSize: 9
                        font.letterSpacing: 1
                    }
                    Text {
                        objectName: "operatorState:" + (card.op.id ?? "")
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.op.stateWord ?? ""
                        color: card.op.state === "idle" || card.op.state === "skipped" ? Theme.dim : card.stateColour
                        font.family: Theme.monoFont
                        font.pixelSize: 9
                        font.letterSpacing: 1
                    }
                }
                Text {
                    visible: !card.open
                    width: parent.width
                    text: card.op.closedText ?? ""
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                }
                Column {
                    visible: card.open && (card.op.task ?? "").length > 0
                    width: parent.width
                    spacing: 4
                    Text {
                        text: "TASK"
                        color: Theme.accent
                        font.family: Theme.monoFont
                        font.pixelSize: 9
                        font.letterSpacing: 1.4
                    }
                    Text {
                        width: parent.width
                        text: card.op.task ?? ""
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        color: Theme.muted
                        font.family: Theme.bodyFont
                        font.pixelSize: 12
                    }
                }
                TextEdit {
                    visible: card.open
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    text: card.open ? (card.op.openText ?? "") : ""
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    color: Theme.text
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }
            }
            MouseArea {
                objectName: "operator:" + (card.op.id ?? "")
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: (card.op.name ?? "") + ", " + (card.op.stateWord ?? "")
                Accessible.onPressAction: list.board.toggleSelection(card.op.id)
                Keys.onReturnPressed: list.board.toggleSelection(card.op.id)
                Keys.onEnterPressed: list.board.toggleSelection(card.op.id)
                Keys.onSpacePressed: list.board.toggleSelection(card.op.id)
                FocusRing { cornerRadius: 12 }
                anchors.fill: parent
                // Selecting text in the open card does not close it.
                enabled: !card.open || mouseY < 30
                cursorShape: Qt.PointingHandCursor
                onClicked: list.board.toggleSelection(card.op.id)
            }
        }
    }
}
