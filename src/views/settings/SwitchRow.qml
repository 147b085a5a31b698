import QtQuick
import Kelvo.Theme

// One row of a switch card: the glyph in a small framed square, the title in bold with its
// text under it, and at the right the state word and the switch. A fixed row shows its
// switch disabled.
Item {
    id: row

    property string glyph
    property string title
    property string text
    property bool on: false
    property bool live: false
    signal toggled(bool on)

    implicitHeight: Math.max(textColumn.implicitHeight, 34)

    Rectangle {
        id: glyphBox
        width: 34
        height: 34
        radius: 9
        color: Qt.rgba(1, 1, 1, 0.04)
        border.width: 1
        border.color: Theme.line2
        Text {
            anchors.centerIn: parent
            text: row.glyph
            color: Theme.accent
            font.pixelSize: 15
        }
    }

    Column {
        id: textColumn
        anchors.left: glyphBox.right
        anchors.leftMargin: 14
        anchors.right: stateRow.left
        anchors.rightMargin: 18
        spacing: 3
        Text {
            objectName: row.objectName + "Title"
            width: parent.width
            text: row.title
            wrapMode: Text.WordWrap
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
        Text {
            objectName: row.objectName + "Text"
            width: parent.width
            text: row.text
            wrapMode: Text.WordWrap
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 13
            lineHeight: 1.3
        }
    }

    Row {
        id: stateRow
        anchors.right: parent.right
        anchors.verticalCenter: glyphBox.verticalCenter
        spacing: 10
        Text {
            objectName: row.objectName + "State"
            anchors.verticalCenter: parent.verticalCenter
            text: row.on ? "ON" : "OFF"
            color: row.on ? Theme.accent : Theme.dim
            font.family: Theme.monoFont
            font.pixelSize: 10
            font.weight: Font.Medium
            font.letterSpacing: 1.5
        }
        Rectangle {
            objectName: row.objectName + "Switch"
            readonly property bool on: row.on
            width: 38
            height: 22
            radius: 11
            opacity: row.live ? 1 : 0.45
            color: row.on ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.3) : Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: row.on ? Theme.accent : Theme.line2
            Rectangle {
                width: 16
                height: 16
                radius: 8
                y: 3
                x: row.on ? parent.width - width - 3 : 3
                color: row.on ? Theme.accent : Theme.muted
                Behavior on x { NumberAnimation { duration: 140; easing.type: Easing.OutCubic } }
            }
            MouseArea {
                objectName: row.objectName + "SwitchArea"
                activeFocusOnTab: true
                Accessible.role: Accessible.CheckBox
                Accessible.name: row.title
                Accessible.onPressAction: row.toggled(!row.on)
                Keys.onReturnPressed: row.toggled(!row.on)
                Keys.onEnterPressed: row.toggled(!row.on)
                Keys.onSpacePressed: row.toggled(!row.on)
                Accessible.checkable: true
                Accessible.checked: row.on
                Accessible.description: row.text
                FocusRing { cornerRadius: 12 }
                anchors.fill: parent
                enabled: row.live
                cursorShape: row.live ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: row.toggled(!row.on)
            }
        }
    }
}
