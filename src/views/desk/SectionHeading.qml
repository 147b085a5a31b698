import QtQuick
import Kelvo.Theme

// The small heading over a group of rows in a specialist's window.
Text {
    topPadding: 4
    color: Theme.muted
    font.family: Theme.monoFont
    font.pixelSize: 9
    font.letterSpacing: 9 * 0.16
    font.capitalization: Font.AllUppercase
    wrapMode: Text.Wrap
}
