import QtQuick
import Kelvo.Net
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Settings

// The settings page: a side menu of three sections and the chosen section in a scrolling
// column. It covers the window beside the rail.
Item {
    id: root

    required property SettingsPage page
    required property SettingsController settings
    required property ConnectionController connection
    required property FrameState frame

    // Presses on the page do not reach the world under it.
    MouseArea {
        anchors.fill: parent
        onWheel: (wheel) => wheel.accepted = true
    }

    GlassPanel {
        id: sheet
        objectName: "settingsSheet"
        x: 96
        y: 66
        width: parent.width - 96 - 36
        height: parent.height - 66 - 34
        radius: 20
        fill: Qt.rgba(10 / 255, 12 / 255, 17 / 255, 0.9)
        fillTop: Qt.rgba(20 / 255, 24 / 255, 32 / 255, 0.9)
        shadowSize: 46
        shadowOffset: 22
        shadowStrength: 0.6

        Item {
            id: menu
            x: 0
            y: 0
            width: 190
            height: parent.height

            Rectangle {
                anchors.right: parent.right
                width: 1
                height: parent.height
                color: Theme.line
            }

            Column {
                x: 24
                y: 30
                width: parent.width - 48
                spacing: 6
                Text {
                    text: "SETTINGS"
                    bottomPadding: 12
                    color: Theme.dim
                    font.family: Theme.monoFont
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    font.letterSpacing: 3
                }
                Repeater {
                    model: root.page.sections
                    delegate: Rectangle {
                        required property string modelData
                        readonly property bool current: root.page.section === modelData
                        objectName: "section:" + modelData
                        width: parent.width
                        height: 34
                        radius: 9
                        color: current ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.1)
                                       : sectionArea.containsMouse ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                        Text {
                            x: 12
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.toUpperCase()
                            color: parent.current ? Theme.accent : Theme.muted
                            font.family: Theme.monoFont
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            font.letterSpacing: 1.6
                        }
                        MouseArea {
                            id: sectionArea
                            objectName: "section:" + modelData + "Area"
                            activeFocusOnTab: true
                            Accessible.role: Accessible.PageTab
                            Accessible.name: modelData
                            Accessible.onPressAction: root.page.section = modelData
                            Keys.onReturnPressed: root.page.section = modelData
                            Keys.onEnterPressed: root.page.section = modelData
                            Keys.onSpacePressed: root.page.section = modelData
                            FocusRing { cornerRadius: 8 }
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.page.section = modelData
                        }
                    }
                }
            }

            Text {
                objectName: "settingsClose"
                x: 36
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 28
                text: "\u2190 CLOSE"
                color: closeArea.containsMouse ? Theme.text : Theme.muted
                font.family: Theme.monoFont
                font.pixelSize: 11
                font.weight: Font.Medium
                font.letterSpacing: 1.6
                MouseArea {
                    id: closeArea
                    objectName: "settingsCloseArea"
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: "Close settings"
                    Accessible.onPressAction: root.frame.toggleView("settings")
                    Keys.onReturnPressed: root.frame.toggleView("settings")
                    Keys.onEnterPressed: root.frame.toggleView("settings")
                    Keys.onSpacePressed: root.frame.toggleView("settings")
                    FocusRing { cornerRadius: 8 }
                    anchors.fill: parent
                    anchors.margins: -8
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.frame.toggleView("settings")
                }
            }
        }

        Flickable {
            id: body
            objectName: "settingsBody"
            anchors.left: menu.right
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: 1
            clip: true
            contentWidth: width
            contentHeight: sectionColumn.implicitHeight + 60
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: sectionColumn
                x: 36
                y: 30
                width: Math.min(760, body.width - 72)
                spacing: 18

                Column {
                    width: parent.width
                    spacing: 6
                    Text {
                        objectName: "sectionTitle"
                        text: root.page.section === "account" ? "ACCOUNT"
                              : root.page.section === "permissions" ? "PERMISSIONS" : "VOICE & AUDIO"
                        color: Theme.accent
                        font.family: Theme.monoFont
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        font.letterSpacing: 3
                    }
                    Text {
                        objectName: "sectionLine"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: root.page.section === "account" ? "Profile and connection to the Core."
                              : root.page.section === "permissions" ? root.page.permissionsLine
                              : "Voice mode, wake word, audio devices."
                        color: Theme.dim
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                    }
                }

                Loader {
                    width: parent.width
                    sourceComponent: root.page.section === "account" ? account
                                     : root.page.section === "permissions" ? permissions : voice
                }
            }
        }
    }

    Component {
        id: account
        SettingsCard {
            Row {
                width: parent.width
                spacing: 14
                FormField {
                    width: (parent.width - 14) / 2
                    fieldName: "userNameField"
                    label: "Your name"
                    text: root.settings.userName
                    onEdited: text => root.settings.userName = text
                }
                FormField {
                    width: (parent.width - 14) / 2
                    fieldName: "assistantNameField"
                    label: "Assistant name"
                    text: root.settings.assistantName
                    onEdited: text => root.settings.assistantName = text
                }
            }
            FormField {
                width: parent.width
                fieldName: "baseUrlField"
                label: "Core address"
                text: root.settings.baseUrl
                onEdited: text => root.settings.baseUrl = text
            }
            FormField {
                width: parent.width
                fieldName: "bridgeUrlField"
                label: "Bridge address"
                placeholderText: "http://127.0.0.1:8643"
                text: root.settings.bridgeUrl
                onEdited: text => root.settings.bridgeUrl = text
            }
            FormField {
                width: parent.width
                fieldName: "apiKeyField"
                label: "API key"
                echoMode: TextInput.Password
                text: root.settings.apiKey
                onEdited: text => root.settings.apiKey = text
            }
            Row {
                spacing: 16
                topPadding: 4
                PillButton {
                    objectName: "saveAndConnect"
                    text: "SAVE & CONNECT"
                    look: "mint"
                    onClicked: root.settings.save()
                }
                Text {
                    objectName: "connectionDetail"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.connection.detail
                    color: root.connection.connected ? Theme.good : Theme.muted
                    font.family: Theme.monoFont
                    font.pixelSize: 11
                }
            }
        }
    }

    Component {
        id: permissions
        Column {
            spacing: 18
            SettingsCard {
                width: parent.width
                SwitchRow {
                    objectName: "tier:core"
                    width: parent.width
                    glyph: "\u25CE"
                    title: "Core Actions"
                    text: "Read figures, search mail and files, write knowledge, delegate tasks, manage memory."
                    on: true
                }
                SwitchRow {
                    objectName: "tier:build"
                    width: parent.width
                    glyph: "\u270E"
                    title: "Build & Configure"
                    text: "Create specialists, automations, and skills. Organize knowledge."
                    on: true
                }
                SwitchRow {
                    objectName: "tier:outbound"
                    width: parent.width
                    glyph: "\u21EA"
                    title: "Outbound & Delete"
                    text: "Send emails, book appointments, post, delete, write to integrations. Fixed off in this build \u2014 every such action becomes a proposal you approve here, on Telegram, or by voice."
                    on: false
                }
            }
            SettingsCard {
                width: parent.width
                Item {
                    width: parent.width
                    height: rulesHeading.implicitHeight
                    Text {
                        id: rulesHeading
                        text: "\u2713 ALWAYS-ALLOW RULES"
                        color: Theme.text
                        font.family: Theme.monoFont
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        font.letterSpacing: 1.6
                    }
                    Text {
                        objectName: "rulesCount"
                        anchors.right: parent.right
                        text: root.page.rules.length
                        color: Theme.muted
                        font.family: Theme.monoFont
                        font.pixelSize: 11
                    }
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    visible: root.page.rules.length > 0
                    Repeater {
                        model: root.page.rules
                        delegate: Rectangle {
                            required property string modelData
                            required property int index
                            objectName: "rule:" + index
                            width: ruleRow.implicitWidth + 22
                            height: 30
                            radius: 15
                            color: Qt.rgba(1, 1, 1, 0.05)
                            border.width: 1
                            border.color: Theme.line2
                            Row {
                                id: ruleRow
                                x: 12
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10
                                Text {
                                    objectName: "rulePattern:" + index
                                    text: modelData
                                    color: Theme.text
                                    font.family: Theme.monoFont
                                    font.pixelSize: 12
                                }
                                Text {
                                    text: "\u2715"
                                    color: removeArea.containsMouse ? Theme.bad : Theme.muted
                                    font.pixelSize: 11
                                    MouseArea {
                                        id: removeArea
                                        objectName: "ruleRemove:" + index
                                        activeFocusOnTab: true
                                        Accessible.role: Accessible.Button
                                        Accessible.name: "Remove rule " + modelData
                                        Accessible.onPressAction: root.page.removeRule(modelData)
                                        Keys.onReturnPressed: root.page.removeRule(modelData)
                                        Keys.onEnterPressed: root.page.removeRule(modelData)
                                        Keys.onSpacePressed: root.page.removeRule(modelData)
                                        FocusRing { cornerRadius: 6 }
                                        anchors.fill: parent
                                        anchors.margins: -6
                                        hoverEnabled: true
                                        cursorShape: Qt.PointingHandCursor
                                        onClicked: root.page.removeRule(modelData)
                                    }
                                }
                            }
                        }
                    }
                }
                Text {
                    objectName: "rulesEmpty"
                    width: parent.width
                    visible: root.page.rules.length === 0
                    wrapMode: Text.WordWrap
                    text: "No standing rules yet \u2014 answer \u201CAlways\u201D on an approval and it appears here."
                    color: Theme.dim
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Removing a rule takes effect after the Core restarts."
                    color: Theme.dim
                    font.family: Theme.bodyFont
                    font.pixelSize: 11
                }
            }
        }
    }

    Component {
        id: voice
        Column {
            spacing: 18
            SettingsCard {
                width: parent.width
                SwitchRow {
                    objectName: "pushToTalk"
                    width: parent.width
                    glyph: "\u23B5"
                    title: "Push to talk"
                    text: "Hold space to talk, release to send. " + Theme.keyHint("J") + " opens chat. Always on."
                    on: true
                }
                SwitchRow {
                    objectName: "wakeWordRow"
                    width: parent.width
                    glyph: "\u25C9"
                    title: root.page.wakeTitle
                    text: root.page.wakeText
                    on: root.settings.wakeWord
                    live: true
                    onToggled: (on) => root.page.setWakeWord(on)
                }
                SwitchRow {
                    objectName: "voiceRepliesRow"
                    width: parent.width
                    glyph: "\u266A"
                    title: "Speak replies aloud"
                    text: "Briefings and answers as audio."
                    on: root.settings.voiceReplies
                    live: true
                    onToggled: (on) => root.page.setVoiceReplies(on)
                }
            }
            SettingsCard {
                width: parent.width
                Row {
                    width: parent.width
                    spacing: 14
                    DropDown {
                        width: (parent.width - 14) / 2
                        label: "Microphone"
                        boxName: "microphoneBox"
                        model: root.page.microphoneOptions
                        currentIndex: root.page.microphoneIndex
                        onChosen: (value) => root.page.chooseMicrophone(value)
                    }
                    DropDown {
                        width: (parent.width - 14) / 2
                        label: "Speaker"
                        boxName: "speakerBox"
                        enabled: false
                        model: [{ value: "", text: root.page.speakerText }]
                        currentIndex: 0
                    }
                }
                Text {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Output follows this computer's own sound setting: replies play on the system's default speaker."
                    color: Theme.dim
                    font.family: Theme.bodyFont
                    font.pixelSize: 12
                }
            }
        }
    }
}
