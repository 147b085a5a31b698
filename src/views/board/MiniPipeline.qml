import QtQuick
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
            opacity: nodeState === "skipped" ? 0.35 : 1
            SequentialAnimation on opacity {
                running: block.nodeState === "working"
                loops: Animation.Infinite
                onRunningChanged: if (!running) block.opacity = Qt.binding(() => block.nodeState === "skipped" ? 0.35 : 1)
                NumberAnimation { to: 0.55; duration: 500; easing.type: Easing.InOutSine }
                NumberAnimation { to: 1; duration: 500; easing.type: Easing.InOutSine }
            }
        }
    }
}
