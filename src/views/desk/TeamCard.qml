import QtQuick
import Kelvo.Views
import Kelvo.Theme

// One member of the team on the canvas: an icon, the name over its role, a status badge
// and a footer line. A user-created specialist shows a "✕" while hovered.
Item {
    id: root

    property var card: ({})
    signal clicked()
    signal removeRequested()

    readonly property bool lead: root.card.kind === "assistant"
    readonly property bool automation: root.card.kind === "automation"
    readonly property bool hovered: area.containsMouse || removeArea.containsMouse

    width: 250
    height: body.implicitHeight + 26

    // The glow on hover: two soft halos behind the glass.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -6
        radius: 20
        color: "transparent"
        border.width: 6
        border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, root.hovered ? 0.08 : 0)
        Behavior on border.color { ColorAnimation { duration: 160 } }
    }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(10 / 255, 26 / 255, 19 / 255, 0.86)
        border.width: 1
        border.color: root.lead || root.hovered ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.55)
                                                 : Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.18)
        Behavior on border.color { ColorAnimation { duration: 160 } }
    }

    Column {
        id: body
        x: 14
        y: 13
        width: root.width - 28
        spacing: 10

        Row {
            width: parent.width
            spacing: 10
            Rectangle {
                width: 34
                height: 34
                radius: 10
                color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, root.automation ? 0.06 : 0.14)
                border.width: 1
                border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, root.automation ? 0.14 : 0.3)
                Text {
                    anchors.centerIn: parent
                    opacity: root.automation ? 0.5 : 1
                    text: root.lead ? "\u25CD" : root.automation ? "\u25F7" : root.card.kind === "chief" ? "\u25CE" : "\u2726"
                    color: Theme.accent
                    font.pixelSize: 15
                }
            }
            Column {
                width: parent.width - 34 - 10 - badge.width - 10
                spacing: 2
                Text {
                    objectName: "teamCardName"
                    width: parent.width
                    text: root.card.name
                    elide: Text.ElideRight
                    color: Theme.text
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
                Text {
                    width: parent.width
                    text: root.card.role
                    elide: Text.ElideRight
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 11
                }
            }
            Row {
                id: badge
                objectName: "teamCardBadge"
                property string word: root.card.badge
                spacing: 5
                Rectangle {
                    id: dot
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: root.card.on ? Theme.accent : Theme.dim
                    opacity: dotPulse.value
                    SlowPulse {
                        id: dotPulse
                        running: root.card.on === true
                        from: 1
                        to: 0.3
                        period: 1400
                    }
                }
                Text {
                    text: badge.word
                    color: root.card.on ? Theme.accent : Theme.muted
                    font.family: Theme.monoFont
                    font.pixelSize: 9
                    font.letterSpacing: 1.2
                }
            }
        }
        Text {
            objectName: "teamCardFooter"
            width: parent.width
            text: root.card.footer
            elide: Text.ElideRight
            color: Theme.muted
            font.family: Theme.monoFont
            font.pixelSize: 9
            font.letterSpacing: 1.3
        }
    }

    MouseArea {
        id: area
        objectName: "teamCard:" + (root.card.id || root.card.kind)
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: root.card.name
        Accessible.onPressAction: root.clicked()
        Keys.onReturnPressed: root.clicked()
        Keys.onEnterPressed: root.clicked()
        Keys.onSpacePressed: root.clicked()
        FocusRing { cornerRadius: 14 }
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: root.automation ? Qt.ArrowCursor : Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    Rectangle {
        visible: root.card.removable === true && root.hovered
        x: root.width - width / 2 - 6
        y: -height / 2 + 6
        width: 22
        height: 22
        radius: 11
        color: removeArea.containsMouse ? "#3A1712" : "#1A1310"
        border.width: 1
        border.color: Qt.rgba(240 / 255, 154 / 255, 140 / 255, 0.5)
        Text {
            anchors.centerIn: parent
            text: "\u2715"
            color: Theme.bad
            font.pixelSize: 10
        }
        MouseArea {
            id: removeArea
            objectName: "teamCardRemove:" + root.card.id
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: "Remove " + root.card.name
            Accessible.onPressAction: root.removeRequested()
            Keys.onReturnPressed: root.removeRequested()
            Keys.onEnterPressed: root.removeRequested()
            Keys.onSpacePressed: root.removeRequested()
            FocusRing { cornerRadius: 6 }
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.removeRequested()
        }
    }
}
