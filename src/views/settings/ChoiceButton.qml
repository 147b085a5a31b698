import QtQuick
import Kelvo.Theme

// A large choice of the onboarding: a title with a line under it; the chosen one is
// framed in the accent colour on a soft accent ground.
Rectangle {
    id: choice

    property string title
    property string text
    property bool chosen: false
    signal clicked()

    implicitHeight: column.implicitHeight + 36
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: choice.title
    Accessible.description: choice.text
    Accessible.checkable: true
    Accessible.checked: choice.chosen
    Accessible.onPressAction: choice.clicked()
    Keys.onReturnPressed: choice.clicked()
    Keys.onEnterPressed: choice.clicked()
    Keys.onSpacePressed: choice.clicked()

    FocusRing { cornerRadius: 14 }
    radius: 14
    color: chosen ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.1)
                  : area.containsMouse ? Qt.rgba(1, 1, 1, 0.06) : Qt.rgba(1, 1, 1, 0.03)
    border.width: 1
    border.color: chosen ? Theme.accent : Theme.line2

    Column {
        id: column
        x: 18
        y: 18
        width: choice.width - 36
        spacing: 6
        Text {
            text: choice.title
            color: choice.chosen ? Theme.accent : Theme.text
            font.family: Theme.displayFont
            font.weight: Font.Bold
            font.pixelSize: 18
        }
        Text {
            width: parent.width
            text: choice.text
            wrapMode: Text.WordWrap
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 13
            lineHeight: 1.3
        }
    }

    MouseArea {
        id: area
        objectName: choice.objectName + "Area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: choice.clicked()
    }
}
