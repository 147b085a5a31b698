import QtQuick
import Kelvo.Views
import Kelvo.Theme

// A mission's status capsule, coloured by its tone; a running status blinks.
Rectangle {
    id: pill

    property string text
    property string tone

    implicitWidth: label.implicitWidth + 18
    implicitHeight: 20
    radius: height / 2
    visible: text.length > 0 || tone.length > 0
    color: Qt.rgba(colour.r, colour.g, colour.b, 0.1)
    border.width: 1
    border.color: Qt.rgba(colour.r, colour.g, colour.b, 0.35)
    readonly property color colour: BoardPalette.toneColour(tone)

    Text {
        id: label
        anchors.centerIn: parent
        text: pill.text
        color: pill.colour
        font.family: Theme.monoFont
        font.pixelSize: 9
        font.weight: Font.Medium
        font.letterSpacing: 1
    }

    opacity: pulse.value

    SlowPulse {
        id: pulse
        running: pill.tone === "running" && pill.visible
        from: 1
        to: 0.55
        period: 1600
    }
}
