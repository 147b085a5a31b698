import QtQuick
import Kelvo.Theme

// The quick actions of a specialist, one full-width button each with its small line.
Column {
    id: buttons

    property var actions: []
    signal triggered(string request)

    spacing: 6

    Repeater {
        model: buttons.actions
        delegate: Rectangle {
            id: button
            required property var modelData
            required property int index
            width: buttons.width
            height: texts.implicitHeight + 18
            radius: 12
            color: Qt.rgba(1, 1, 1, area.containsMouse ? 0.08 : 0.04)
            border.width: 1
            border.color: area.containsMouse ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.35) : Theme.line
            Behavior on color { ColorAnimation { duration: 120 } }
            Column {
                id: texts
                x: 14
                y: 9
                width: button.width - 28
                spacing: 2
                Text {
                    width: parent.width
                    text: button.modelData.label
                    elide: Text.ElideRight
                    color: Theme.text
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
                Text {
                    visible: text.length > 0
                    width: parent.width
                    text: button.modelData.detail
                    elide: Text.ElideRight
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 11
                }
            }
            MouseArea {
                id: area
                objectName: "quickAction:" + button.modelData.label
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: button.modelData.label
                Accessible.onPressAction: buttons.triggered(button.modelData.request)
                Keys.onReturnPressed: buttons.triggered(button.modelData.request)
                Keys.onEnterPressed: buttons.triggered(button.modelData.request)
                Keys.onSpacePressed: buttons.triggered(button.modelData.request)
                FocusRing { cornerRadius: 10 }
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: buttons.triggered(button.modelData.request)
            }
        }
    }
}
