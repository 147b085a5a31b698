import QtQuick
import QtQuick.Window
import Kelvo.Net
import Kelvo.Theme

// The main window. For now it shows whether the Core answers, and the connection sheet.
Window {
    id: window

    required property SettingsController settings
    required property ConnectionController connection
    required property StatusLine status
    required property SnapshotRefresher refresher
    property bool connectionDialogOpen: false

    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    visible: true
    color: Theme.bg

    Column {
        anchors.centerIn: parent
        spacing: 14

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: window.settings.assistantName
            color: Theme.text
            font.family: Theme.displayFont
            font.weight: Font.Bold
            font.pixelSize: 44
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            Text {
                objectName: "corePill"
                text: window.connection.connected ? "\u25CF CORE" : "\u25CB CORE"
                color: window.connection.connected ? Theme.good : Theme.dim
                font.family: Theme.monoFont
                font.pixelSize: 11
                font.letterSpacing: 2
            }
            Text {
                objectName: "connectionDetail"
                text: window.connection.detail
                color: Theme.muted
                font.family: Theme.monoFont
                font.pixelSize: 11
            }
        }

        Text {
            objectName: "statusMessage"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            text: window.status.statusMessage
            color: Theme.bad
            font.family: Theme.bodyFont
            font.pixelSize: Theme.bodySize
        }
    }

    Loader {
        anchors.fill: parent
        active: window.connectionDialogOpen
        sourceComponent: ConnectionDialog {
            settings: window.settings
            connection: window.connection
            onCloseRequested: window.connectionDialogOpen = false
        }
    }
}
