import QtQuick
import Kelvo.Theme
import Kelvo.Voice

// The pill that says how talk mode works while it is on.
Rectangle {
    id: hint

    required property ConversationController conversation

    width: label.implicitWidth + 28
    height: 30
    radius: 15
    color: Theme.panel
    border.width: 1
    border.color: conversation.recording ? Theme.accent : Theme.line2

    Text {
        id: label
        objectName: "talkHintText"
        anchors.centerIn: parent
        text: hint.conversation.talkHint
        color: hint.conversation.recording ? Theme.accent : Theme.text
        font.family: Theme.bodyFont
        font.pixelSize: 13
    }
}
