import QtQuick
import Kelvo.Theme
import Kelvo.Views

// A full-window layer for one view: drifting light that fades after a moment, and over it
// a large glass plane clear of the rail, with a head (eyebrow, title, sub-line, close),
// an optional bar of controls and a scrolling body.
Item {
    id: plane

    property string eyebrow
    property string title
    // Painted in the accent colour after the title.
    property string emphasis
    property string subline
    property Component bar: null
    property bool lights: true
    property bool entered: false
    signal closeRequested()
    default property alias content: bodyColumn.data

    // Presses on the layer do not reach the world under it.
    MouseArea {
        anchors.fill: parent
        onWheel: (wheel) => wheel.accepted = true
    }

    Loader {
        anchors.fill: parent
        active: plane.lights
        sourceComponent: LightCanvas { objectName: "lightCanvas" }
    }

    Item {
        id: sheet
        objectName: "planeSheet"
        x: 96
        y: 66
        width: parent.width - 96 - 36
        height: parent.height - 66 - 34
        opacity: plane.entered ? 1 : 0
        scale: plane.entered ? 1 : 0.985
        transform: Translate {
            y: plane.entered ? 0 : 24
            Behavior on y { NumberAnimation { duration: 450; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] } }
        }
        Behavior on opacity { NumberAnimation { duration: 450; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] } }
        Behavior on scale { NumberAnimation { duration: 450; easing.type: Easing.BezierSpline; easing.bezierCurve: [0.2, 0.9, 0.25, 1, 1, 1] } }

        GlassPanel {
            anchors.fill: parent
            radius: 20
            // #0a0c11, denser than thin glass because nothing behind it is blurred.
            fill: Qt.rgba(10 / 255, 12 / 255, 17 / 255, 0.86)
            fillTop: Qt.rgba(20 / 255, 24 / 255, 32 / 255, 0.86)
            shadowSize: 46
            shadowOffset: 22
            shadowStrength: 0.6
        }

        Column {
            id: head
            x: 34
            y: 30
            width: parent.width - 68 - 40
            spacing: 8
            Text {
                objectName: "planeEyebrow"
                visible: text.length > 0
                text: plane.eyebrow
                color: Theme.accent
                font.family: Theme.monoFont
                font.pixelSize: 10
                font.weight: Font.Medium
                font.letterSpacing: 3
                font.capitalization: Font.AllUppercase
            }
            Text {
                objectName: "planeTitle"
                width: Math.min(implicitWidth, 580)
                textFormat: Text.StyledText
                text: Theme.escaped(plane.title)
                      + (plane.emphasis.length > 0 ? " <font color=\"" + Theme.accent + "\">" + Theme.escaped(plane.emphasis) + "</font>" : "")
                wrapMode: Text.WordWrap
                color: Theme.text
                font.family: Theme.displayFont
                font.weight: Font.Bold
                font.pixelSize: 29
                font.letterSpacing: -0.725
                lineHeight: 1.1
            }
            Text {
                objectName: "planeSubline"
                visible: text.length > 0
                width: Math.min(implicitWidth, 500)
                text: plane.subline
                wrapMode: Text.WordWrap
                color: Theme.muted
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
        }

        Rectangle {
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 18
            width: 26
            height: 26
            radius: 8
            color: closeArea.containsMouse ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.04)
            border.width: 1
            border.color: Theme.line
            Text {
                anchors.centerIn: parent
                text: "\u2715"
                color: closeArea.containsMouse ? Theme.text : Theme.muted
                font.pixelSize: 11
            }
            MouseArea {
                id: closeArea
                objectName: "planeClose"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Close"
                Accessible.onPressAction: plane.closeRequested()
                Keys.onReturnPressed: plane.closeRequested()
                Keys.onEnterPressed: plane.closeRequested()
                Keys.onSpacePressed: plane.closeRequested()
                FocusRing { cornerRadius: 8 }
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: plane.closeRequested()
            }
        }

        Loader {
            id: barLoader
            x: 34
            anchors.top: head.bottom
            anchors.topMargin: item ? 18 : 0
            width: parent.width - 68
            height: item ? item.implicitHeight : 0
            sourceComponent: plane.bar
        }

        Flickable {
            id: body
            objectName: "planeBody"
            anchors.top: barLoader.bottom
            anchors.topMargin: 20
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 34
            anchors.rightMargin: 34
            anchors.bottomMargin: 20
            clip: true
            contentWidth: width
            contentHeight: bodyColumn.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: bodyColumn
                width: body.width
                spacing: 12
            }
        }
    }

    // One frame after creation, so that the entrance animates from its start values.
    Timer { interval: 16; running: true; onTriggered: plane.entered = true }
}
