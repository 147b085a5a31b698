import QtQuick
import QtQuick.Window
import Kelvo.Net
import Kelvo.Theme
import Kelvo.Voice
import Kelvo.Views
import Kelvo.Views.Specialists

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
    required property SpecialistDesk specialistDesk
    required property TeamCanvas teamCanvas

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
        views: ({
            "team": teamView,
        })
        specialistWindows: specialistWindows
    }

    Component {
        id: teamView
        TeamView {
            canvas: window.teamCanvas
            frame: window.frame
        }
    }

    Component {
        id: specialistWindows
        SpecialistWindows {
            desk: window.specialistDesk
            frame: window.frame
            conversation: window.conversation
        }
    }
}
