import QtQuick
import Kelvo.Theme
import Kelvo.Views

// A surface of dark glass: a translucent fill that is a shade lighter at the top, a
// hairline border and a deep soft shadow. The world is drawn straight into the window,
// so there is nothing in the scene to blur; the fill is a little denser instead.
Item {
    id: glass

    property real radius: 16
    property color fill: Theme.panel
    property color fillTop: Qt.lighter(fill, 1.35)
    property color borderColor: Theme.line2
    property real shadowSize: 26
    property real shadowOffset: 10
    property real shadowStrength: 0.5
    default property alias content: face.data

    SoftShadow {
        visible: glass.shadowSize > 0
        x: 0
        y: glass.shadowOffset
        width: glass.width
        height: glass.height
        radius: glass.radius
        size: glass.shadowSize
        colour: Qt.rgba(0, 0, 0, glass.shadowStrength)
    }

    Rectangle {
        id: face
        anchors.fill: parent
        radius: glass.radius
        border.width: 1
        border.color: glass.borderColor
        gradient: Gradient {
            GradientStop { position: 0; color: glass.fillTop }
            GradientStop { position: 0.55; color: glass.fill }
        }
    }
}
