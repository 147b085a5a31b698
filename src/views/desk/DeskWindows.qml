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
            readonly property var spec: windowSet.desk.windows[index] ?? ({})
            readonly property bool isChat: spec.chat === true
            objectName: "specialistWindow:" + spec.key
            frame: windowSet.frame
            title: spec.title
            colour: windowSet.desk.colour
            startX: spec.x
            startY: spec.y
            width: spec.width
            fixedHeight: spec.height
            entrance: spec.entrance
            entranceDelay: spec.delay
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
                blocks: win.isChat ? [] : (windowSet.desk.contents[win.spec.key] ?? [])
            }
        }
    }
}
