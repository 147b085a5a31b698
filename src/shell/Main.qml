import QtQuick
import QtQuick.Window
import Kelvo.Net
import Kelvo.Theme
import Kelvo.Voice
import Kelvo.Views
import Kelvo.World

// The main window: whether the Core answers, the conversation layers and the connection sheet.
Window {
    id: window

    required property SettingsController settings
    required property ConnectionController connection
    required property StatusLine status
    required property SnapshotRefresher refresher
    required property ConversationController conversation
    required property Roster roster
    property bool connectionDialogOpen: false

    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    visible: true
    color: Theme.bg

    // The 3-D backdrop, under everything else.
    World {
        objectName: "world"
        anchors.fill: parent
        assistantState: window.conversation.assistantState
        specialists: window.roster.worldEntries
        activeIds: window.conversation.activeSpecialists
    }

    // Nothing covers the world: no chat, no dialog.
    readonly property bool worldInFront: !conversation.chatOpen && !connectionDialogOpen

    Row {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 22
        anchors.topMargin: 24
        spacing: 8
        Text {
            objectName: "connectionDetail"
            text: window.connection.detail
            color: Theme.muted
            font.family: Theme.monoFont
            font.pixelSize: 10
        }
        Text {
            objectName: "corePill"
            text: window.connection.connected ? "\u25CF CORE" : "\u25CB CORE"
            color: window.connection.connected ? Theme.good : Theme.dim
            font.family: Theme.monoFont
            font.pixelSize: 10
            font.letterSpacing: 1.5
        }
    }

    Text {
        objectName: "statusMessage"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 24
        visible: text.length > 0
        text: window.status.statusMessage
        color: Theme.bad
        font.family: Theme.bodyFont
        font.pixelSize: 13
    }

    TalkHint {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 58
        visible: window.conversation.talkMode
        conversation: window.conversation
    }

    ApprovalCard {
        objectName: "approvalCard"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 150
        visible: window.conversation.approvalPending && window.worldInFront
        conversation: window.conversation
    }

    Subtitle {
        objectName: "subtitle"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: dock.top
        anchors.bottomMargin: 26
        visible: text.length > 0 && window.worldInFront
        text: window.conversation.subtitleText
    }

    VoiceDock {
        id: dock
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        conversation: window.conversation
    }

    Loader {
        objectName: "chatLayerLoader"
        anchors.fill: parent
        active: window.conversation.chatOpen
        sourceComponent: ChatLayer {
            conversation: window.conversation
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
