import QtQuick
import Kelvo.Theme
import Kelvo.Views

// The vertical glass bar on the left: the logo, the world, the six views and, apart at
// the foot, the settings.
GlassPanel {
    id: rail

    required property FrameState frame
    required property int awaitingCount

    width: 56
    radius: 18
    fill: Qt.rgba(16 / 255, 19 / 255, 25 / 255, 0.8)

    Column {
        id: top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 13
        spacing: 3

        Item {
            objectName: "logoTile"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 30
            height: 30
            // The accent running into the deep accent at 135°, corner to corner.
            Canvas {
                anchors.fill: parent
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    const g = ctx.createLinearGradient(0, 0, width, height)
                    g.addColorStop(0, Theme.accent)
                    g.addColorStop(1, Theme.accent2)
                    ctx.fillStyle = g
                    ctx.beginPath()
                    ctx.roundedRect(0, 0, width, height, 9, 9)
                    ctx.fill()
                }
            }
            Text {
                anchors.centerIn: parent
                text: "K"
                color: "#06070a"
                font.family: Theme.displayFont
                font.weight: Font.Bold
                font.pixelSize: 15
            }
        }
        Item { width: 1; height: 7 }
        NavButton {
            objectName: "nav:world"
            icon: "world"
            title: "World"
            on: rail.frame.worldInFront
            onClicked: rail.frame.showWorld()
        }
        Repeater {
            model: rail.frame.navigation
            delegate: NavButton {
                required property var modelData
                objectName: "nav:" + modelData.id
                icon: modelData.icon
                title: modelData.title
                on: rail.frame.openView === modelData.id
                badge: modelData.id === "inbox" ? rail.awaitingCount : 0
                onClicked: rail.frame.toggleView(modelData.id)
            }
        }
    }

    NavButton {
        objectName: "nav:settings"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 13
        icon: "settings"
        title: "Settings"
        on: rail.frame.openView === "settings"
        onClicked: rail.frame.toggleView("settings")
    }

    // The smallest height that keeps the 8 px gap above the settings entry.
    readonly property real minimumHeight: 13 + top.implicitHeight + 8 + 40 + 13
}
