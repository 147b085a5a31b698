import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Work

// The Work pane over the world: the head, the gauges, the goals and automations on the
// right, the river of today's runs in the middle and the footer with the notice line.
// Every text comes from the WorkController; a press on the bare backdrop closes the pane.
Item {
    id: pane

    required property WorkController work
    required property FrameState frame

    readonly property color mint: "#7FE3B6"

    Rectangle {
        anchors.fill: parent
        color: "#050706"
        opacity: 0.94
    }
    MintGrid {
        anchors.fill: parent
    }
    MouseArea {
        objectName: "workBackdrop"
        // Escape says the same to the keyboard.
        Accessible.ignored: true
        anchors.fill: parent
        onClicked: pane.work.close()
        onWheel: (wheel) => wheel.accepted = true
    }

    Column {
        objectName: "workHead"
        x: 84
        y: 56
        spacing: 6
        Text {
            text: "WORK"
            color: pane.mint
            font.family: Theme.monoFont
            font.pixelSize: 11
            font.letterSpacing: 11 * 0.3
        }
        Text {
            objectName: "workHeadline"
            text: pane.work.headline
            color: Theme.text
            font.family: Theme.displayFont
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    Row {
        objectName: "gauges"
        anchors.right: parent.right
        anchors.rightMargin: 26
        y: 52
        width: 300
        spacing: 8
        Repeater {
            model: pane.work.gauges
            delegate: GaugeRing {
                required property var modelData
                objectName: "gauge:" + modelData.caption
                width: (300 - 16) / 3
                caption: modelData.caption
                number: modelData.number
                fraction: modelData.fraction
                MouseArea { anchors.fill: parent }
            }
        }
    }

    // The right column: what does not fit is cut off.
    Item {
        anchors.right: parent.right
        anchors.rightMargin: 26
        y: 148
        width: 300
        height: parent.height - 148 - 52
        clip: true

        Column {
            width: parent.width
            spacing: 11

            Item {
                id: goalsPanel
                objectName: "goalsPanel"
                width: parent.width
                height: goalsColumn.implicitHeight + 28
                clip: true
                MouseArea { anchors.fill: parent }
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.03)
                    border.width: 1
                    border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.3)
                }
                // A light sheen sweeping across the panel.
                Rectangle {
                    id: sheen
                    width: 70
                    height: goalsPanel.height * 2
                    y: -goalsPanel.height / 2
                    rotation: 20
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "transparent" }
                        GradientStop { position: 0.5; color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.06) }
                        GradientStop { position: 1; color: "transparent" }
                    }
                    x: sheenPulse.value
                    SlowPulse {
                        id: sheenPulse
                        running: true
                        shape: SlowPulse.Ramp
                        from: -140
                        to: goalsPanel.width + 70
                        period: 3600
                    }
                }

                Column {
                    id: goalsColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10

                    Text {
                        objectName: "goalsHeader"
                        text: pane.work.goalsHeader
                        color: pane.mint
                        font.family: Theme.monoFont
                        font.pixelSize: 10
                        font.letterSpacing: 10 * 0.16
                    }
                    Repeater {
                        model: pane.work.goals
                        delegate: Column {
                            required property var modelData
                            required property int index
                            objectName: "goalRow:" + index
                            width: goalsColumn.width
                            spacing: 4
                            Text {
                                width: parent.width
                                text: modelData.line
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                                color: Theme.text
                                font.family: Theme.bodyFont
                                font.pixelSize: 13
                            }
                            Text {
                                text: modelData.state
                                color: modelData.active ? pane.mint : Theme.muted
                                font.family: Theme.monoFont
                                font.pixelSize: 10
                            }
                            Row {
                                spacing: 6
                                TinyButton {
                                    objectName: "goalToggle:" + index
                                    text: modelData.active ? "PAUSE" : "RESUME"
                                    onClicked: modelData.active ? pane.work.pauseGoal() : pane.work.resumeGoal()
                                }
                                TinyButton {
                                    objectName: "goalFinish:" + index
                                    text: "FINISH"
                                    onClicked: pane.work.finishGoal()
                                }
                            }
                        }
                    }
                    Text {
                        objectName: "goalsEmpty"
                        visible: text.length > 0
                        width: parent.width
                        text: pane.work.goalsEmptyText
                        wrapMode: Text.WordWrap
                        color: Theme.muted
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                    }
                    TinyButton {
                        objectName: "setGoalButton"
                        primary: true
                        text: "SET A GOAL"
                        onClicked: pane.work.startGoalPrompt()
                    }
                }
            }

            Item {
                objectName: "automationsPanel"
                width: parent.width
                height: automationsColumn.implicitHeight + 28
                MouseArea { anchors.fill: parent }
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: Qt.rgba(1, 1, 1, 0.03)
                    border.width: 1
                    border.color: Theme.line
                }
                Column {
                    id: automationsColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 10

                    Item {
                        width: parent.width
                        height: automationsHeader.implicitHeight
                        Text {
                            id: automationsHeader
                            objectName: "automationsHeader"
                            text: pane.work.automationsHeader
                            color: pane.mint
                            font.family: Theme.monoFont
                            font.pixelSize: 10
                            font.letterSpacing: 10 * 0.16
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: pane.work.timeZoneLabel
                            color: Theme.dim
                            font.family: Theme.monoFont
                            font.pixelSize: 9
                            font.letterSpacing: 9 * 0.1
                        }
                    }
                    Repeater {
                        model: pane.work.automations
                        delegate: Item {
                            required property var modelData
                            objectName: "automationRow:" + modelData.id
                            width: automationsColumn.width
                            height: 36

                            Rectangle {
                                width: 8
                                height: 8
                                radius: 4
                                anchors.verticalCenter: parent.verticalCenter
                                color: modelData.enabled ? pane.mint : Theme.dim
                                opacity: dotPulse.value
                                SlowPulse {
                                    id: dotPulse
                                    running: modelData.enabled
                                    from: 1
                                    to: 0.35
                                    period: 1600
                                }
                            }
                            Column {
                                x: 18
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 18 - 84
                                Text {
                                    width: parent.width
                                    elide: Text.ElideRight
                                    text: modelData.name
                                    color: Theme.text
                                    font.family: Theme.bodyFont
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    text: modelData.schedule
                                    color: Theme.muted
                                    font.family: Theme.monoFont
                                    font.pixelSize: 10
                                }
                            }
                            TinyButton {
                                objectName: "automationRun:" + modelData.id
                                anchors.right: toggleSwitch.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u25B6"
                                onClicked: pane.work.runNow(modelData.id)
                            }
                            Item {
                                id: toggleSwitch
                                objectName: "automationSwitch:" + modelData.id
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 34
                                height: 18
                                Rectangle {
                                    anchors.fill: parent
                                    radius: height / 2
                                    color: modelData.enabled ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.35)
                                                             : Qt.rgba(1, 1, 1, 0.08)
                                    border.width: 1
                                    border.color: modelData.enabled ? pane.mint : Theme.line2
                                }
                                Rectangle {
                                    width: 12
                                    height: 12
                                    radius: 6
                                    y: 3
                                    x: modelData.enabled ? parent.width - width - 3 : 3
                                    color: modelData.enabled ? pane.mint : Theme.muted
                                    Behavior on x { NumberAnimation { duration: 160 } }
                                }
                                MouseArea {
                                    objectName: "automationSwitch:" + modelData.id + "Area"
                                    activeFocusOnTab: true
                                    Accessible.role: Accessible.CheckBox
                                    Accessible.name: modelData.name
                                    Accessible.onPressAction: pane.work.toggle(modelData.id)
                                    Keys.onReturnPressed: pane.work.toggle(modelData.id)
                                    Keys.onEnterPressed: pane.work.toggle(modelData.id)
                                    Keys.onSpacePressed: pane.work.toggle(modelData.id)
                                    Accessible.checkable: true
                                    Accessible.checked: modelData.enabled
                                    FocusRing { cornerRadius: 9 }
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: pane.work.toggle(modelData.id)
                                }
                            }
                        }
                    }
                    TinyButton {
                        objectName: "newAutomationButton"
                        width: parent.width
                        text: "\uFF0B NEW AUTOMATION IN PLAIN LANGUAGE"
                        onClicked: pane.work.newAutomation()
                    }
                }
            }
        }
    }

    Item {
        id: river
        objectName: "river"
        x: 84
        y: 118
        width: parent.width - 84 - 352
        height: parent.height - 118 - 44

        // The line with a bright dash travelling down it: 14 on, 240 off.
        Rectangle {
            x: 76
            width: 1
            height: parent.height
            color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.18)
        }
        Item {
            id: dashes
            x: 76 - 3
            width: 7
            height: parent.height
            clip: true
            readonly property real offset: dashPulse.value
            SlowPulse {
                id: dashPulse
                running: true
                shape: SlowPulse.Ramp
                from: 0
                to: 254
                period: 3400 * 254 / Math.max(254, river.height)
            }
            Repeater {
                model: Math.ceil(river.height / 254) + 1
                delegate: Item {
                    required property int index
                    y: dashes.offset + (index - 1) * 254
                    width: 7
                    height: 14
                    Rectangle {
                        anchors.fill: parent
                        radius: 3
                        color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.25)
                    }
                    Rectangle {
                        x: 2.5
                        width: 2
                        height: parent.height
                        color: "#B8F5D9"
                    }
                }
            }
        }

        Text {
            objectName: "riverEmpty"
            visible: text.length > 0
            x: 106
            y: 0
            text: pane.work.riverEmptyText
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 13
        }

        Repeater {
            model: pane.work.river
            delegate: RiverRow {
                required property var modelData
                required property int index
                objectName: "riverRow:" + index
                entry: modelData
                order: index + 1
                width: river.width
                y: modelData.position * river.height - height / 2
            }
        }
    }

    Item {
        objectName: "workFooter"
        x: 84
        width: parent.width - 84 - 352
        height: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        MouseArea { anchors.fill: parent }

        Row {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - pauseAll.width - 16
            spacing: 14
            clip: true
            Text {
                objectName: "weekSummary"
                text: "This week <b>" + Theme.escaped(pane.work.weekSummary) + "</b>"
                textFormat: Text.StyledText
                color: Theme.muted
                font.family: Theme.bodyFont
                font.pixelSize: 12
            }
            Text {
                objectName: "workNotice"
                visible: text.length > 0
                text: pane.frame.notice
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 12
            }
        }
        Text {
            id: pauseAll
            objectName: "pauseAllLink"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: pane.work.pauseAllLabel
            color: pauseAllArea.containsMouse ? Theme.text : pane.mint
            font.family: Theme.monoFont
            font.pixelSize: 10
            font.letterSpacing: 10 * 0.14
            MouseArea {
                id: pauseAllArea
                objectName: "pauseAllLinkArea"
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: pane.work.pauseAllLabel
                Accessible.onPressAction: pane.work.pauseAll()
                Keys.onReturnPressed: pane.work.pauseAll()
                Keys.onEnterPressed: pane.work.pauseAll()
                Keys.onSpacePressed: pane.work.pauseAll()
                FocusRing { cornerRadius: 6 }
                anchors.fill: parent
                anchors.margins: -6
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: pane.work.pauseAll()
            }
        }
    }
}
