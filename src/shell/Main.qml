import QtQuick
import QtQuick.Window
import Kelvo.Net
import Kelvo.Operator
import Kelvo.Theme
import Kelvo.Voice
import Kelvo.Views
import Kelvo.Views.Board
import Kelvo.Views.Inbox
import Kelvo.Views.Sources
import Kelvo.Views.Work
import Kelvo.Views.Knowledge
import Kelvo.Views.Settings
import Kelvo.Views.Desk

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
    required property SourcesView sources
    required property InboxView inbox
    required property WorkController work
    required property KnowledgeController knowledge
    required property SettingsPage settingsPage
    required property Onboarding onboarding
    required property FocusDesk focusDesk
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
            "operator": boardView,
            "sources": sourcesView,
            "inbox": inboxView,
            "work": workPane,
            "knowledge": knowledgeView,
            "settings": settingsView,
        })
        specialistWindows: specialistWindows
        sheets: sheetLayer
    }

    Component {
        id: boardView
        MissionBoard { board: window.board }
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
        DeskWindows {
            desk: window.focusDesk
            frame: window.frame
            conversation: window.conversation
        }
    }

    Component {
        id: sourcesView
        SourcesPlane {
            sources: window.sources
            frame: window.frame
        }
    }

    Component {
        id: inboxView
        InboxPlane {
            inbox: window.inbox
        }
    }

    Component {
        id: workPane
        WorkPane {
            work: window.work
            frame: window.frame
        }
    }

    Component {
        id: knowledgeView
        KnowledgePlane {
            knowledge: window.knowledge
            frame: window.frame
        }
    }

    Component {
        id: settingsView
        SettingsView {
            page: window.settingsPage
            settings: window.settings
            connection: window.connection
            frame: window.frame
        }
    }

    // The window-level sheets: the onboarding, and above it the custom-source sheet that
    // any view may open.
    Component {
        id: sheetLayer
        Item {
            OnboardingSheet {
                objectName: "onboarding"
                anchors.fill: parent
                onboarding: window.onboarding
                settings: window.settings
            }
            CustomSourceSheet {
                objectName: "customSourceSheet"
                anchors.fill: parent
                sheet: window.sources.sheet
                frame: window.frame
            }
        }
    }
}
