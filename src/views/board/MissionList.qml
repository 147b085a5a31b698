import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Operator

// The side column: the team while no mission is selected, and every mission with its
// status and, when it is not running, a delete mark.
Column {
    id: side

    required property BoardModel board

    spacing: 14

    Rectangle {
        visible: !side.board.hasMission
        width: side.width
        height: visible ? teamColumn.implicitHeight + 28 : 0
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.025)
        border.width: 1
        border.color: Theme.line
        BoardSection {
            id: teamColumn
            x: 14
            y: 14
            width: parent.width - 28
            title: "Your operator team"
            Repeater {
                model: side.board.teamRows
                delegate: Row {
                    required property var modelData
                    width: parent.width
                    spacing: 8
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 7
                        height: 7
                        radius: 3.5
                        color: BoardPalette.mint
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.name
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.job
                        color: Theme.dim
                        font.family: Theme.bodyFont
                        font.pixelSize: 11
                    }
                }
            }
        }
    }

    Rectangle {
        width: side.width
        height: missionsColumn.implicitHeight + 28
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.025)
        border.width: 1
        border.color: Theme.line
        BoardSection {
            id: missionsColumn
            x: 14
            y: 14
            width: parent.width - 28
            title: side.board.missionsHeading
            Text {
                visible: side.board.missionCount === 0
                width: parent.width
                text: "No missions yet. Describe what you want built and launch the team."
                wrapMode: Text.WordWrap
                color: Theme.dim
                font.family: Theme.bodyFont
                font.pixelSize: 12
            }
            Flickable {
                visible: side.board.missionCount > 0
                width: parent.width
                height: Math.min(rowsColumn.implicitHeight, 420)
                contentHeight: rowsColumn.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: rowsColumn
                    width: parent.width
                    spacing: 2
                    Repeater {
                        model: side.board.missionCount
                        delegate: Rectangle {
                            id: row
                            required property int index
                            readonly property var item: side.board.rows[index] ?? ({})
                            width: rowsColumn.width
                            height: 46
                            radius: 9
                            color: item.selected ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.09)
                                 : rowArea.containsMouse ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                            MouseArea {
                                id: rowArea
                                objectName: "missionRow:" + (row.item.id ?? "")
                                activeFocusOnTab: true
                                Accessible.role: Accessible.Button
                                Accessible.name: (row.item.title ?? "") + ", " + (row.item.statusLabel ?? "")
                                Accessible.onPressAction: side.board.selectMission(row.item.id)
                                Keys.onReturnPressed: side.board.selectMission(row.item.id)
                                Keys.onEnterPressed: side.board.selectMission(row.item.id)
                                Keys.onSpacePressed: side.board.selectMission(row.item.id)
                                FocusRing { cornerRadius: 8 }
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: side.board.selectMission(row.item.id)
                            }
                            Rectangle {
                                id: light
                                x: 8
                                anchors.verticalCenter: parent.verticalCenter
                                width: 7
                                height: 7
                                radius: 3.5
                                color: BoardPalette.toneColour(row.item.tone ?? "")
                                opacity: lightPulse.value
                                SlowPulse {
                                    id: lightPulse
                                    running: row.item.tone === "running"
                                    from: 1
                                    to: 0.55
                                    period: 1000
                                }
                            }
                            Column {
                                anchors.left: light.right
                                anchors.leftMargin: 9
                                anchors.right: rowEnd.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: row.item.title ?? ""
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font.family: Theme.bodyFont
                                    font.pixelSize: 13
                                }
                                Text {
                                    width: parent.width
                                    text: row.item.meta ?? ""
                                    elide: Text.ElideRight
                                    color: Theme.dim
                                    font.family: Theme.bodyFont
                                    font.pixelSize: 11
                                }
                            }
                            Row {
                                id: rowEnd
                                anchors.right: parent.right
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: row.item.statusLabel ?? ""
                                    color: BoardPalette.toneColour(row.item.tone ?? "")
                                    font.family: Theme.monoFont
                                    font.pixelSize: 9
                                    font.letterSpacing: 0.8
                                }
                                Rectangle {
                                    visible: row.item.deletable === true
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 20
                                    height: 20
                                    radius: 6
                                    color: deleteArea.containsMouse ? Qt.rgba(240 / 255, 154 / 255, 140 / 255, 0.15) : "transparent"
                                    Text {
                                        anchors.centerIn: parent
                                        text: "\u00D7"
                                        color: deleteArea.containsMouse ? BoardPalette.salmon : Theme.dim
                                        font.pixelSize: 14
                                    }
                                    MouseArea {
                                        id: deleteArea
                                        objectName: "deleteMission:" + (row.item.id ?? "")
                                        activeFocusOnTab: true
                                        Accessible.role: Accessible.Button
                                        Accessible.name: "Delete " + (row.item.title ?? "")
                                        Accessible.onPressAction: side.board.requestDelete(row.item.id)
                                        Keys.onReturnPressed: side.board.requestDelete(row.item.id)
                                        Keys.onEnterPressed: side.board.requestDelete(row.item.id)
                                        Keys.onSpacePressed: side.board.requestDelete(row.item.id)
                                        FocusRing { cornerRadius: 6 }
                                        anchors.fill: parent
                                        hoverEnabled: true
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: side.board.requestDelete(row.item.id)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
