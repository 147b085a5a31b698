import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme
import Kelvo.Voice

// The chat: a dimmed layer over the window with the latest messages, the reply as it
// streams in, and the input. A click outside the box closes it.
Item {
    id: chat

    required property ConversationController conversation

    anchors.fill: parent

    Connections {
        target: chat.conversation
        function onFocusInputRequested() { input.forceActiveFocus() }
    }

    Rectangle {
        objectName: "chatBackdrop"
        anchors.fill: parent
        color: Qt.rgba(4 / 255, 6 / 255, 5 / 255, 0.62)
        MouseArea {
            // Escape says the same to the keyboard.
            Accessible.ignored: true
            anchors.fill: parent
            onClicked: chat.conversation.chatOpen = false
        }
    }

    Rectangle {
        id: box
        objectName: "chatBox"
        width: Math.min(640, parent.width * 0.86)
        height: Math.min(parent.height * 0.76, bubbles.implicitHeight + inputRow.height + 60)
        anchors.centerIn: parent
        radius: 20
        color: "#EE0E1117"
        border.width: 1
        border.color: Theme.line2

        MouseArea { anchors.fill: parent } // clicks inside the box stay inside

        Flickable {
            id: scroller
            anchors { left: parent.left; right: parent.right; top: parent.top; bottom: inputRow.top }
            anchors.margins: 18
            anchors.bottomMargin: 12
            clip: true
            contentHeight: bubbles.implicitHeight
            contentWidth: width
            boundsBehavior: Flickable.StopAtBounds
            // The newest text stays in view while the reply streams in.
            onContentHeightChanged: contentY = Math.max(0, contentHeight - height)

            Column {
                id: bubbles
                width: scroller.width
                spacing: 10

                Bubble {
                    objectName: "emptyChatBubble"
                    visible: chat.conversation.recentMessages.length === 0
                             && chat.conversation.streamingText.length === 0
                    muted: true
                    text: chat.conversation.emptyChatText
                    maxWidth: bubbles.width
                }

                Repeater {
                    objectName: "messageRepeater"
                    model: chat.conversation.recentMessages
                    delegate: Bubble {
                        required property var modelData
                        objectName: "messageBubble"
                        fromUser: modelData.role === "user"
                        heading: fromUser ? "" : chat.conversation.assistantName
                        text: modelData.content
                        maxWidth: bubbles.width
                    }
                }

                Bubble {
                    objectName: "streamingBubble"
                    visible: chat.conversation.streamingText.length > 0
                    heading: chat.conversation.assistantName
                    paragraphs: chat.conversation.streamingParagraphs
                    maxWidth: bubbles.width
                }
            }
        }

        Row {
            id: inputRow
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 18 }
            spacing: 10
            height: 44

            TextField {
                id: input
                objectName: "chatInput"
                Accessible.name: "Message to " + chat.conversation.assistantName
                Accessible.role: Accessible.EditableText
                width: parent.width - sendButton.width - parent.spacing
                height: parent.height
                enabled: chat.conversation.connected
                text: chat.conversation.inputText
                onTextEdited: chat.conversation.inputText = text
                placeholderText: chat.conversation.inputPlaceholder
                placeholderTextColor: Theme.dim
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 14
                leftPadding: 14
                background: Rectangle {
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.04)
                    border.width: 1
                    border.color: input.activeFocus ? Theme.accent2 : Theme.line2
                }
                Keys.onReturnPressed: chat.conversation.sendInput()
                Keys.onEnterPressed: chat.conversation.sendInput()
            }

            Button {
                id: sendButton
                objectName: "sendButton"
                width: 44
                height: parent.height
                text: "\u2191"
                Accessible.name: "Send"
                Accessible.role: Accessible.Button
                enabled: chat.conversation.connected && chat.conversation.inputText.trim().length > 0
                onClicked: chat.conversation.sendInput()
                contentItem: Text {
                    text: sendButton.text
                    color: sendButton.enabled ? "#06120C" : Theme.dim
                    font.pixelSize: 18
                    font.weight: Font.Bold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                Keys.onReturnPressed: chat.conversation.sendInput()
                Keys.onEnterPressed: chat.conversation.sendInput()
                background: Rectangle {
                    radius: 12
                    FocusRing { shown: sendButton.visualFocus; cornerRadius: 12 }
                    color: sendButton.enabled ? Theme.accent : Qt.rgba(1, 1, 1, 0.06)
                }
            }
        }
    }
}
