import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Operator

// The selected mission: its head with stop or resume, the steps, the brief, the team,
// what went wrong, the deliverable, the summary, the revision and the latest log lines.
Column {
    id: detail

    required property BoardModel board
    readonly property var mission: board.mission

    spacing: 20

    // Head
    Item {
        width: detail.width
        height: headText.implicitHeight
        Column {
            id: headText
            anchors.left: parent.left
            anchors.right: headButtons.left
            anchors.rightMargin: 16
            spacing: 6
            Text {
                objectName: "missionTitle"
                width: parent.width
                text: detail.mission.title ?? ""
                wrapMode: Text.WordWrap
                color: Theme.text
                font.family: Theme.displayFont
                font.weight: Font.Bold
                font.pixelSize: 22
            }
            Text {
                width: parent.width
                text: detail.mission.meta ?? ""
                wrapMode: Text.WordWrap
                color: Theme.muted
                font.family: Theme.bodyFont
                font.pixelSize: 12
            }
        }
        Row {
            id: headButtons
            anchors.right: parent.right
            spacing: 8
            StatusPill {
                objectName: "missionStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: detail.mission.statusLabel ?? ""
                tone: detail.mission.tone ?? ""
            }
            PillButton {
                objectName: "stopButton"
                visible: detail.mission.canStop === true
                text: "\u25A0 Stop"
                look: "danger"
                implicitHeight: 28
                onClicked: detail.board.stop()
            }
            PillButton {
                objectName: "resumeButton"
                visible: (detail.mission.resumeLabel ?? "").length > 0
                text: detail.mission.resumeLabel ?? ""
                look: "mint"
                implicitHeight: 28
                onClicked: detail.board.resume()
            }
        }
    }

    StepBar {
        steps: detail.mission.steps ?? []
    }

    BoardSection {
        width: detail.width
        title: "Brief"
        Text {
            width: parent.width
            text: detail.mission.brief ?? ""
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            lineHeight: 1.35
        }
    }

    BoardSection {
        width: detail.width
        title: "Team"
        trailing: Row {
            spacing: 0
            Repeater {
                model: [["canvas", "CANVAS"], ["list", "LIST"]]
                delegate: Rectangle {
                    id: option
                    required property var modelData
                    readonly property bool chosen: detail.board.teamView === modelData[0]
                    width: optionText.implicitWidth + 20
                    height: 22
                    radius: 6
                    color: chosen ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.14) : Qt.rgba(1, 1, 1, 0.03)
                    border.width: 1
                    border.color: chosen ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.4) : Theme.line
                    Text {
                        id: optionText
                        anchors.centerIn: parent
                        text: option.modelData[1]
                        color: option.chosen ? Theme.accent : Theme.muted
                        font.family: Theme.monoFont
                        font.pixelSize: 9
                        font.letterSpacing: 1.2
                    }
                    MouseArea {
                        objectName: "teamView:" + option.modelData[0]
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: option.modelData[1]
                        Accessible.onPressAction: detail.board.teamView = option.modelData[0]
                        Keys.onReturnPressed: detail.board.teamView = option.modelData[0]
                        Keys.onEnterPressed: detail.board.teamView = option.modelData[0]
                        Keys.onSpacePressed: detail.board.teamView = option.modelData[0]
                        FocusRing { cornerRadius: 8 }
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: detail.board.teamView = option.modelData[0]
                    }
                }
            }
        }
        Loader {
            width: parent.width
            sourceComponent: detail.board.teamView === "list" ? listComponent : canvasComponent
        }
    }

    Component {
        id: canvasComponent
        PipelineCanvas { board: detail.board }
    }
    Component {
        id: listComponent
        OperatorList { board: detail.board }
    }

    Rectangle {
        objectName: "errorBox"
        visible: (detail.mission.errorTitle ?? "").length > 0
        width: detail.width
        height: visible ? errorColumn.implicitHeight + 26 : 0
        radius: 12
        color: detail.mission.errorFailed ? Qt.rgba(240 / 255, 154 / 255, 140 / 255, 0.06) : Qt.rgba(1, 1, 1, 0.03)
        border.width: 1
        border.color: detail.mission.errorFailed ? Qt.rgba(240 / 255, 154 / 255, 140 / 255, 0.5) : Theme.line2
        Column {
            id: errorColumn
            x: 14
            y: 13
            width: parent.width - 28
            spacing: 6
            Text {
                objectName: "errorTitle"
                text: detail.mission.errorTitle ?? ""
                color: detail.mission.errorFailed ? BoardPalette.salmon : Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Text {
                width: parent.width
                text: detail.mission.errorText ?? ""
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.muted
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
        }
    }

    BoardSection {
        objectName: "deliverableSection"
        visible: title.length > 0
        width: detail.width
        title: detail.mission.deliverableTitle ?? ""
        trailing: PillButton {
            objectName: "copyDeliverable"
            visible: detail.mission.canCopy === true
            implicitHeight: 24
            text: "Copy"
            onClicked: detail.board.copyDeliverable()
        }
        Rectangle {
            width: parent.width
            height: deliverableText.implicitHeight + 28
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.03)
            border.width: 1
            border.color: Theme.line
            TextEdit {
                id: deliverableText
                objectName: "deliverableText"
                x: 14
                y: 14
                width: parent.width - 28
                readOnly: true
                selectByMouse: true
                text: detail.mission.deliverableText ?? ""
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
        }
    }

    BoardSection {
        visible: (detail.mission.summary ?? "").length > 0
        width: detail.width
        title: detail.mission.summaryTitle ?? ""
        Rectangle {
            width: parent.width
            height: summaryText.implicitHeight + 28
            radius: 12
            color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.04)
            border.width: 1
            border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.2)
            Text {
                id: summaryText
                x: 14
                y: 14
                width: parent.width - 28
                text: detail.mission.summary ?? ""
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 13
            }
        }
    }

    Item {
        visible: detail.mission.revisable === true
        width: detail.width
        height: visible ? 36 : 0
        TextField {
            id: revisionField
            objectName: "revisionField"
            Accessible.name: "Revision request"
            Accessible.role: Accessible.EditableText
            anchors.left: parent.left
            anchors.right: reviseButton.left
            anchors.rightMargin: 8
            height: 36
            text: detail.board.revision
            onTextChanged: if (text !== detail.board.revision) detail.board.revision = text
            placeholderText: "Ask for a revision \u2014 e.g. shorter, more Dutch, add prices\u2026"
            placeholderTextColor: Theme.dim
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
            leftPadding: 12
            background: Rectangle {
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.04)
                border.width: 1
                border.color: revisionField.activeFocus ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.5) : Theme.line2
            }
            Keys.onReturnPressed: detail.board.revise()
            Keys.onEnterPressed: detail.board.revise()
        }
        PillButton {
            id: reviseButton
            objectName: "reviseButton"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: "Revise"
            look: "mint"
            enabled: detail.board.canRevise
            onClicked: detail.board.revise()
        }
    }

    BoardSection {
        width: detail.width
        title: "Log"
        Repeater {
            // A count, so that new lines update the rows in place.
            model: (detail.mission.log ?? []).length
            delegate: Text {
                required property int index
                readonly property var modelData: detail.mission.log[index] ?? ({})
                width: parent.width
                textFormat: Text.StyledText
                text: "<font color=\"" + Theme.dim + "\">" + modelData.time + "</font>&nbsp;&nbsp;<b>"
                      + Theme.escaped(modelData.who) + "</b>&nbsp;&nbsp;" + Theme.escaped(modelData.text)
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                color: Theme.muted
                font.family: Theme.monoFont
                font.pixelSize: 11
            }
        }
    }
}
