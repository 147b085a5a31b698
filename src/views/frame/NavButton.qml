import QtQuick
import Kelvo.Theme
import Kelvo.Views

// One entry of the navigation rail: a line icon in a rounded square, lit while its view
// is open, with its title to the right on hover.
Item {
    id: button

    property string icon
    property string title
    property bool on: false
    property int badge: 0
    signal clicked()

    width: 40
    height: 40
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: button.title
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    FocusRing { cornerRadius: 12 }

    // The soft blue glow of the entry that is on.
    SoftShadow {
        anchors.fill: parent
        visible: button.on
        radius: 12
        size: 10
        colour: Qt.rgba(127 / 255, 178 / 255, 1, 0.16)
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: button.on ? Qt.rgba(127 / 255, 178 / 255, 1, 0.16)
                         : area.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
        border.width: button.on ? 1 : 0
        border.color: Qt.rgba(127 / 255, 178 / 255, 1, 0.35)
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    LineIcon {
        anchors.centerIn: parent
        width: 19
        height: 19
        name: button.icon
        color: button.on || area.containsMouse ? "#FFFFFF" : "#7d8492"
    }
    Rectangle {
        objectName: button.objectName + "Badge"
        visible: button.badge > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: -3
        anchors.topMargin: -3
        height: 14
        width: Math.max(14, count.implicitWidth + 8)
        radius: 7
        color: Theme.warn
        Text {
            id: count
            objectName: button.objectName + "BadgeText"
            anchors.centerIn: parent
            text: button.badge
            color: "#06070a"
            font.family: Theme.monoFont
            font.pixelSize: 9
            font.bold: true
        }
    }
    MouseArea {
        id: area
        objectName: button.objectName + "Area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }

    // The title, as a label floating right of the rail.
    Rectangle {
        x: parent.width + 20
        anchors.verticalCenter: parent.verticalCenter
        width: caption.implicitWidth + 18
        height: 24
        radius: 7
        color: "#EE12161D"
        border.width: 1
        border.color: Theme.line2
        opacity: area.containsMouse ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
        Text {
            id: caption
            anchors.centerIn: parent
            text: button.title
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 12
        }
    }
}
