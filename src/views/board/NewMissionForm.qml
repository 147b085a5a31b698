import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Operator

// The brief, its business, the launch button and the ready-made briefs.
BoardSection {
    id: form

    required property BoardModel board

    title: "New mission"

    Rectangle {
        width: form.width
        height: 116
        radius: 12
        color: Qt.rgba(1, 1, 1, form.board.connected ? 0.035 : 0.015)
        border.width: 1
        border.color: briefField.activeFocus ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.5) : Theme.line2

        ScrollView {
            anchors.fill: parent
            anchors.margins: 2
            TextArea {
                id: briefField
                objectName: "briefField"
                Accessible.name: "Mission brief"
                Accessible.role: Accessible.EditableText
                enabled: form.board.connected
                text: form.board.brief
                onTextChanged: if (text !== form.board.brief) form.board.brief = text
                placeholderText: form.board.briefPlaceholder
                placeholderTextColor: Theme.dim
                wrapMode: TextArea.Wrap
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 14
                background: null
                Keys.onPressed: (event) => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
                        event.accepted = true
                        form.board.launch()
                    }
                }
            }
        }
    }

    Item {
        width: form.width
        height: 34
        ComboBox {
            id: businessBox
            objectName: "businessBox"
            Accessible.name: "Business"
            Accessible.role: Accessible.ComboBox
            anchors.verticalCenter: parent.verticalCenter
            width: 170
            height: 32
            model: form.board.businesses
            currentIndex: form.board.businesses.indexOf(form.board.business)
            onActivated: (index) => form.board.business = form.board.businesses[index]
            font.family: Theme.bodyFont
            font.pixelSize: 13
            contentItem: Text {
                leftPadding: 12
                verticalAlignment: Text.AlignVCenter
                text: businessBox.displayText
                color: Theme.text
                font: businessBox.font
            }
            background: Rectangle {
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.04)
                border.width: 1
                border.color: Theme.line2
            }
        }
        Text {
            anchors.left: businessBox.right
            anchors.leftMargin: 12
            anchors.right: launchRow.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "one business per mission \u00B7 nothing goes out without your approval"
            elide: Text.ElideRight
            color: Theme.dim
            font.family: Theme.bodyFont
            font.pixelSize: 12
        }
        Row {
            id: launchRow
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            PillButton {
                objectName: "launchButton"
                text: form.board.launchLabel
                look: "mint"
                enabled: form.board.canLaunch
                onClicked: form.board.launch()
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Theme.keyHint("\u21B5")
                color: Theme.dim
                font.family: Theme.monoFont
                font.pixelSize: 11
            }
        }
    }

    Flow {
        width: form.width
        spacing: 8
        Repeater {
            model: form.board.briefTemplates
            delegate: Rectangle {
                id: chip
                required property int index
                required property var modelData
                width: chipRow.implicitWidth + 24
                height: 28
                radius: 14
                color: Qt.rgba(1, 1, 1, chipArea.containsMouse ? 0.07 : 0.035)
                border.width: 1
                border.color: Theme.line2
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 7
                    Text {
                        text: chip.modelData.label
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 12
                    }
                    Text {
                        anchors.baseline: parent.children[0].baseline
                        text: chip.modelData.business
                        color: Theme.dim
                        font.family: Theme.monoFont
                        font.pixelSize: 9
                    }
                }
                MouseArea {
                    id: chipArea
                    objectName: "chip:" + chip.index
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: chip.modelData.label
                    Accessible.onPressAction: form.board.applyTemplate(chip.index)
                    Keys.onReturnPressed: form.board.applyTemplate(chip.index)
                    Keys.onEnterPressed: form.board.applyTemplate(chip.index)
                    Keys.onSpacePressed: form.board.applyTemplate(chip.index)
                    FocusRing { cornerRadius: 10 }
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: form.board.applyTemplate(chip.index)
                }
            }
        }
    }
}
