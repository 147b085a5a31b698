import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Net
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Sources

// The custom-source sheet over a dimmed window, shown while the frame says so. A press
// beside the sheet closes it and leaves the form as it is.
FocusScope {
    id: layer

    required property SourceSheet sheet
    required property FrameState frame

    visible: frame.addSourceOpen
    focus: visible

    function submit() { if (layer.sheet.canSubmit) layer.sheet.submitForm() }
    function close() { layer.frame.addSourceOpen = false }

    Keys.onEscapePressed: layer.close()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(4 / 255, 6 / 255, 5 / 255, 0.62)
        MouseArea {
            objectName: "sourceSheetBackdrop"
            // Escape and the sheet's buttons say the same to the keyboard.
            Accessible.ignored: true
            anchors.fill: parent
            onPressed: layer.close()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    GlassPanel {
        id: panel
        objectName: "sourceSheet"
        anchors.centerIn: parent
        width: Math.min(720, layer.width * 0.9)
        height: column.implicitHeight + 56
        radius: 18
        fill: Qt.rgba(12 / 255, 15 / 255, 20 / 255, 0.97)
        fillTop: Qt.rgba(20 / 255, 26 / 255, 30 / 255, 0.97)
        shadowSize: 40
        shadowOffset: 18

        // Presses inside the sheet stay inside.
        MouseArea { anchors.fill: parent }

        Column {
            id: column
            x: 28
            y: 28
            width: parent.width - 56
            spacing: 16

            Column {
                width: parent.width
                spacing: 6
                Text {
                    text: "Add a source"
                    color: Theme.text
                    font.family: Theme.displayFont
                    font.weight: Font.Bold
                    font.pixelSize: 22
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Databases automatically get a read-only role; admin passwords are never stored."
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }
            }

            Row {
                width: parent.width
                spacing: 12
                readonly property real third: (width - 2 * spacing) / 3
                Column {
                    width: parent.third
                    spacing: 6
                    Text {
                        text: "Type"
                        color: Theme.muted
                        font.family: Theme.monoFont
                        font.pixelSize: 10
                        font.letterSpacing: 1.2
                    }
                    ComboBox {
                        id: typeBox
                        objectName: "sourceType"
                        Accessible.name: "Type"
                        Accessible.role: Accessible.ComboBox
                        width: parent.width
                        height: 38
                        model: layer.sheet.typeOptions
                        textRole: "label"
                        valueRole: "value"
                        currentIndex: layer.sheet.typeOptions.findIndex((o) => o.value === layer.sheet.type)
                        onActivated: (index) => layer.sheet.type = layer.sheet.typeOptions[index].value
                        font.family: Theme.bodyFont
                        font.pixelSize: Theme.bodySize
                        contentItem: Text {
                            leftPadding: 12
                            verticalAlignment: Text.AlignVCenter
                            text: typeBox.displayText
                            color: Theme.text
                            font: typeBox.font
                            elide: Text.ElideRight
                        }
                        background: Rectangle {
                            radius: 10
                            color: Qt.rgba(1, 1, 1, 0.04)
                            border.width: 1
                            border.color: typeBox.activeFocus ? Theme.accent : Theme.line2
                        }
                    }
                }
                FormField {
                    width: parent.third
                    label: "Name"
                    fieldName: "sourceName"
                    placeholderText: "Quessa"
                    text: layer.sheet.name
                    onEdited: (text) => layer.sheet.name = text
                    onSubmitted: layer.submit()
                }
                FormField {
                    width: parent.third
                    label: "Id"
                    fieldName: "sourceId"
                    placeholderText: "quessa"
                    text: layer.sheet.sourceId
                    onEdited: (text) => layer.sheet.sourceId = text
                    onSubmitted: layer.submit()
                }
            }

            FormField {
                visible: layer.sheet.type === "db"
                width: parent.width
                label: "Admin database URL (one-time; never stored)"
                fieldName: "sourceAdminUrl"
                placeholderText: "postgresql://admin:password@db.example.com:5432/app"
                echoMode: TextInput.Password
                text: layer.sheet.adminUrl
                onEdited: (text) => layer.sheet.adminUrl = text
                onSubmitted: layer.submit()
            }

            Row {
                visible: layer.sheet.type === "api"
                width: parent.width
                spacing: 12
                FormField {
                    width: parent.width * 0.46
                    label: "Base URL"
                    fieldName: "sourceBaseUrl"
                    placeholderText: "https://api.example.com/v1"
                    text: layer.sheet.baseUrl
                    onEdited: (text) => layer.sheet.baseUrl = text
                    onSubmitted: layer.submit()
                }
                FormField {
                    width: parent.width * 0.24
                    label: "Header (optional)"
                    fieldName: "sourceHeaderName"
                    placeholderText: "Authorization"
                    text: layer.sheet.headerName
                    onEdited: (text) => layer.sheet.headerName = text
                    onSubmitted: layer.submit()
                }
                FormField {
                    width: parent.width * 0.30 - 2 * parent.spacing
                    label: "Value"
                    fieldName: "sourceHeaderValue"
                    placeholderText: "Bearer \u2026"
                    echoMode: TextInput.Password
                    text: layer.sheet.headerValue
                    onEdited: (text) => layer.sheet.headerValue = text
                    onSubmitted: layer.submit()
                }
            }

            FormField {
                visible: layer.sheet.type === "google"
                width: parent.width
                label: "Account alias (connect via the Google flow first)"
                fieldName: "sourceAccount"
                placeholderText: "tessel"
                text: layer.sheet.account
                onEdited: (text) => layer.sheet.account = text
                onSubmitted: layer.submit()
            }

            Item {
                width: parent.width
                height: 36
                Text {
                    objectName: "sourceFormMessage"
                    anchors.left: parent.left
                    anchors.right: buttons.left
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: layer.sheet.message
                    elide: Text.ElideRight
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                }
                Row {
                    id: buttons
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    PillButton {
                        objectName: "sourceSheetClose"
                        text: "Close"
                        onClicked: layer.close()
                    }
                    PillButton {
                        objectName: "sourceSubmit"
                        text: layer.sheet.submitLabel
                        look: "mint"
                        enabled: layer.sheet.canSubmit
                        onClicked: layer.submit()
                    }
                }
            }
        }
    }
}
