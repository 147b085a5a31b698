import QtQuick
import Kelvo.Theme

// A rounded button of the dialogs: plain, mint, or salmon for danger.
Item {
    id: button

    property string text
    // "plain", "mint" or "danger"
    property string look: "plain"
    signal clicked()

    implicitWidth: label.implicitWidth + 34
    implicitHeight: 34
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: button.text
    Accessible.onPressAction: button.clicked()
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    FocusRing { cornerRadius: button.height / 2 }

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        border.width: button.look === "plain" ? 1 : 0
        border.color: Theme.line2
        gradient: Gradient {
            GradientStop {
                position: 0
                color: button.look === "mint" ? "#9BEFC8" : button.look === "danger" ? "#F6B2A6"
                     : Qt.rgba(1, 1, 1, area.containsMouse && button.enabled ? 0.1 : 0.05)
            }
            GradientStop {
                position: 1
                color: button.look === "mint" ? "#5CCB98" : button.look === "danger" ? "#DC7D6E"
                     : Qt.rgba(1, 1, 1, area.containsMouse && button.enabled ? 0.07 : 0.03)
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        visible: button.look !== "plain" && area.containsMouse && button.enabled
        color: Qt.rgba(1, 1, 1, 0.12)
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: button.look === "plain" ? Theme.text : "#07100B"
        font.family: Theme.bodyFont
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    MouseArea {
        id: area
        objectName: button.objectName + "Area"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: button.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: button.clicked()
    }
}
