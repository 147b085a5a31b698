import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Net
import Kelvo.Theme

// The connection sheet: where the Core is, the key, the names and the voice switches.
// Every field writes through to the settings at once; "Save & connect" also stores them.
Item {
    id: dialog

    required property SettingsController settings
    required property ConnectionController connection

    signal closeRequested()

    // The keyboard starts in the first field; Tab walks on from there.
    function takeFocus() {
        firstField.input.forceActiveFocus()
    }

    function submit() {
        settings.save()
        closeRequested()
    }

    anchors.fill: parent
    Keys.onEscapePressed: dialog.closeRequested()

    // The dimmed overlay: a click outside the sheet closes without saving.
    Rectangle {
        objectName: "connectionOverlay"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
        MouseArea {
            anchors.fill: parent
            // The sheet's Close button and Escape say the same to the keyboard.
            Accessible.ignored: true
            onClicked: dialog.closeRequested()
        }
    }

    Rectangle {
        id: sheet
        objectName: "connectionSheet"
        width: 520
        height: form.implicitHeight + 56
        anchors.centerIn: parent
        radius: 20
        color: "#E60E1117"
        border.width: 1
        border.color: Theme.line2

        // Swallows clicks so that only the overlay closes the sheet.
        MouseArea { anchors.fill: parent }

        Column {
            id: form
            anchors.fill: parent
            anchors.margins: 28
            spacing: 16

            Text {
                text: "Connection to the Core"
                color: Theme.text
                font.family: Theme.displayFont
                font.weight: Font.Bold
                font.pixelSize: 22
            }

            Text {
                width: form.width
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                color: Theme.muted
                font.family: Theme.bodyFont
                font.pixelSize: Theme.bodySize
                linkColor: Theme.accent
                text: "The Core is the server " + Theme.escaped(dialog.settings.assistantName)
                      + " lives in. Local: <font face=\"" + Theme.monoFont + "\" color=\"" + Theme.accent
                      + "\">http://127.0.0.1:8642</font>."
            }

            FormField {
                id: firstField
                width: form.width
                fieldName: "baseUrlField"
                label: "Core address"
                text: dialog.settings.baseUrl
                onEdited: text => dialog.settings.baseUrl = text
                onSubmitted: dialog.submit()
            }

            FormField {
                width: form.width
                fieldName: "bridgeUrlField"
                label: "Bridge address (empty = same machine, port 8643)"
                placeholderText: "http://127.0.0.1:8643"
                text: dialog.settings.bridgeUrl
                onEdited: text => dialog.settings.bridgeUrl = text
                onSubmitted: dialog.submit()
            }

            FormField {
                width: form.width
                fieldName: "apiKeyField"
                label: "API key"
                placeholderText: "API_SERVER_KEY from ~/.halyx/profiles/kelvo/.env"
                echoMode: TextInput.Password
                text: dialog.settings.apiKey
                onEdited: text => dialog.settings.apiKey = text
                onSubmitted: dialog.submit()
            }

            Row {
                width: form.width
                spacing: 12
                FormField {
                    width: (form.width - 12) / 2
                    fieldName: "userNameField"
                    label: "Your name"
                    text: dialog.settings.userName
                    onEdited: text => dialog.settings.userName = text
                    onSubmitted: dialog.submit()
                }
                FormField {
                    width: (form.width - 12) / 2
                    fieldName: "assistantNameField"
                    label: "Assistant name"
                    text: dialog.settings.assistantName
                    onEdited: text => dialog.settings.assistantName = text
                    onSubmitted: dialog.submit()
                }
            }

            DialogCheck {
                objectName: "voiceRepliesCheck"
                text: "Speak replies out loud"
                checked: dialog.settings.voiceReplies
                onToggled: dialog.settings.voiceReplies = checked
            }

            DialogCheck {
                objectName: "wakeWordCheck"
                text: "Always listen for \u201C" + dialog.settings.wakePhrase + "\u201D (local)"
                checked: dialog.settings.wakeWord
                onToggled: dialog.settings.wakeWord = checked
            }

            Text {
                objectName: "statusLine"
                width: form.width
                wrapMode: Text.Wrap
                color: dialog.connection.connected ? Theme.good : Theme.muted
                font.family: Theme.monoFont
                font.pixelSize: 11
                text: dialog.connection.statusText
            }

            Text {
                objectName: "credentialNotice"
                visible: text.length > 0
                width: form.width
                wrapMode: Text.Wrap
                color: Theme.warn
                font.family: Theme.bodyFont
                font.pixelSize: 12
                text: dialog.settings.credentialNotice
            }

            Row {
                anchors.right: parent.right
                spacing: 10
                DialogButton {
                    objectName: "closeButton"
                    text: "Close"
                    onClicked: dialog.closeRequested()
                }
                DialogButton {
                    objectName: "saveButton"
                    text: "Save & connect"
                    primary: true
                    onClicked: dialog.submit()
                }
            }
        }
    }

    component DialogCheck: CheckBox {
        Accessible.role: Accessible.CheckBox
        Accessible.name: text
        Accessible.checkable: true
        Accessible.checked: checked
        id: check
        font.family: Theme.bodyFont
        font.pixelSize: Theme.bodySize
        contentItem: Text {
            leftPadding: check.indicator.width + 8
            text: check.text
            color: Theme.text
            font: check.font
            verticalAlignment: Text.AlignVCenter
        }
        indicator: Rectangle {
            FocusRing { shown: check.visualFocus; cornerRadius: 5 }
            implicitWidth: 18
            implicitHeight: 18
            y: (check.height - height) / 2
            radius: 5
            color: check.checked ? Theme.accent : "transparent"
            border.width: 1
            border.color: check.checked ? Theme.accent : Theme.line2
            Text {
                anchors.centerIn: parent
                visible: check.checked
                text: "\u2713"
                color: "#06070a"
                font.pixelSize: 12
                font.bold: true
            }
        }
    }

    component DialogButton: Button {
        Accessible.role: Accessible.Button
        Accessible.name: text
        id: button
        property bool primary: false
        font.family: Theme.bodyFont
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
        leftPadding: 18
        rightPadding: 18
        topPadding: 9
        bottomPadding: 9
        contentItem: Text {
            text: button.text
            font: button.font
            color: button.primary ? "#06070a" : Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Keys.onReturnPressed: button.clicked()
        Keys.onEnterPressed: button.clicked()
        background: Rectangle {
            radius: 10
            FocusRing { shown: button.visualFocus }
            color: button.primary ? (button.down ? Theme.accent2 : Theme.accent)
                                  : (button.hovered ? Qt.rgba(1, 1, 1, 0.08) : Qt.rgba(1, 1, 1, 0.04))
            border.width: button.primary ? 0 : 1
            border.color: Theme.line2
        }
    }
}
