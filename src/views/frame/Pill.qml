import QtQuick
import Kelvo.Theme

// A status capsule: small spaced monospace capitals on glass; optionally clickable, with
// a tooltip below it.
Item {
    id: pill

    property string text
    property color textColor: Theme.muted
    property string tooltip
    property bool clickable: false
    property alias tipItem: tip
    signal clicked()

    implicitWidth: label.implicitWidth + 24
    implicitHeight: 26
    activeFocusOnTab: clickable
    Accessible.role: clickable ? Accessible.Button : Accessible.StaticText
    Accessible.name: pill.text
    Accessible.description: pill.tooltip
    Accessible.onPressAction: if (pill.clickable) pill.clicked()
    Keys.onReturnPressed: if (pill.clickable) pill.clicked()
    Keys.onEnterPressed: if (pill.clickable) pill.clicked()
    Keys.onSpacePressed: if (pill.clickable) pill.clicked()

    FocusRing { cornerRadius: pill.height / 2 }

    GlassPanel {
        anchors.fill: parent
        radius: height / 2
        shadowSize: 14
        shadowOffset: 4
        shadowStrength: 0.35
        fill: area.containsMouse && pill.clickable ? Qt.rgba(34 / 255, 40 / 255, 52 / 255, 0.78) : Theme.panel
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        color: pill.textColor
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.weight: Font.Medium
        font.letterSpacing: 10 * 0.11
    }
    MouseArea {
        id: area
        objectName: pill.objectName.length > 0 ? pill.objectName + "Area" : ""
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: pill.clickable ? Qt.LeftButton : Qt.NoButton
        cursorShape: pill.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: pill.clicked()
    }
    GlassTip {
        id: tip
        anchors.right: parent.right
        anchors.top: parent.bottom
        anchors.topMargin: 8
        text: pill.tooltip
        hovered: area.containsMouse
    }
}
