import QtQuick
import Kelvo.Theme

// One message of the chat: the user's on the right, the assistant's on the left under
// its name. Plain text with its line breaks. A reply that is still growing comes as a
// model of paragraphs instead, so that only its last paragraph is laid out again.
Item {
    id: bubble

    property string text
    property var paragraphs: null
    property string heading
    property bool fromUser: false
    property bool muted: false
    property real maxWidth: 400

    width: maxWidth
    height: card.height

    Rectangle {
        id: card
        anchors.right: bubble.fromUser ? parent.right : undefined
        width: Math.min(bubble.maxWidth * 0.82,
                        Math.max(body.implicitWidth, paragraphColumn.implicitWidth, title.implicitWidth) + 28)
        height: content.implicitHeight + 20
        radius: 14
        color: bubble.fromUser ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.13) : Qt.rgba(1, 1, 1, 0.05)
        border.width: 1
        border.color: bubble.fromUser ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.28) : Theme.line

        Column {
            id: content
            x: 14
            y: 10
            width: card.width - 28
            spacing: 4

            Text {
                id: title
                visible: bubble.heading.length > 0
                text: bubble.heading.toUpperCase()
                color: Theme.accent
                font.family: Theme.monoFont
                font.pixelSize: 10
                font.letterSpacing: 1.6
            }
            Text {
                id: body
                visible: !bubble.paragraphs
                width: parent.width
                text: visible ? bubble.text : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: bubble.muted ? Theme.muted : Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: Theme.bodySize
                lineHeight: 1.35
            }

            Column {
                id: paragraphColumn
                visible: !!bubble.paragraphs
                width: parent.width

                Repeater {
                    model: bubble.paragraphs
                    delegate: Text {
                        required property string paragraph
                        objectName: "paragraph"
                        // An empty text would have no height: a blank line keeps its place.
                        text: paragraph.length > 0 ? paragraph : " "
                        // Widest line first, then wrapped: the card fits short replies.
                        width: Math.min(implicitWidth, bubble.maxWidth * 0.82 - 28)
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: body.color
                        font: body.font
                        lineHeight: body.lineHeight
                    }
                }
            }
        }
    }
}
