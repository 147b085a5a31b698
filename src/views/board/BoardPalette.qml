pragma Singleton
import QtQuick

// The operator team's colours for states, and which colour each state and class takes.
QtObject {
    readonly property color mint: "#7fe3b6"
    readonly property color paleMint: "#cff8e1"
    readonly property color salmon: "#f09a8c"
    readonly property color idle: "#333a46"
    readonly property color grey: "#8b93a3"

    // A node, light or operator state: "done", "working", "failed", "skipped", "idle".
    function stateColour(state) {
        return state === "done" ? mint : state === "working" ? paleMint : state === "failed" ? salmon : idle
    }
    // A status tone of the model: "done", "failed", "paused", "running" or "".
    function toneColour(tone) {
        return tone === "done" ? mint : tone === "failed" ? salmon
             : tone === "paused" ? Qt.rgba(207 / 255, 248 / 255, 225 / 255, 0.55)
             : tone === "running" ? paleMint : grey
    }
}
