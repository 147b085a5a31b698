import QtQuick
import Kelvo.Theme
import Kelvo.Views

// A draggable glass window. It takes the next stacking order when it is created and
// whenever it is pressed, glides in from its side, and follows the pointer while its
// header is held, wherever the pointer goes: positions are not kept on screen.
Item {
    id: win

    required property FrameState frame
    property string title
    property color colour: Theme.accent
    // Where it first appears; a dragged window keeps its own position afterwards.
    property real startX: 0
    property real startY: 0
    // Negative: as tall as its content.
    property real fixedHeight: -1
    // "left", "right", "top" or "none".
    property string entrance: "none"
    property int entranceDelay: 0
    property int order: 0
    property bool entered: false
    readonly property bool dragging: headerArea.pressed
    signal closeRequested()
    default property alias content: bodyColumn.data

    width: 340
    height: fixedHeight >= 0 ? fixedHeight : header.height + bodyColumn.implicitHeight + 18
    z: order

    readonly property real fromX: entrance === "left" ? -52 : entrance === "right" ? 52 : 0
    readonly property real fromY: entrance === "top" ? -44 : entrance === "left" || entrance === "right" ? 0 : 26

    opacity: entered ? 1 : 0
    scale: entered ? 1 : 0.96
    transform: Translate { id: shift; x: win.entered ? 0 : win.fromX; y: win.entered ? 0 : win.fromY
        Behavior on x { NumberAnimation { duration: 380; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] } }
        Behavior on y { NumberAnimation { duration: 380; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] } }
    }
    Behavior on opacity { NumberAnimation { duration: 380; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] } }
    Behavior on scale { NumberAnimation { duration: 380; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] } }

    Component.onCompleted: {
        x = startX
        y = startY
        order = frame.nextWindowOrder()
    }
    Timer {
        interval: 20 + win.entranceDelay
        running: true
        onTriggered: win.entered = true
    }

    GlassPanel {
        anchors.fill: parent
        radius: 22
        // Denser than thin glass: nothing behind it is blurred, and bright orbs pass under it.
        fill: Qt.rgba(16 / 255, 19 / 255, 25 / 255, 0.86)
        shadowSize: 34
        shadowOffset: 16
        shadowStrength: 0.55
    }

    Item {
        id: header
        objectName: "windowHeader"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 44

        MouseArea {
            id: headerArea
            objectName: "windowDragArea"
            // Moving a window is for the pointer; the keyboard reaches its contents.
            Accessible.ignored: true
            anchors.fill: parent
            cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
            property real offsetX: 0
            property real offsetY: 0
            onPressed: (mouse) => {
                const p = mapToItem(win.parent, mouse.x, mouse.y)
                offsetX = p.x - win.x
                offsetY = p.y - win.y
            }
            onPositionChanged: (mouse) => {
                const p = mapToItem(win.parent, mouse.x, mouse.y)
                win.x = p.x - offsetX
                win.y = p.y - offsetY
            }
        }

        Rectangle {
            id: dot
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: win.colour
            // The glow: two fading halos in the same colour.
            Rectangle { anchors.centerIn: parent; width: 16; height: 16; radius: 8; color: win.colour; opacity: 0.16; z: -1 }
            Rectangle { anchors.centerIn: parent; width: 24; height: 24; radius: 12; color: win.colour; opacity: 0.07; z: -1 }
        }
        Text {
            objectName: "windowTitle"
            anchors.left: dot.right
            anchors.leftMargin: 10
            anchors.right: close.left
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: win.title
            elide: Text.ElideRight
            color: Theme.muted
            font.family: Theme.monoFont
            font.pixelSize: 11
            font.weight: Font.Medium
            font.letterSpacing: 11 * 0.14
            font.capitalization: Font.AllUppercase
        }
        Rectangle {
            id: close
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            radius: 8
            color: closeArea.containsMouse ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
            Text {
                anchors.centerIn: parent
                text: "\u2715"
                color: closeArea.containsMouse ? Theme.text : Theme.muted
                font.pixelSize: 11
            }
            MouseArea {
                id: closeArea
                objectName: "windowClose"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Close " + win.title
                Accessible.onPressAction: win.closeRequested()
                Keys.onReturnPressed: win.closeRequested()
                Keys.onEnterPressed: win.closeRequested()
                Keys.onSpacePressed: win.closeRequested()
                FocusRing { cornerRadius: 8 }
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: win.closeRequested()
            }
        }
        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            height: 1
            color: Theme.line
        }
    }

    Flickable {
        id: body
        objectName: "windowBody"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 1
        clip: true
        contentWidth: width
        contentHeight: bodyColumn.implicitHeight + 16
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: bodyColumn
            x: 18
            y: 12
            width: body.width - 36
            spacing: 10
        }
    }

    // Any press inside the window brings it to the front, then goes on to what is under it.
    MouseArea {
        objectName: "windowRaise"
        // Only brings the window forward: nothing for assistive tools.
        Accessible.ignored: true
        anchors.fill: parent
        z: 1000
        onPressed: (mouse) => {
            win.order = win.frame.nextWindowOrder()
            mouse.accepted = false
        }
    }
}
