import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme

// An automation: its name over its schedule and last run, "▶" to run it now and a switch
// to pause or resume it.
Item {
    id: row

    property var automation: ({})
    signal runRequested()
    signal switched(bool enabled)

    height: Math.max(texts.implicitHeight, 30) + 8

    Column {
        id: texts
        anchors.left: parent.left
        anchors.right: controls.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.automation.name
            elide: Text.ElideRight
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            text: row.automation.line
            elide: Text.ElideRight
            color: Theme.muted
            font.family: Theme.monoFont
            font.pixelSize: 10
        }
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Rectangle {
            visible: row.automation.runnable
            anchors.verticalCenter: parent.verticalCenter
            width: 28
            height: 28
            radius: 14
            color: Qt.rgba(1, 1, 1, runArea.containsMouse ? 0.1 : 0.05)
            border.width: 1
            border.color: Theme.line2
            Text {
                anchors.centerIn: parent
                text: "\u25B6"
                color: Theme.accent
                font.pixelSize: 10
            }
            MouseArea {
                id: runArea
                objectName: "runNow:" + row.automation.id
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Run " + row.automation.name + " now"
                Accessible.onPressAction: row.runRequested()
                Keys.onReturnPressed: row.runRequested()
                Keys.onEnterPressed: row.runRequested()
                Keys.onSpacePressed: row.runRequested()
                FocusRing { cornerRadius: 8 }
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: row.runRequested()
            }
            ToolTip.visible: runArea.containsMouse
            ToolTip.text: "Run now"
            ToolTip.delay: 400
        }
        Switch {
            id: toggle
            objectName: "automationSwitch:" + row.automation.id
            Accessible.name: row.automation.name
            Accessible.role: Accessible.CheckBox
            Accessible.checkable: true
            Accessible.checked: toggle.checked
            anchors.verticalCenter: parent.verticalCenter
            checked: row.automation.enabled
            onToggled: row.switched(checked)
            hoverEnabled: true
            ToolTip.visible: hovered
            ToolTip.text: row.automation.switchTip
            ToolTip.delay: 400
            indicator: Rectangle {
                implicitWidth: 34
                implicitHeight: 20
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: 10
                FocusRing { shown: toggle.visualFocus }
                color: toggle.checked ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.35) : Qt.rgba(1, 1, 1, 0.08)
                border.width: 1
                border.color: toggle.checked ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.6) : Theme.line2
                Rectangle {
                    x: toggle.checked ? parent.width - width - 3 : 3
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14
                    height: 14
                    radius: 7
                    color: toggle.checked ? Theme.accent : Theme.muted
                    Behavior on x { NumberAnimation { duration: 140 } }
                }
            }
        }
    }
}
