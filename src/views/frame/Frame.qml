import QtQuick
import Kelvo.Net
import Kelvo.Theme
import Kelvo.Voice
import Kelvo.Views
import Kelvo.World

// The one screen, bottom to top: the world (with its veil), the hint line, the key figures, the
// open view, the specialist windows, the bars and the rail, then the conversation, the
// views' sheets, the connection sheet and the dialogs.
Item {
    id: frameRoot

    required property SettingsController settings
    required property ConnectionController connection
    required property StatusLine status
    required property ConversationController conversation
    required property Roster roster
    required property FrameState frame
    required property KeyFigures figures
    required property StatusPills pills
    required property DialogHost dialogs

    // What the application shows in the frame: the view components by view id, the set
    // of windows of the focused specialist (one window with its description without), and
    // the window-level sheets of the views (the custom-source sheet, the onboarding).
    property var views: ({})
    property Component specialistWindows: null
    property Component sheets: null

    clip: true

    World {
        id: world
        objectName: "world"
        anchors.fill: parent
        assistantState: frameRoot.conversation.assistantState
        specialists: frameRoot.roster.worldEntries
        activeIds: frameRoot.frame.worldActiveIds
        labelsShown: frameRoot.frame.detailed
        // Every view lies over the world with a dense glass or backdrop.
        covered: frameRoot.frame.openView.length > 0
        onPicked: (id) => frameRoot.frame.pick(id)
        onFrameAdvanced: dock.advanceWave()

        // The veil darkens the world away from its top: an ellipse 130 % as wide and as
        // high as the window around a point 30 % across the top edge. The world draws it
        // itself, over its orbs only, rather than a layer blended over the whole window.
        veil.colour: Qt.rgba(7 / 255, 8 / 255, 11 / 255, 1)
        veil.centreX: 0.3
        veil.radiusX: 1.3
        veil.radiusY: 1
        veil.innerOpacity: 0.08
        veil.outerOpacity: 0.42
        veil.outerStop: 0.8
    }

    Text {
        objectName: "hintLine"
        z: 20
        visible: frameRoot.frame.hintShown
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 76
        text: "Click an orb \u00B7 every part opens as its own window \u00B7 Esc closes everything"
        color: Theme.muted
        opacity: 0.8
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.letterSpacing: 10 * 0.14
        font.capitalization: Font.AllUppercase
    }

    KeyFigureStrip {
        objectName: "keyFigures"
        z: 30
        visible: frameRoot.frame.detailed
        anchors.horizontalCenter: parent.horizontalCenter
        y: 64
        figures: frameRoot.figures
        frame: frameRoot.frame
    }

    // The open view, drawn by the component that the window gives for its id. A view
    // without one shows an empty plane with its title.
    Repeater {
        model: frameRoot.frame.openView.length > 0 ? [frameRoot.frame.openView] : []
        delegate: Loader {
            required property string modelData
            objectName: "view:" + modelData
            z: 35
            width: frameRoot.width
            height: frameRoot.height
            sourceComponent: frameRoot.views[modelData] ?? emptyPlane
        }
    }

    Component {
        id: emptyPlane
        ModalPlane {
            eyebrow: "Kelvo \u00B7 " + frameRoot.frame.openViewTitle
            title: frameRoot.frame.openViewTitle
            subline: "Nothing to show here yet."
            onCloseRequested: frameRoot.frame.toggleView(frameRoot.frame.openView)
        }
    }

    // The specialist windows. Their own orders start at 42 and only grow; the layer keeps
    // them all above the views and below the bars however high the orders climb.
    Item {
        id: windowLayer
        objectName: "windowLayer"
        z: 42
        anchors.fill: parent

        Repeater {
            model: frameRoot.frame.focusedSpecialist.length > 0 ? [frameRoot.frame.focusedSpecialist] : []
            delegate: Loader {
                required property string modelData
                objectName: "specialistWindows:" + modelData
                anchors.fill: parent
                sourceComponent: frameRoot.specialistWindows ?? descriptionWindow
            }
        }
    }

    Component {
        id: descriptionWindow
        Item {
            FloatingWindow {
                objectName: "specialistWindow:" + frameRoot.frame.focusedSpecialist
                frame: frameRoot.frame
                title: frameRoot.frame.focusedName
                colour: frameRoot.frame.focusedColour
                startX: 96
                startY: 130
                width: 340
                entrance: "left"
                onCloseRequested: frameRoot.frame.showWorld()
                Text {
                    width: parent.width
                    text: frameRoot.frame.focusedDescription
                    wrapMode: Text.WordWrap
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                    lineHeight: 1.4
                }
            }
        }
    }

    CommandBar {
        objectName: "commandBarPanel"
        z: 200
        anchors.horizontalCenter: parent.horizontalCenter
        y: 18
        // Centred; on narrow windows it gives way to the pills rather than run under them.
        width: Math.min(540, frameRoot.width * 0.52, 2 * (pillRow.x - 14 - frameRoot.width / 2))
        conversation: frameRoot.conversation
        connected: frameRoot.connection.connected
    }

    PillRow {
        id: pillRow
        objectName: "statusPills"
        z: 200
        anchors.right: parent.right
        anchors.rightMargin: 22
        y: 24
        pills: frameRoot.pills
        frame: frameRoot.frame
        connection: frameRoot.connection
        status: frameRoot.status
    }

    NavRail {
        id: rail
        objectName: "navRail"
        z: 220
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        height: Math.max(minimumHeight, Math.min(frameRoot.height - 180, 540))
        frame: frameRoot.frame
        awaitingCount: frameRoot.figures.awaitingCount
    }

    // The conversation layers.
    TalkHint {
        z: 300
        anchors.horizontalCenter: parent.horizontalCenter
        y: frameRoot.frame.detailed ? 128 : 72
        visible: frameRoot.conversation.talkMode
        conversation: frameRoot.conversation
    }

    ApprovalCard {
        objectName: "approvalCard"
        z: 300
        anchors.horizontalCenter: parent.horizontalCenter
        y: frameRoot.frame.detailed ? 150 : 96
        visible: frameRoot.conversation.approvalPending && frameRoot.frame.worldInFront
        conversation: frameRoot.conversation
    }

    Subtitle {
        objectName: "subtitle"
        z: 300
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: dock.top
        anchors.bottomMargin: 26
        visible: text.length > 0 && frameRoot.frame.worldInFront
        text: frameRoot.conversation.subtitleText
    }

    VoiceDock {
        id: dock
        objectName: "voiceDock"
        z: 300
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        conversation: frameRoot.conversation
    }

    Loader {
        objectName: "chatLayerLoader"
        z: 310
        anchors.fill: parent
        active: frameRoot.conversation.chatOpen
        sourceComponent: ChatLayer {
            conversation: frameRoot.conversation
        }
    }

    Loader {
        objectName: "sheetsLoader"
        z: 350
        anchors.fill: parent
        sourceComponent: frameRoot.sheets
    }

    Loader {
        objectName: "connectionDialogLoader"
        z: 380
        anchors.fill: parent
        active: frameRoot.frame.connectionDialogOpen
        // The keyboard goes to the sheet: Tab walks its fields, Escape closes it.
        onLoaded: item.takeFocus()
        sourceComponent: ConnectionDialog {
            settings: frameRoot.settings
            connection: frameRoot.connection
            onCloseRequested: frameRoot.frame.connectionDialogOpen = false
        }
    }

    DialogLayer {
        objectName: "dialogLayer"
        z: 400
        anchors.fill: parent
        host: frameRoot.dialogs
    }
}
