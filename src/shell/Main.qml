import QtQuick
import QtQuick.Window
import Kelvo.Net
import Kelvo.Operator
import Kelvo.Theme
import Kelvo.Voice
import Kelvo.Views
import Kelvo.Views.Board

// The main window: the frame fills it.
Window {
    id: window

    required property SettingsController settings
    required property ConnectionController connection
    required property StatusLine status
    required property SnapshotRefresher refresher
    required property ConversationController conversation
    required property Roster roster
    required property FrameState frame
    required property KeyFigures figures
    required property StatusPills pills
    required property DialogHost dialogs
    required property BoardModel board

    x: (Screen.width - width) / 2
    y: (Screen.height - height) / 2
    visible: true
    color: Theme.bg

    Frame {
        objectName: "frame"
        anchors.fill: parent
        settings: window.settings
        connection: window.connection
        status: window.status
        conversation: window.conversation
        roster: window.roster
        frame: window.frame
        figures: window.figures
        pills: window.pills
        dialogs: window.dialogs
        views: ({ "operator": boardView })
    }

    Component {
        id: boardView
        MissionBoard { board: window.board }
    }
}
