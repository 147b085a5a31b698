import QtQuick
import Kelvo.Theme

// One row of the left pane: a text with an optional label on the right, highlighted when
// it is what the right pane shows.
Rectangle {
    id: row

    property string text
    property string label
    property bool highlighted: false
    property bool dim: false
    property bool accent: false
    property bool clickable: true
    signal clicked()

    implicitWidth: 250
    implicitHeight: 26
    radius: 7
    color: highlighted ? Theme.accentSoft : area.containsMouse && clickable ? Qt.rgba(1, 1, 1, 0.05) : "transparent"
    border.width: highlighted ? 1 : 0
    border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.3)

    Text {
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: labelText.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.text
        elide: Text.ElideRight
        color: row.accent ? Theme.accent : row.dim ? Theme.dim : row.highlighted ? Theme.text : Theme.muted
        font.family: Theme.bodyFont
        font.pixelSize: 13
    }
    Text {
        id: labelText
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        color: Theme.dim
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.letterSpacing: 0.8
    }
    MouseArea {
        id: area
        objectName: row.objectName + "Area"
        activeFocusOnTab: true
        Accessible.role: Accessible.Button
        Accessible.name: row.label + " " + row.text
        Accessible.onPressAction: row.clicked()
        Keys.onReturnPressed: row.clicked()
        Keys.onEnterPressed: row.clicked()
        Keys.onSpacePressed: row.clicked()
        FocusRing { cornerRadius: 8 }
        anchors.fill: parent
        enabled: row.clickable
        hoverEnabled: true
        cursorShape: row.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: row.clicked()
    }
}
