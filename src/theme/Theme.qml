pragma Singleton
import QtQuick

// The one dark theme: colour variables, type faces and sizes used by every screen, and
// the escaping of plain text placed in rich text.
QtObject {
    readonly property color bg: "#07080B"
    readonly property color panel: Qt.rgba(22 / 255, 26 / 255, 34 / 255, 0.66)
    readonly property color panel2: Qt.rgba(14 / 255, 17 / 255, 22 / 255, 0.6)
    readonly property color line: Qt.rgba(1, 1, 1, 0.09)
    readonly property color line2: Qt.rgba(1, 1, 1, 0.14)
    readonly property color text: "#EDEFF2"
    readonly property color muted: "#8b93a3"
    readonly property color dim: "#5d6470"
    readonly property color accent: "#7FE3B6"
    readonly property color accent2: "#2E8A62"
    readonly property color accentSoft: Qt.rgba(127 / 255, 178 / 255, 1, 0.14)
    readonly property color good: "#8CE3B0"
    readonly property color warn: "#CFF8E1"
    readonly property color bad: "#F09A8C"

    readonly property string displayFont: "Bricolage Grotesque"
    readonly property string bodyFont: "IBM Plex Sans"
    readonly property string monoFont: "IBM Plex Mono"
    readonly property real bodySize: 13.5

    // A key hint for a shortcut with the command key: "⌘K" on macOS, "Ctrl+K" elsewhere,
    // where the same shortcuts are taken with Ctrl.
    readonly property string commandKey: Qt.platform.os === "osx" ? "\u2318" : "Ctrl+"
    function keyHint(key) {
        return commandKey + key
    }

    // Plain text made safe to place inside rich text.
    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
}
