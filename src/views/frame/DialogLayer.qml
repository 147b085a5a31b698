import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme
import Kelvo.Views

// The confirmation and text-prompt dialogs over everything else. Escape, "Cancel" and a
// press beside the box answer no (or nothing); Enter and the confirm button answer yes
// (or the text).
FocusScope {
    id: layer

    required property DialogHost host

    visible: host.shown
    focus: host.shown

    onVisibleChanged: if (visible && !host.prompt) layer.forceActiveFocus()

    Connections {
        target: layer.host
        function onFocusFieldRequested() { field.forceActiveFocus() }
    }

    Keys.onEscapePressed: layer.host.cancel()
    Keys.onReturnPressed: layer.host.accept()
    Keys.onEnterPressed: layer.host.accept()

    Rectangle {
        objectName: "dialogBackdrop"
        anchors.fill: parent
        color: Qt.rgba(4 / 255, 6 / 255, 5 / 255, 0.62)
        MouseArea {
            objectName: "dialogBackdropArea"
            // Escape and the dialog's buttons say the same to the keyboard.
            Accessible.ignored: true
            anchors.fill: parent
            onPressed: layer.host.cancel()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    Rectangle {
        id: box
        objectName: "dialogBox"
        anchors.centerIn: parent
        width: Math.min(430, layer.width * 0.86)
        height: column.implicitHeight + 44
        radius: 16
        border.width: 1
        border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.3)
        gradient: Gradient {
            GradientStop { position: 0; color: "#FA121B16" }
            GradientStop { position: 1; color: "#FA080C0A" }
        }
        // Presses inside the box stay inside.
        MouseArea { anchors.fill: parent }

        Column {
            id: column
            x: 22
            y: 22
            width: parent.width - 44
            spacing: 12

            Text {
                objectName: "dialogTitle"
                width: parent.width
                text: layer.host.title
                wrapMode: Text.WordWrap
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "dialogBody"
                visible: text.length > 0
                width: parent.width
                text: layer.host.body
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                lineHeight: 1.55
                color: "#96a39b"
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
            TextField {
                id: field
                objectName: "dialogField"
                Accessible.name: layer.host.title
                Accessible.role: Accessible.EditableText
                visible: layer.host.prompt
                width: parent.width
                height: 38
                text: layer.host.text
                onTextEdited: layer.host.text = text
                placeholderText: layer.host.placeholder
                placeholderTextColor: Theme.dim
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 14
                leftPadding: 12
                background: Rectangle {
                    radius: 10
                    color: Qt.rgba(1, 1, 1, 0.04)
                    border.width: 1
                    border.color: field.activeFocus ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.5) : Theme.line2
                }
                Keys.onReturnPressed: layer.host.accept()
                Keys.onEnterPressed: layer.host.accept()
                Keys.onEscapePressed: layer.host.cancel()
            }
            Item { width: 1; height: 2 }
            Row {
                anchors.right: parent.right
                spacing: 8
                PillButton {
                    objectName: "dialogCancel"
                    text: "Cancel"
                    onClicked: layer.host.cancel()
                }
                PillButton {
                    objectName: "dialogConfirm"
                    text: layer.host.confirmLabel
                    look: layer.host.danger ? "danger" : "mint"
                    enabled: layer.host.canConfirm
                    onClicked: layer.host.accept()
                }
            }
        }
    }
}
