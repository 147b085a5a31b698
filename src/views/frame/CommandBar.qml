import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Voice

// The bar at the top: whether the Core answers, what the assistant says or does, and
// the way into the chat.
GlassPanel {
    id: bar

    required property ConversationController conversation
    required property bool connected

    height: 42
    radius: 13
    fill: area.containsMouse ? Qt.rgba(28 / 255, 33 / 255, 43 / 255, 0.74) : Theme.panel

    Item {
        id: dot
        objectName: "commandDot"
        property bool lit: bar.connected
        anchors.left: parent.left
        anchors.leftMargin: 17
        anchors.verticalCenter: parent.verticalCenter
        width: 8
        height: 8
        SoftShadow {
            anchors.fill: parent
            visible: dot.lit
            radius: 4
            size: 5
            colour: Qt.rgba(140 / 255, 227 / 255, 176 / 255, 0.55)
        }
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: dot.lit ? Theme.good : Theme.dim
        }
    }

    Text {
        objectName: "commandText"
        anchors.left: dot.right
        anchors.leftMargin: 12
        anchors.right: keyCap.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        text: bar.conversation.commandBarText
        textFormat: Text.PlainText
        maximumLineCount: 1
        wrapMode: Text.NoWrap
        clip: true
        color: Theme.muted
        font.family: Theme.bodyFont
        font.pixelSize: 13
    }

    Rectangle {
        id: keyCap
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: capText.implicitWidth + 12
        height: 22
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.05)
        border.width: 1
        border.color: Theme.line2
        Text {
            id: capText
            objectName: "commandKeyCap"
            anchors.centerIn: parent
            text: Theme.keyHint("K")
            color: Theme.muted
            font.family: Theme.monoFont
            font.pixelSize: 10
        }
    }

    MouseArea {
        id: area
        objectName: "commandBar"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: "Ask " + bar.conversation.assistantName
        Accessible.onPressAction: bar.conversation.openChat("", 50)
        Keys.onReturnPressed: bar.conversation.openChat("", 50)
        Keys.onEnterPressed: bar.conversation.openChat("", 50)
        Keys.onSpacePressed: bar.conversation.openChat("", 50)
        FocusRing { cornerRadius: 12 }
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.IBeamCursor
        onClicked: bar.conversation.openChat("", 50)
    }
}
