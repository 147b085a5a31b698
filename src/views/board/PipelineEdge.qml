import QtQuick
import Kelvo.Views
import QtQuick.Shapes

// One edge of a pipeline diagram, stretched with the 100 × 100 box while its stroke keeps
// its pixel width. An "on" edge gets a wider translucent stroke under it as its glow, and
// its dashes flow toward the target.
Shape {
    id: edge

    // x1, y1, x2, y2 in box units
    property var place
    // "", "next", "on", "done", "skip", "failed"
    property string edgeClass
    property bool animated: true

    readonly property real sx: width / 100
    readonly property real sy: height / 100
    readonly property real startX: place.x1 * sx
    readonly property real startY: place.y1 * sy
    readonly property real endX: place.x2 * sx
    readonly property real endY: place.y2 * sy
    readonly property real midX: (startX + endX) / 2

    readonly property real lineWidth: edgeClass === "on" ? 2.2 : edgeClass === "done" ? 2 : 1.6
    readonly property color lineColour: edgeClass === "on" ? BoardPalette.paleMint
        : edgeClass === "done" ? BoardPalette.mint
        : edgeClass === "next" ? Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.28)
        : edgeClass === "failed" ? BoardPalette.salmon
        : edgeClass === "skip" ? Qt.rgba(1, 1, 1, 0.07)
        : Qt.rgba(1, 1, 1, 0.12)
    // Dash lengths in pixels; Qt counts them in stroke widths.
    readonly property var dashPixels: edgeClass === "on" ? [6, 6] : edgeClass === "next" ? [4, 5]
        : edgeClass === "skip" ? [2, 4] : []
    readonly property real flow: flowPulse.value

    SlowPulse {
        id: flowPulse
        running: edge.animated && edge.edgeClass === "on" && edge.visible
        shape: SlowPulse.Ramp
        from: 0
        to: -24
        period: 900
    }

    ShapePath {
        strokeColor: edge.edgeClass === "on" ? Qt.rgba(207 / 255, 248 / 255, 225 / 255, 0.14) : "transparent"
        strokeWidth: edge.edgeClass === "on" ? 7 : 0
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        startX: edge.startX
        startY: edge.startY
        PathCubic {
            control1X: edge.midX; control1Y: edge.startY
            control2X: edge.midX; control2Y: edge.endY
            x: edge.endX; y: edge.endY
        }
    }
    ShapePath {
        strokeColor: edge.lineColour
        strokeWidth: edge.lineWidth
        fillColor: "transparent"
        strokeStyle: edge.dashPixels.length > 0 ? ShapePath.DashLine : ShapePath.SolidLine
        dashPattern: edge.dashPixels.length > 0 ? [edge.dashPixels[0] / edge.lineWidth, edge.dashPixels[1] / edge.lineWidth] : [1, 0]
        dashOffset: edge.flow / edge.lineWidth
        capStyle: ShapePath.FlatCap
        startX: edge.startX
        startY: edge.startY
        PathCubic {
            control1X: edge.midX; control1Y: edge.startY
            control2X: edge.midX; control2Y: edge.endY
            x: edge.endX; y: edge.endY
        }
    }
}
