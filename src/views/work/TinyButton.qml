import QtQuick
import Kelvo.Theme

// A small capitalised text button of the Work pane's panels; `primary` fills it mint.
Item {
    id: button

    property string text
    property bool primary: false
    signal clicked()

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    FocusRing { cornerRadius: 7 }

    Rectangle {
        anchors.fill: parent
        radius: 7
        color: button.primary ? (area.containsMouse ? "#9BEFC8" : Theme.accent)
                              : Qt.rgba(1, 1, 1, area.containsMouse ? 0.1 : 0.05)
        border.width: button.primary ? 0 : 1
        border.color: Theme.line2
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.primary ? "#07100B" : Theme.text
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.weight: Font.Medium
        font.letterSpacing: 10 * 0.08
    }
    MouseArea {
        id: area
        objectName: button.objectName + "Area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
