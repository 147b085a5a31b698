import QtQuick
import Kelvo.Theme
import Kelvo.Views

// What waits for the user's consent, with its answers.
Rectangle {
    id: cell

    property string description
    property bool offersAlways: false
    signal answered(string choice)

    height: body.implicitHeight + 24
    radius: 13
    color: Qt.rgba(207 / 255, 248 / 255, 225 / 255, 0.06)
    border.width: 1
    border.color: Qt.rgba(207 / 255, 248 / 255, 225 / 255, 0.22)

    Column {
        id: body
        x: 12
        y: 12
        width: cell.width - 24
        spacing: 8
        Text {
            width: parent.width
            text: cell.description
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            font.weight: Font.Bold
        }
        Text {
            width: parent.width
            text: "approval needed \u2014 also via Telegram or by voice (\u201Cyes\u201D/\u201Cno\u201D)"
            wrapMode: Text.Wrap
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 11
        }
        Row {
            spacing: 8
            PillButton {
                objectName: "approvalApprove"
                text: "Approve"
                look: "mint"
                onClicked: cell.answered("once")
            }
            PillButton {
                objectName: "approvalAlways"
                visible: cell.offersAlways
                text: "Always"
                onClicked: cell.answered("always")
            }
            PillButton {
                objectName: "approvalDeny"
                text: "No"
                onClicked: cell.answered("deny")
            }
        }
    }
}
