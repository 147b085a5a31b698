import QtQuick
import Kelvo.Theme

// A small tooltip in the house style; shown after a short rest of the pointer.
Rectangle {
    id: tip

    property string text
    property bool hovered: false

    visible: opacity > 0
    opacity: shown ? 1 : 0
    property bool shown: false
    width: label.implicitWidth + 20
    height: label.implicitHeight + 12
    radius: 8
    color: "#EE12161D"
    border.width: 1
    border.color: Theme.line2
    z: 1000

    Behavior on opacity { NumberAnimation { duration: 120 } }

    onHoveredChanged: {
        if (hovered && text.length > 0)
            delay.restart()
        else {
            delay.stop()
            shown = false
        }
    }
    Timer { id: delay; interval: 450; onTriggered: tip.shown = true }

    Text {
        id: label
        anchors.centerIn: parent
        text: tip.text
        color: Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 12
    }
}
