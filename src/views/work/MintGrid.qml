import QtQuick

// The faint mint grid under the Work pane: 1 px lines every 46 px that fade out toward
// the edges. Each line is one rectangle with a gradient along it, so the whole grid is a
// few dozen thin quads instead of a full-window shader.
Item {
    id: grid

    property real spacing: 46
    property real strength: 0.07

    // Fades with the distance from the centre: 1 at the middle, 0 at the edge.
    function fade(position, extent) {
        const d = Math.abs(position - extent / 2) / (extent / 2)
        return Math.max(0, 1 - d * d)
    }

    Repeater {
        model: Math.ceil(grid.width / grid.spacing)
        delegate: Rectangle {
            required property int index
            x: index * grid.spacing
            width: 1
            height: grid.height
            opacity: grid.fade(x, grid.width)
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, grid.strength) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
    Repeater {
        model: Math.ceil(grid.height / grid.spacing)
        delegate: Rectangle {
            required property int index
            y: index * grid.spacing
            width: grid.width
            height: 1
            opacity: grid.fade(y, grid.height)
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, grid.strength) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
