import QtQuick
import Kelvo.Theme

// The five steps of a mission: a done step on a filled mint disc, the working one glowing
// with a blinking number, a failed one salmon, the rest grey.
Row {
    id: bar

    // number, label, state
    property var steps: []

    spacing: 6

    Repeater {
        model: 5
        delegate: Row {
            id: step
            required property int index
            readonly property var item: bar.steps[index] ?? ({})
            readonly property string stepState: item.state ?? "plain"
            readonly property color colour: stepState === "done" ? BoardPalette.mint
                : stepState === "working" ? BoardPalette.paleMint
                : stepState === "failed" ? BoardPalette.salmon : Theme.dim
            objectName: "step:" + index
            spacing: 7

            Item {
                width: 22
                height: 22
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    // The glow of the working step: a wider translucent disc.
                    anchors.centerIn: parent
                    visible: step.stepState === "working"
                    width: 30
                    height: 30
                    radius: 15
                    color: Qt.rgba(207 / 255, 248 / 255, 225 / 255, 0.12)
                }
                Rectangle {
                    anchors.fill: parent
                    radius: 11
                    color: step.stepState === "done" ? BoardPalette.mint : "transparent"
                    border.width: 1
                    border.color: step.colour
                }
                Text {
                    id: number
                    anchors.centerIn: parent
                    text: step.item.number ?? (step.index + 1)
                    color: step.stepState === "done" ? "#07100B" : step.colour
                    font.family: Theme.monoFont
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    SequentialAnimation on opacity {
                        running: step.stepState === "working"
                        loops: Animation.Infinite
                        onRunningChanged: if (!running) number.opacity = 1
                        PropertyAction { value: 1 }
                        PauseAnimation { duration: 600 }
                        PropertyAction { value: 0.2 }
                        PauseAnimation { duration: 600 }
                    }
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: step.item.label ?? ""
                color: step.colour
                font.family: Theme.bodyFont
                font.pixelSize: 12
                font.weight: step.stepState === "plain" ? Font.Normal : Font.DemiBold
            }
            Rectangle {
                visible: step.index < 4
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 1
                color: Theme.line2
            }
        }
    }
}
