import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme
import Kelvo.Voice

// The pending approval near the top of the world, with its answers.
Rectangle {
    id: card

    required property ConversationController conversation

    width: Math.min(520, column.implicitWidth + 40)
    height: column.implicitHeight + 32
    radius: 18
    color: "#E60E1117"
    border.width: 1
    border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.35)

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(480, Math.max(description.implicitWidth, buttons.implicitWidth))
        spacing: 12

        Text {
            text: "APPROVAL NEEDED"
            color: Theme.accent
            font.family: Theme.monoFont
            font.pixelSize: 10
            font.letterSpacing: 2
        }
        Text {
            id: description
            objectName: "approvalDescription"
            width: Math.min(implicitWidth, 480)
            text: card.conversation.approvalDescription
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 15
        }
        Row {
            id: buttons
            spacing: 8
            ChoiceButton {
                objectName: "approveButton"
                label: "Approve"
                primary: true
                onClicked: card.conversation.answer("once")
            }
            ChoiceButton {
                objectName: "alwaysButton"
                visible: card.conversation.approvalOffersAlways
                label: "Always"
                onClicked: card.conversation.answer("always")
            }
            ChoiceButton {
                objectName: "denyButton"
                label: "Deny"
                onClicked: card.conversation.answer("deny")
            }
        }
        Text {
            objectName: "approvalHint"
            text: "Or just say \"yes\" or \"no\"."
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 12
        }
    }

    component ChoiceButton: Button {
        Accessible.role: Accessible.Button
        Accessible.name: label
        id: choice
        property string label
        property bool primary: false
        text: label
        height: 32
        leftPadding: 16
        rightPadding: 16
        contentItem: Text {
            text: choice.label
            color: choice.primary ? "#06120C" : Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Keys.onReturnPressed: choice.clicked()
        Keys.onEnterPressed: choice.clicked()
        background: Rectangle {
            radius: 10
            FocusRing { shown: choice.visualFocus }
            color: choice.primary ? (choice.hovered ? "#9BEEC9" : Theme.accent)
                                  : (choice.hovered ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.06))
            border.width: choice.primary ? 0 : 1
            border.color: Theme.line2
        }
    }
}
