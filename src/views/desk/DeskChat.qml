import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Voice
import Kelvo.Views.Desk

// The conversation inside a specialist's window: the latest messages, the reply while it
// streams, and an input whose messages are addressed to the specialist.
Item {
    id: chat

    required property FocusDesk desk
    required property FrameState frame
    required property ConversationController conversation

    Flickable {
        id: scroller
        anchors { left: parent.left; right: parent.right; top: parent.top; bottom: inputRow.top }
        anchors.bottomMargin: 10
        clip: true
        contentWidth: width
        contentHeight: bubbles.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        // The newest text stays in view while the reply streams in.
        onContentHeightChanged: contentY = Math.max(0, contentHeight - height)
        onHeightChanged: contentY = Math.max(0, contentHeight - height)

        Column {
            id: bubbles
            width: scroller.width
            spacing: 8

            Bubble {
                objectName: "specialistChatEmpty"
                visible: chat.desk.chatEmpty
                maxWidth: bubbles.width
                muted: true
                text: chat.desk.emptyChatText
            }
            Repeater {
                model: chat.desk.chatMessages
                delegate: Bubble {
                    required property var modelData
                    maxWidth: bubbles.width
                    fromUser: modelData.role === "user"
                    heading: modelData.author
                    text: modelData.content
                }
            }
            Bubble {
                objectName: "specialistChatStreaming"
                visible: text.length > 0
                maxWidth: bubbles.width
                heading: chat.conversation.assistantName
                text: chat.conversation.streamingText
            }
        }
    }

    Row {
        id: inputRow
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 38
        spacing: 8

        TextField {
            id: input
            objectName: "specialistChatInput"
            Accessible.name: chat.desk.chatPlaceholder
            Accessible.role: Accessible.EditableText
            width: inputRow.width - send.width - inputRow.spacing
            height: parent.height
            enabled: chat.desk.chatEnabled
            placeholderText: chat.desk.chatPlaceholder
            placeholderTextColor: Theme.dim
            text: chat.frame.specialistInput
            onTextEdited: chat.frame.specialistInput = text
            onAccepted: chat.desk.sendChat()
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            leftPadding: 14
            background: Rectangle {
                radius: 12
                color: Qt.rgba(1, 1, 1, 0.05)
                border.width: 1
                border.color: input.activeFocus ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.45) : Theme.line2
            }
        }
        Rectangle {
            id: send
            width: 38
            height: 38
            radius: 12
            opacity: chat.desk.canSend ? 1 : 0.4
            color: chat.desk.canSend ? Theme.accent : Qt.rgba(1, 1, 1, 0.06)
            Text {
                anchors.centerIn: parent
                text: "\u2191"
                color: chat.desk.canSend ? "#07100B" : Theme.muted
                font.pixelSize: 16
                font.weight: Font.Bold
            }
            MouseArea {
                objectName: "specialistChatSend"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Send"
                Accessible.onPressAction: chat.desk.sendChat()
                Keys.onReturnPressed: chat.desk.sendChat()
                Keys.onEnterPressed: chat.desk.sendChat()
                Keys.onSpacePressed: chat.desk.sendChat()
                FocusRing { cornerRadius: 10 }
                anchors.fill: parent
                enabled: chat.desk.canSend
                cursorShape: Qt.PointingHandCursor
                onClicked: chat.desk.sendChat()
            }
        }
    }
}
