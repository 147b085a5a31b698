import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Kelvo.Theme
import Kelvo.Voice

// The bar at the bottom: the assistant's name, its voice as a wave, the microphone.
Rectangle {
    id: dock

    required property ConversationController conversation

    // The wave moves on the beat of the world behind it.
    function advanceWave() { wave.advance() }

    width: row.implicitWidth + 28
    height: 56
    radius: 28
    color: Theme.panel
    border.width: 1
    border.color: Theme.line2

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 14

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: dock.conversation.assistantName.toUpperCase()
            color: Theme.text
            font.family: Theme.monoFont
            font.pixelSize: 11
            font.letterSpacing: 2
        }

        VoiceWave {
            id: wave
            objectName: "voiceWave"
            anchors.verticalCenter: parent.verticalCenter
            width: 150
            height: 34
            state: dock.conversation.assistantState
        }

        Button {
            id: mic
            objectName: "micButton"
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            enabled: dock.conversation.connected
            // Held with the pointer only: with the keyboard focus, Space would press it
            // again at every key repeat, and each repeat's release would end the recording.
            focusPolicy: Qt.NoFocus
            Accessible.name: "Hold to talk"
            Accessible.role: Accessible.Button
            ToolTip.text: "Hold to talk"
            ToolTip.visible: hovered
            ToolTip.delay: 400
            onPressed: dock.conversation.pushToTalkPress()
            onReleased: dock.conversation.pushToTalkRelease()
            onHoveredChanged: if (!hovered && pressed) dock.conversation.pushToTalkRelease()
            contentItem: Item {
                // A microphone: capsule, cradle and stand, drawn as lines.
                Shape {
                    anchors.centerIn: parent
                    width: 18
                    height: 22
                    ShapePath {
                        strokeColor: dock.conversation.recording ? "#06120C" : (mic.enabled ? Theme.text : Theme.dim)
                        strokeWidth: 1.6
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        // capsule
                        startX: 6; startY: 5
                        PathArc { x: 12; y: 5; radiusX: 3; radiusY: 3 }
                        PathLine { x: 12; y: 11 }
                        PathArc { x: 6; y: 11; radiusX: 3; radiusY: 3 }
                        PathLine { x: 6; y: 5 }
                        // cradle
                        PathMove { x: 3; y: 10 }
                        PathArc { x: 15; y: 10; radiusX: 6; radiusY: 6; direction: PathArc.Counterclockwise }
                        // stand
                        PathMove { x: 9; y: 16 }
                        PathLine { x: 9; y: 20 }
                        PathMove { x: 6; y: 20 }
                        PathLine { x: 12; y: 20 }
                    }
                }
            }
            background: Rectangle {
                radius: 20
                color: dock.conversation.recording ? Theme.accent
                                                   : (mic.hovered && mic.enabled ? Qt.rgba(1, 1, 1, 0.12) : Qt.rgba(1, 1, 1, 0.06))
                border.width: 1
                border.color: dock.conversation.recording ? Theme.accent : Theme.line2
            }
        }

        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: keyCap.implicitWidth + 12
            height: 20
            radius: 5
            color: "transparent"
            border.width: 1
            border.color: Theme.line2
            Text {
                id: keyCap
                objectName: "talkModeKeyCap"
                anchors.centerIn: parent
                text: Theme.keyHint("J")
                color: Theme.muted
                font.family: Theme.monoFont
                font.pixelSize: 10
            }
        }
    }
}
