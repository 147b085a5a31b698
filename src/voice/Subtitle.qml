import QtQuick
import Kelvo.Theme

// The sentence being spoken, large, above the voice dock.
Text {
    width: Math.min(parent ? parent.width * 0.7 : 800, 860)
    horizontalAlignment: Text.AlignHCenter
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    color: Theme.text
    style: Text.Raised
    styleColor: Qt.rgba(0, 0, 0, 0.5)
    font.family: Theme.displayFont
    font.weight: Font.Medium
    font.pixelSize: 24
    lineHeight: 1.2
}
