import QtQuick
import Kelvo.Views
import Kelvo.Operator

// The small pipeline of a mission card: the six edges with their classes and the six
// nodes as rounded blocks coloured by state.
Item {
    id: mini

    required property BoardModel board
    // six node states and six edge classes
    property var nodeStates: []
    property var edgeClasses: []

    implicitHeight: 56

    Repeater {
        model: mini.board.edgePlaces.length
        delegate: PipelineEdge {
            required property int index
            anchors.fill: parent
            place: mini.board.edgePlaces[index]
            edgeClass: mini.edgeClasses[index] ?? ""
        }
    }
    Repeater {
        model: mini.board.nodePlaces.length
        delegate: Rectangle {
            id: block
            required property int index
            readonly property var place: mini.board.nodePlaces[index]
            readonly property string nodeState: mini.nodeStates[index] ?? "idle"
            x: place.x * mini.width / 100
            y: place.y * mini.height / 100
            width: 14 * mini.width / 100
            height: 24 * mini.height / 100
            radius: Math.min(6 * mini.width / 100, 6 * mini.height / 100)
            color: BoardPalette.stateColour(nodeState)
            opacity: nodeState === "skipped" ? 0.35 : pulse.value
            SlowPulse {
                id: pulse
                running: block.nodeState === "working"
                from: 1
                to: 0.55
                period: 1000
            }
        }
    }
}
