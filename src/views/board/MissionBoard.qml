import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Operator

// The operator team's plane: the figures, the form or the selected mission beside the
// list of missions, and the footer with the board's notice.
ModalPlane {
    id: plane

    required property BoardModel board

    lights: false
    eyebrow: "Operator \u00B7 AI team"
    title: "Say what you want."
    emphasis: "The team builds it."
    subline: board.introLine
    onCloseRequested: board.close()

    Component.onCompleted: board.open()
    Component.onDestruction: board.leave()

    bar: Item {
        implicitHeight: 52
        Row {
            spacing: 28
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: [
                    { key: "running", value: plane.board.runningCount, caption: "RUNNING", accent: plane.board.runningCount > 0 },
                    { key: "delivered", value: plane.board.deliveredCount, caption: "DELIVERED", accent: false },
                    { key: "missions", value: plane.board.missionCount, caption: "MISSIONS", accent: false },
                    { key: "operators", value: 5, caption: "OPERATORS", accent: true }
                ]
                delegate: Column {
                    required property var modelData
                    spacing: 2
                    Text {
                        objectName: "figure:" + modelData.key
                        text: modelData.value
                        color: modelData.accent ? Theme.accent : Theme.text
                        font.family: Theme.displayFont
                        font.weight: Font.DemiBold
                        font.pixelSize: 22
                    }
                    Text {
                        text: modelData.caption
                        color: Theme.muted
                        font.family: Theme.monoFont
                        font.pixelSize: 9
                        font.letterSpacing: 1.4
                    }
                }
            }
        }
        PillButton {
            objectName: "newMissionButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: plane.board.selectedId.length > 0
            text: "\uFF0B New mission"
            onClicked: plane.board.newMission()
        }
    }

    Item {
        id: body
        width: parent.width
        height: Math.max(mainColumn.implicitHeight, sideColumn.implicitHeight)
        readonly property real gap: 24
        readonly property real mainWidth: (width - gap) * 1.6 / 2.6

        Column {
            id: mainColumn
            width: body.mainWidth
            spacing: 24

            Loader {
                width: parent.width
                active: !plane.board.hasMission
                visible: active
                sourceComponent: NewMissionForm { board: plane.board }
            }

            BoardSection {
                visible: !plane.board.hasMission && plane.board.missionCount > 0
                width: parent.width
                title: "Overview \u00B7 every mission and where it is"
                Grid {
                    id: cardGrid
                    width: parent.width
                    columns: width > 560 ? 2 : 1
                    spacing: 10
                    Repeater {
                        model: plane.board.hasMission ? 0 : plane.board.missionCount
                        delegate: MissionCard {
                            required property int index
                            width: (cardGrid.width - (cardGrid.columns - 1) * cardGrid.spacing) / cardGrid.columns
                            board: plane.board
                            mission: plane.board.cards[index] ?? ({})
                        }
                    }
                }
            }

            Loader {
                width: parent.width
                active: plane.board.hasMission
                visible: active
                sourceComponent: MissionDetail { board: plane.board }
            }
        }

        MissionList {
            id: sideColumn
            x: body.mainWidth + body.gap
            width: body.width - x
            board: plane.board
        }
    }

    Flow {
        width: parent.width
        topPadding: 14
        spacing: 14
        Text {
            text: "Missions run on the Core \u00B7 read-only on your data \u00B7 outbound only after approval"
            color: Theme.dim
            font.family: Theme.monoFont
            font.pixelSize: 10
        }
        Text {
            objectName: "boardNotice"
            visible: text.length > 0
            text: plane.board.notice
            color: Theme.text
            font.family: Theme.monoFont
            font.pixelSize: 10
        }
    }
}
