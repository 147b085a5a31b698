import QtQuick
import Kelvo.Theme
import Kelvo.Operator

// One mission in the overview: title and status, its small pipeline, and a footer with
// the business, the created time and the deliverable's word count.
Rectangle {
    id: card

    required property BoardModel board
    // id, title, statusLabel, tone, footer, nodes, edges
    property var mission: ({})

    implicitHeight: column.implicitHeight + 26
    radius: 14
    color: Qt.rgba(1, 1, 1, area.containsMouse ? 0.05 : 0.03)
    border.width: 1
    border.color: Theme.line

    Column {
        id: column
        x: 14
        y: 13
        width: card.width - 28
        spacing: 10
        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, pill.implicitHeight)
            Text {
                id: title
                anchors.left: parent.left
                anchors.right: pill.left
                anchors.rightMargin: 8
                text: card.mission.title ?? ""
                elide: Text.ElideRight
                maximumLineCount: 2
                wrapMode: Text.WordWrap
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            StatusPill {
                id: pill
                anchors.right: parent.right
                text: card.mission.statusLabel ?? ""
                tone: card.mission.tone ?? ""
            }
        }
        MiniPipeline {
            width: parent.width
            height: 56
            board: card.board
            nodeStates: card.mission.nodes ?? []
            edgeClasses: card.mission.edges ?? []
        }
        Text {
            objectName: "cardFooter:" + (card.mission.id ?? "")
            width: parent.width
            text: card.mission.footer ?? ""
            elide: Text.ElideRight
            color: Theme.dim
            font.family: Theme.monoFont
            font.pixelSize: 9
            font.letterSpacing: 0.8
        }
    }
    MouseArea {
        id: area
        objectName: "missionCard:" + (card.mission.id ?? "")
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: (card.mission.title ?? "") + ", " + (card.mission.statusLabel ?? "")
        Accessible.onPressAction: card.board.selectMission(card.mission.id)
        Keys.onReturnPressed: card.board.selectMission(card.mission.id)
        Keys.onEnterPressed: card.board.selectMission(card.mission.id)
        Keys.onSpacePressed: card.board.selectMission(card.mission.id)
        FocusRing { cornerRadius: 14 }
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: card.board.selectMission(card.mission.id)
    }
}
