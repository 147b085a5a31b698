import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Voice
import Kelvo.Views.Desk

// The window set of the focused specialist. The frame makes a fresh one for every focus,
// so a new set gets new windows, a new stacking order and a new entrance.
Item {
    id: windowSet

    required property FocusDesk desk
    required property FrameState frame
    required property ConversationController conversation

    onWidthChanged: desk.windowSize = Qt.size(width, height)
    onHeightChanged: desk.windowSize = Qt.size(width, height)
    Component.onCompleted: if (width > 0 && height > 0) desk.windowSize = Qt.size(width, height)

    Repeater {
        // Keyed by the specialist only: resizing the main window changes sizes, never the windows.
        model: windowSet.desk.windows.length
        delegate: FloatingWindow {
            id: win
            required property int index
            readonly property var placement: windowSet.desk.windows[index] ?? ({})
            readonly property bool isChat: placement.chat === true
            objectName: "specialistWindow:" + placement.key
            frame: windowSet.frame
            title: placement.title
            colour: windowSet.desk.colour
            startX: placement.x
            startY: placement.y
            width: placement.width
            fixedHeight: placement.height
            entrance: placement.entrance
            entranceDelay: placement.delay
            onCloseRequested: windowSet.frame.showWorld()

            Loader {
                active: win.isChat
                visible: active
                width: parent.width
                height: active ? win.height - 44 - 32 : 0
                sourceComponent: DeskChat {
                    desk: windowSet.desk
                    frame: windowSet.frame
                    conversation: windowSet.conversation
                }
            }
            BlockList {
                visible: !win.isChat
                width: parent.width
                desk: windowSet.desk
                blocks: win.isChat ? [] : (windowSet.desk.contents[win.placement.key] ?? [])
            }
        }
    }
}
