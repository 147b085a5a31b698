import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme

// A labelled single-line text field in the dialog style.
Column {
    id: root

    property alias label: caption.text
    property alias text: input.text
    property alias placeholderText: input.placeholderText
    property alias echoMode: input.echoMode
    property alias input: input
    property string fieldName

    signal edited(string text)
    signal submitted()

    spacing: 6

    Text {
        id: caption
        color: Theme.muted
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.letterSpacing: 1.2
    }

    TextField {
        id: input
        objectName: root.fieldName
        width: root.width
        color: Theme.text
        placeholderTextColor: Theme.dim
        selectionColor: Theme.accent2
        font.family: Theme.bodyFont
        font.pixelSize: Theme.bodySize
        leftPadding: 12
        rightPadding: 12
        topPadding: 9
        bottomPadding: 9
        background: Rectangle {
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.04)
            border.width: 1
            border.color: input.activeFocus ? Theme.accent : Theme.line2
        }
        Accessible.name: root.label
        Accessible.role: Accessible.EditableText
        onTextEdited: root.edited(text)
        onAccepted: root.submitted()
    }
}
