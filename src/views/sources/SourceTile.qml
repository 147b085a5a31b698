import QtQuick
import Kelvo.Theme
import Kelvo.Views

// One tile of the Sources grid: the brand's rounded square with its letter, the name, a
// glowing dot when connected, a tooltip, and the actions along the bottom edge while the
// pointer is over it.
Item {
    id: tile

    // A record of SourcesView.tiles.
    required property var entry
    signal clicked()
    signal action(string name)

    objectName: "sourceTile:" + entry.key
    height: 112
    z: hover.hovered ? 2 : 0

    HoverHandler { id: hover }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Qt.rgba(1, 1, 1, hover.hovered ? 0.06 : 0.03)
        border.width: 1
        border.color: hover.hovered ? Theme.line2 : Theme.line
        Behavior on color { ColorAnimation { duration: 120 } }
    }

    MouseArea {
        objectName: tile.objectName + ":area"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: tile.entry.name
        Accessible.onPressAction: tile.clicked()
        Keys.onReturnPressed: tile.clicked()
        Keys.onEnterPressed: tile.clicked()
        Keys.onSpacePressed: tile.clicked()
        FocusRing { cornerRadius: 14 }
        anchors.fill: parent
        cursorShape: tile.entry.kind === "telegram" ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.clicked()
    }

    Rectangle {
        id: icon
        anchors.horizontalCenter: parent.horizontalCenter
        y: 16
        width: 44
        height: 44
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.25)
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: tile.entry.colour
            opacity: 0.16
        }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: "transparent"
            border.width: 1
            border.color: tile.entry.colour
            opacity: 0.45
        }
        Text {
            anchors.centerIn: parent
            text: tile.entry.letter
            color: tile.entry.colour
            font.family: Theme.displayFont
            font.weight: Font.Bold
            font.pixelSize: 20
        }
    }

    // The connected dot: a small accent bead with a soft halo.
    Item {
        visible: tile.entry.connected
        objectName: tile.objectName + ":dot"
        x: parent.width - 18
        y: 10
        width: 8
        height: 8
        Rectangle { anchors.centerIn: parent; width: 16; height: 16; radius: 8; color: Theme.accent; opacity: 0.2 }
        Rectangle { anchors.fill: parent; radius: 4; color: Theme.accent }
    }

    Text {
        anchors.top: icon.bottom
        anchors.topMargin: 10
        x: 8
        width: parent.width - 16
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: tile.entry.name
        color: Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
    }

    // The actions, along the bottom edge.
    Rectangle {
        id: bar
        visible: hover.hovered && actions.children.length > 1
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        height: 26
        radius: 12
        color: "#F00C0F14"
        Row {
            id: actions
            anchors.centerIn: parent
            spacing: 4
            Repeater {
                model: {
                    const m = tile.entry
                    const list = []
                    if (m.canTest) list.push({ name: "test", label: "TEST", enabled: true, strong: false })
                    if (m.canLogin) list.push({ name: "login", label: "LOGIN", enabled: true, strong: false })
                    if (m.canRemove) list.push({ name: "remove", label: "\u2715", enabled: true, strong: false })
                    if (m.canConnect) list.push({ name: "connect", label: m.connectLabel, enabled: m.connectEnabled, strong: true })
                    return list
                }
                delegate: Rectangle {
                    required property var modelData
                    width: label.implicitWidth + 14
                    height: 20
                    radius: 6
                    opacity: modelData.enabled ? 1 : 0.4
                    color: modelData.strong ? (area.containsMouse && modelData.enabled ? "#9BEFC8" : Theme.accent)
                                            : Qt.rgba(1, 1, 1, area.containsMouse ? 0.12 : 0.05)
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: modelData.label
                        color: modelData.strong ? "#07100B" : Theme.text
                        font.family: Theme.monoFont
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        font.letterSpacing: 0.8
                    }
                    MouseArea {
                        id: area
                        objectName: "tileAction:" + tile.entry.key + ":" + modelData.name
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.label + " " + tile.entry.name
                        Accessible.onPressAction: tile.action(modelData.name)
                        Keys.onReturnPressed: tile.action(modelData.name)
                        Keys.onEnterPressed: tile.action(modelData.name)
                        Keys.onSpacePressed: tile.action(modelData.name)
                        FocusRing { cornerRadius: 8 }
                        anchors.fill: parent
                        hoverEnabled: true
                        enabled: modelData.enabled
                        cursorShape: Qt.PointingHandCursor
                        onClicked: tile.action(modelData.name)
                    }
                }
            }
        }
    }

    GlassTip {
        text: tile.entry.tooltip
        hovered: hover.hovered
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.top
        anchors.bottomMargin: 6
    }
}
