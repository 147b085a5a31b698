import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Inbox

// The Inbox: channels on the left, the chosen channel's messages in the middle, what
// awaits approval on the right.
ModalPlane {
    id: plane

    required property InboxView inbox

    eyebrow: "INBOX \u00B7 MAILROOM"
    title: "Three columns,"
    emphasis: "zero chaos."
    onCloseRequested: plane.inbox.close()

    bar: Component {
        Row {
            spacing: 34
            Repeater {
                model: plane.inbox.figures
                delegate: Column {
                    required property var modelData
                    required property int index
                    spacing: 2
                    Text {
                        objectName: "inboxFigure:" + parent.index
                        text: parent.modelData.number
                        color: parent.modelData.colour.length > 0 ? parent.modelData.colour : Theme.text
                        font.family: Theme.displayFont
                        font.weight: Font.Bold
                        font.pixelSize: 26
                    }
                    Text {
                        text: parent.modelData.label
                        color: Theme.muted
                        font.family: Theme.monoFont
                        font.pixelSize: 10
                        font.letterSpacing: 1.5
                    }
                }
            }
        }
    }

    component Quiet: Text {
        color: Theme.muted
        font.family: Theme.bodyFont
        font.pixelSize: 12
        wrapMode: Text.WordWrap
    }

    component Card: Rectangle {
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.035)
        border.width: 1
        border.color: Theme.line
    }

    component SmallButton: Rectangle {
        id: smallButton
        property string text
        property bool strong: false
        signal clicked()
        width: smallLabel.implicitWidth + 20
        height: 26
        radius: 13
        color: strong ? (smallArea.containsMouse ? "#9BEFC8" : Theme.accent) : Qt.rgba(1, 1, 1, smallArea.containsMouse ? 0.1 : 0.05)
        border.width: strong ? 0 : 1
        border.color: Theme.line2
        Text {
            id: smallLabel
            anchors.centerIn: parent
            text: smallButton.text
            color: smallButton.strong ? "#07100B" : Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        MouseArea {
            id: smallArea
            objectName: smallButton.objectName + "Area"
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: smallButton.text
            Accessible.onPressAction: smallButton.clicked()
            Keys.onReturnPressed: smallButton.clicked()
            Keys.onEnterPressed: smallButton.clicked()
            Keys.onSpacePressed: smallButton.clicked()
            FocusRing { cornerRadius: 8 }
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: smallButton.clicked()
        }
    }

    Row {
        id: columns
        width: parent.width
        spacing: 18
        readonly property real middleWidth: width - 200 - 300 - 2 * spacing

        // The channels.
        Column {
            width: 200
            spacing: 6
            Repeater {
                model: plane.inbox.channels
                delegate: Rectangle {
                    required property var modelData
                    objectName: "inboxChannel:" + modelData.key
                    width: 200
                    height: 50
                    radius: 10
                    opacity: modelData.enabled ? 1 : 0.5
                    color: modelData.selected ? Qt.rgba(1, 1, 1, 0.07) : channelArea.containsMouse && modelData.enabled ? Qt.rgba(1, 1, 1, 0.04) : "transparent"
                    Rectangle {
                        visible: parent.modelData.selected
                        width: 3
                        height: parent.height - 14
                        anchors.verticalCenter: parent.verticalCenter
                        radius: 1.5
                        color: parent.modelData.colour
                    }
                    Rectangle {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: 9
                        height: 9
                        radius: 2
                        color: parent.modelData.colour
                    }
                    Column {
                        x: 32
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 32 - 44
                        Text {
                            text: parent.parent.modelData.title
                            color: Theme.text
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                        }
                        Text {
                            width: parent.width
                            elide: Text.ElideRight
                            text: parent.parent.modelData.subline
                            color: Theme.muted
                            font.family: Theme.bodyFont
                            font.pixelSize: 11
                        }
                    }
                    Rectangle {
                        visible: parent.modelData.badge.length > 0
                        objectName: "inboxBadge:" + parent.modelData.key
                        property string text: parent.modelData.badge
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(20, badgeText.implicitWidth + 10)
                        height: 18
                        radius: 9
                        color: Theme.accent
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: parent.text
                            color: "#07100B"
                            font.family: Theme.monoFont
                            font.pixelSize: 10
                            font.weight: Font.Medium
                        }
                    }
                    MouseArea {
                        id: channelArea
                        objectName: "inboxChannelArea:" + parent.modelData.key
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: parent.modelData.title
                        Accessible.onPressAction: plane.inbox.select(parent.modelData.key)
                        Keys.onReturnPressed: plane.inbox.select(parent.modelData.key)
                        Keys.onEnterPressed: plane.inbox.select(parent.modelData.key)
                        Keys.onSpacePressed: plane.inbox.select(parent.modelData.key)
                        FocusRing { cornerRadius: 10 }
                        anchors.fill: parent
                        enabled: parent.modelData.enabled
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: plane.inbox.select(parent.modelData.key)
                    }
                }
            }
            Item { width: 1; height: 6 }
            SmallButton {
                objectName: "inboxConnectChannel"
                text: "\uFF0B Connect channel"
                onClicked: plane.inbox.openSources()
            }
        }

        // The chosen channel's messages.
        Column {
            width: columns.middleWidth
            spacing: 10

            // Telegram.
            Column {
                visible: plane.inbox.pane === "telegram"
                width: parent.width
                spacing: 10
                Row {
                    spacing: 10
                    Text {
                        text: "Telegram"
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Quiet { anchors.baseline: parent.children[0].baseline; text: "@-bot \u00B7 briefing & approvals on your phone" }
                }
                Card {
                    visible: plane.inbox.briefingShown
                    width: parent.width
                    height: briefingLine.implicitHeight + 22
                    Text {
                        id: briefingLine
                        objectName: "inboxBriefing"
                        x: 12
                        y: 11
                        width: parent.width - 24
                        wrapMode: Text.WordWrap
                        textFormat: Text.StyledText
                        text: "<font color=\"" + Theme.muted + "\">" + Theme.escaped(plane.inbox.briefingTime) + "</font>&nbsp;&nbsp;<b>Briefing delivered</b> \u2014 "
                              + Theme.escaped(plane.inbox.briefingText)
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                    }
                }
                Repeater {
                    model: plane.inbox.alerts
                    delegate: Card {
                        required property string modelData
                        width: parent.width
                        height: alertText.implicitHeight + 22
                        Text {
                            id: alertText
                            x: 12
                            y: 11
                            width: parent.width - 24
                            wrapMode: Text.WordWrap
                            text: "\u25CF  " + parent.modelData
                            color: Theme.text
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                        }
                    }
                }
                Quiet {
                    objectName: "inboxTelegramEmpty"
                    visible: plane.inbox.telegramEmpty
                    text: "No messages yet today."
                    color: Theme.dim
                }
            }

            // WhatsApp.
            Column {
                visible: plane.inbox.pane === "whatsapp"
                width: parent.width
                spacing: 18
                Row {
                    spacing: 10
                    Text {
                        text: "WhatsApp Business"
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Quiet { anchors.baseline: parent.children[0].baseline; text: "not connected yet" }
                }
                Quiet {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.dim
                    text: plane.inbox.whatsappLine
                }
                SmallButton {
                    objectName: "inboxGoToSources"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Go to Sources"
                    onClicked: plane.inbox.openSources()
                }
            }

            // A mail account.
            Column {
                visible: plane.inbox.pane === "mail"
                width: parent.width
                spacing: 10
                Item {
                    width: parent.width
                    height: 28
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        Text {
                            objectName: "inboxMailTitle"
                            text: plane.inbox.mailTitle
                            color: Theme.text
                            font.family: Theme.bodyFont
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                        }
                        Quiet {
                            objectName: "inboxMailUnread"
                            anchors.baseline: parent.children[0].baseline
                            text: plane.inbox.mailUnread
                        }
                    }
                    SmallButton {
                        objectName: "inboxTriage"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: plane.inbox.triageLabel
                        onClicked: plane.inbox.triage()
                    }
                }
                Repeater {
                    model: plane.inbox.mailItems
                    delegate: Card {
                        required property var modelData
                        required property int index
                        width: parent.width
                        height: mailColumn.implicitHeight + 22
                        Column {
                            id: mailColumn
                            x: 12
                            y: 11
                            width: parent.width - 24
                            spacing: 4
                            Item {
                                width: parent.width
                                height: sender.implicitHeight
                                Text {
                                    id: sender
                                    objectName: "inboxSender:" + mailColumn.parent.index
                                    text: mailColumn.parent.modelData.sender
                                    color: Theme.text
                                    font.family: Theme.bodyFont
                                    font.pixelSize: 13
                                    font.weight: Font.DemiBold
                                }
                                Text {
                                    anchors.right: parent.right
                                    text: mailColumn.parent.modelData.date
                                    color: Theme.dim
                                    font.family: Theme.monoFont
                                    font.pixelSize: 11
                                }
                            }
                            Text {
                                width: parent.width
                                elide: Text.ElideRight
                                text: mailColumn.parent.modelData.subject
                                color: Theme.muted
                                font.family: Theme.bodyFont
                                font.pixelSize: 13
                            }
                            Row {
                                spacing: 8
                                topPadding: 4
                                SmallButton {
                                    objectName: "inboxDraft:" + mailColumn.parent.index
                                    text: "Draft reply"
                                    strong: true
                                    onClicked: plane.inbox.draftReply(mailColumn.parent.index)
                                }
                                SmallButton {
                                    objectName: "inboxSummary:" + mailColumn.parent.index
                                    text: "Summary"
                                    onClicked: plane.inbox.summarize(mailColumn.parent.index)
                                }
                            }
                        }
                    }
                }
                Quiet {
                    objectName: "inboxMailEmpty"
                    visible: plane.inbox.mailItems.length === 0
                    width: parent.width
                    color: Theme.dim
                    text: plane.inbox.mailEmptyLine
                }
            }
        }

        // What awaits the user.
        Column {
            width: 300
            spacing: 10
            Text {
                objectName: "inboxAwaitingHeading"
                text: plane.inbox.awaitingHeading
                color: Theme.text
                font.family: Theme.bodyFont
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Card {
                objectName: "inboxApprovalCard"
                visible: plane.inbox.approvalPending
                width: parent.width
                height: approvalColumn.implicitHeight + 24
                Column {
                    id: approvalColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    Text {
                        objectName: "inboxApprovalText"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: plane.inbox.approvalDescription
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Quiet {
                        width: parent.width
                        color: Theme.dim
                        text: "also via Telegram or by voice (\"yes\"/\"no\")"
                    }
                    Row {
                        spacing: 8
                        SmallButton {
                            objectName: "inboxApprove"
                            text: "Approve"
                            strong: true
                            onClicked: plane.inbox.answer("once")
                        }
                        SmallButton {
                            objectName: "inboxAlways"
                            visible: plane.inbox.approvalOffersAlways
                            text: "Always"
                            onClicked: plane.inbox.answer("always")
                        }
                        SmallButton {
                            objectName: "inboxDeny"
                            text: "No"
                            onClicked: plane.inbox.answer("deny")
                        }
                    }
                }
            }
            Card {
                objectName: "inboxNothingOpen"
                visible: !plane.inbox.approvalPending
                width: parent.width
                height: nothingColumn.implicitHeight + 24
                Column {
                    id: nothingColumn
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6
                    Text {
                        text: "Nothing open"
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Quiet {
                        width: parent.width
                        color: Theme.dim
                        text: "Anything that wants to go out appears here and on Telegram \u2014 and waits for your approval."
                    }
                }
            }
            Item { width: 1; height: 8 }
            Quiet {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                font.pixelSize: 11
                text: "0 sent out without approval \u00B7 everything logged"
            }
        }
    }
}
