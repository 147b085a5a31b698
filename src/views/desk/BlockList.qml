import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Desk

// The contents of one window of a specialist, block by block as the desk lists them.
Column {
    id: list

    required property FocusDesk desk
    property var blocks: []

    spacing: 8

    Repeater {
        model: list.blocks
        delegate: Loader {
            id: block
            required property var modelData
            width: list.width
            sourceComponent: {
                switch (modelData.kind) {
                case "heading": return headingBlock
                case "tiles": return tilesBlock
                case "sparkline": return sparklineBlock
                case "row": return rowBlock
                case "text": return textBlock
                case "cell": return cellBlock
                case "approval": return approvalBlock
                case "automation": return automationBlock
                case "actions": return actionsBlock
                case "about": return aboutBlock
                }
                return null
            }

            Component {
                id: headingBlock
                SectionHeading { width: block.width; text: block.modelData.text }
            }
            Component {
                id: tilesBlock
                TileGrid { width: block.width; columns: block.modelData.columns; tiles: block.modelData.tiles }
            }
            Component {
                id: sparklineBlock
                // It keeps its own gap above the drawing in its implicit height.
                Sparkline {
                    objectName: "revenueSparkline"
                    width: block.width
                    values: block.modelData.values
                    colour: block.modelData.colour
                }
            }
            Component {
                id: rowBlock
                InfoRow {
                    width: block.width
                    symbol: block.modelData.symbol
                    bold: block.modelData.bold
                    text: block.modelData.text
                    tone: block.modelData.tone
                }
            }
            Component {
                id: textBlock
                Text {
                    width: block.width
                    text: block.modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: block.modelData.muted ? Theme.muted : Theme.text
                    font.family: Theme.bodyFont
                    font.pixelSize: Math.round(block.modelData.size)
                    lineHeight: block.modelData.lineHeight
                }
            }
            Component {
                id: cellBlock
                Rectangle {
                    width: block.width
                    height: cellBody.implicitHeight + 24
                    radius: 13
                    color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.05)
                    border.width: 1
                    border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.14)
                    Column {
                        id: cellBody
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 8
                        Text {
                            visible: text.length > 0
                            width: parent.width
                            text: block.modelData.bold
                            wrapMode: Text.Wrap
                            color: Theme.text
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                            font.weight: Font.Bold
                        }
                        Text {
                            visible: text.length > 0
                            width: parent.width
                            text: block.modelData.text
                            wrapMode: Text.Wrap
                            color: block.modelData.bold.length > 0 ? Theme.muted : Theme.text
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                            lineHeight: 1.35
                        }
                        PillButton {
                            objectName: "cellButton"
                            visible: block.modelData.button.length > 0
                            text: block.modelData.button
                            look: "mint"
                            onClicked: if (block.modelData.action === "addSource") list.desk.addSource()
                        }
                    }
                }
            }
            Component {
                id: approvalBlock
                ApprovalCell {
                    objectName: "approvalCell"
                    width: block.width
                    description: block.modelData.description
                    offersAlways: block.modelData.always
                    onAnswered: (choice) => list.desk.answer(choice)
                }
            }
            Component {
                id: automationBlock
                AutomationRow {
                    width: block.width
                    automation: block.modelData
                    onRunRequested: list.desk.runNow(block.modelData.id)
                    onSwitched: (enabled) => list.desk.setEnabled(block.modelData.id, enabled)
                }
            }
            Component {
                id: actionsBlock
                ActionButtons {
                    width: block.width
                    actions: block.modelData.actions
                    onTriggered: (request) => list.desk.quickAction(request)
                }
            }
            Component {
                id: aboutBlock
                Column {
                    width: block.width
                    spacing: 4
                    SectionHeading { width: parent.width; text: "About this specialist" }
                    Repeater {
                        model: block.modelData.lines
                        delegate: Text {
                            required property string modelData
                            width: parent.width
                            text: modelData
                            wrapMode: Text.Wrap
                            color: Theme.muted
                            font.family: Theme.bodyFont
                            font.pixelSize: 12
                            lineHeight: 1.35
                        }
                    }
                }
            }
        }
    }
}
