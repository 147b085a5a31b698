import QtQuick
import Kelvo.Theme

// A titled section of the board: a small spaced heading, an optional item at its right,
// and the content under it.
Column {
    id: section

    property string title
    property alias titleColour: heading.color
    property alias trailing: trailingSlot.data
    default property alias content: body.data

    spacing: 10

    Item {
        width: section.width
        height: Math.max(heading.implicitHeight, trailingSlot.childrenRect.height)
        Text {
            id: heading
            anchors.verticalCenter: parent.verticalCenter
            text: section.title
            color: Theme.muted
            font.family: Theme.monoFont
            font.pixelSize: 10
            font.weight: Font.Medium
            font.letterSpacing: 1.6
            font.capitalization: Font.AllUppercase
        }
        Item {
            id: trailingSlot
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }
    }
    Column {
        id: body
        width: section.width
        spacing: 8
    }
}
