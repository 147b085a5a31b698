import QtQuick

// Shows where the keyboard is: a ring just outside the item it is placed in, while that
// item has the active focus (or while `shown`, for a control's background).
Rectangle {
    property real gap: 3
    property real cornerRadius: 10
    property bool shown: parent !== null && parent.activeFocus

    anchors.fill: parent
    anchors.margins: -gap
    radius: cornerRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.accent
    visible: shown
}
