import QtQuick
import Kelvo.Theme

// A section line of the left pane: "⌄ NAME " and a count; clickable where it opens a list.
Item {
    id: line

    property string text
    property string count
    property bool clickable: false
    signal clicked()

    implicitWidth: 250
    implicitHeight: 24

    Text {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: line.text
        color: area.containsMouse && line.clickable ? Theme.text : Theme.dim
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.letterSpacing: 1.6
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        text: line.count
        color: Theme.dim
        font.family: Theme.monoFont
        font.pixelSize: 10
    }
    MouseArea {
        id: area
        objectName: line.objectName + "Area"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: line.text
        Accessible.onPressAction: line.clicked()
        Keys.onReturnPressed: line.clicked()
        Keys.onEnterPressed: line.clicked()
        Keys.onSpacePressed: line.clicked()
        FocusRing { cornerRadius: 6 }
        anchors.fill: parent
        enabled: line.clickable
        hoverEnabled: true
        cursorShape: line.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: line.clicked()
    }
}
