import QtQuick
import QtQuick.Shapes
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Desk

// The team canvas: the assistant, the Chief of Staff, the specialists and the first
// automations as cards on a grid, joined by dashed lines, with zoom.
Item {
    id: view

    required property TeamCanvas canvas
    required property FrameState frame

    // A click on the bare layer closes the view; wheels stay here.
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(5 / 255, 7 / 255, 6 / 255, 0.93)
        MouseArea {
            objectName: "teamBackdrop"
            // Escape says the same to the keyboard.
            Accessible.ignored: true
            anchors.fill: parent
            onClicked: view.frame.showWorld()
            onWheel: (wheel) => wheel.accepted = true
        }
    }

    // The grid, faded out toward the edges by two shades in the background colour, one
    // for each half, each darkening away from the centre line.
    Item {
        anchors.fill: parent
        opacity: 0.5
        Repeater {
            model: Math.ceil(view.width / 46)
            delegate: Rectangle {
                required property int index
                x: index * 46
                width: 1
                height: view.height
                color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.045)
            }
        }
        Repeater {
            model: Math.ceil(view.height / 46)
            delegate: Rectangle {
                required property int index
                y: index * 46
                width: view.width
                height: 1
                color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.035)
            }
        }
    }
    Veil {
        y: view.height / 2
        width: view.width
        height: view.height / 2
        colour: Qt.rgba(5 / 255, 7 / 255, 6 / 255, 1)
        centreX: 0.5
        radiusX: 0.425
        radiusY: 0.85
        innerOpacity: 0
        outerOpacity: 1
        outerStop: 1
    }
    Veil {
        width: view.width
        height: view.height / 2
        rotation: 180
        colour: Qt.rgba(5 / 255, 7 / 255, 6 / 255, 1)
        centreX: 0.5
        radiusX: 0.425
        radiusY: 0.85
        innerOpacity: 0
        outerOpacity: 1
        outerStop: 1
    }

    // Cards and lines, scaled together about the point at 50 % across and 42 % down.
    Item {
        id: stage
        anchors.fill: parent
        transform: Scale {
            origin.x: stage.width * 0.5
            origin.y: stage.height * 0.42
            xScale: view.canvas.zoom
            yScale: view.canvas.zoom
            Behavior on xScale { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
            Behavior on yScale { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
        }

        Repeater {
            model: view.canvas.lines
            delegate: Shape {
                id: line
                required property var modelData
                anchors.fill: parent
                ShapePath {
                    strokeColor: Qt.rgba(127 / 255, 227 / 255, 182 / 255, line.modelData.on ? 0.7 : 0.28)
                    strokeWidth: 1.2
                    strokeStyle: ShapePath.DashLine
                    dashPattern: [5 / 1.2, 5 / 1.2]
                    fillColor: "transparent"
                    PathPolyline {
                        path: line.modelData.points.map(p => Qt.point(p[0] / 100 * stage.width, p[1] / 100 * stage.height))
                    }
                }
            }
        }

        Repeater {
            model: view.canvas.cards
            delegate: TeamCard {
                required property var modelData
                card: modelData
                x: modelData.x / 100 * stage.width
                y: modelData.y / 100 * stage.height
                onClicked: view.canvas.openCard(modelData.kind, modelData.id)
                onRemoveRequested: view.canvas.remove(modelData.id)
            }
        }
    }

    // The pill that asks the assistant for a new specialist.
    Rectangle {
        x: 84
        y: 70
        width: 360
        height: 40
        radius: 20
        color: Qt.rgba(1, 1, 1, pillArea.containsMouse ? 0.08 : 0.05)
        border.width: 1
        border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, pillArea.containsMouse ? 0.45 : 0.22)
        Rectangle {
            id: mintDot
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 7
            height: 7
            radius: 3.5
            color: Theme.accent
        }
        Text {
            objectName: "teamPillText"
            anchors.left: mintDot.right
            anchors.leftMargin: 10
            anchors.right: arrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: view.canvas.pillText
            elide: Text.ElideRight
            color: Theme.muted
            font.family: Theme.bodyFont
            font.pixelSize: 13
        }
        Text {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: "\u2191"
            color: Theme.accent
            font.pixelSize: 14
            font.weight: Font.Bold
        }
        MouseArea {
            id: pillArea
            objectName: "teamPill"
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: view.canvas.pillText
            Accessible.onPressAction: view.canvas.askForSpecialist()
            Keys.onReturnPressed: view.canvas.askForSpecialist()
            Keys.onEnterPressed: view.canvas.askForSpecialist()
            Keys.onSpacePressed: view.canvas.askForSpecialist()
            FocusRing { cornerRadius: 14 }
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: view.canvas.askForSpecialist()
        }
    }

    // Zoom, at the top and clear of the assistant's card, which sits at the top centre.
    Row {
        anchors.right: parent.right
        anchors.rightMargin: 24
        y: 74
        spacing: 10
        Repeater {
            model: [{ name: "teamZoomOut", label: "\u2212" }, { name: "zoomText" }, { name: "teamZoomIn", label: "\uFF0B" }]
            delegate: Item {
                required property var modelData
                width: modelData.name === "zoomText" ? 52 : 32
                height: 32
                Rectangle {
                    visible: parent.modelData.name !== "zoomText"
                    anchors.fill: parent
                    radius: 16
                    color: Qt.rgba(1, 1, 1, zoomArea.containsMouse ? 0.1 : 0.05)
                    border.width: 1
                    border.color: Theme.line2
                }
                Text {
                    objectName: parent.modelData.name === "zoomText" ? "teamZoomText" : ""
                    anchors.centerIn: parent
                    text: parent.modelData.name === "zoomText" ? view.canvas.zoomText : parent.modelData.label
                    color: parent.modelData.name === "zoomText" ? Theme.muted : Theme.text
                    font.family: Theme.monoFont
                    font.pixelSize: parent.modelData.name === "zoomText" ? 11 : 14
                }
                MouseArea {
                    id: zoomArea
                    objectName: parent.modelData.name === "zoomText" ? "" : parent.modelData.name
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: parent.modelData.name === "teamZoomIn" ? "Zoom in" : "Zoom out"
                    Accessible.onPressAction: parent.modelData.name === "teamZoomIn" ? view.canvas.zoomIn() : view.canvas.zoomOut()
                    Keys.onReturnPressed: parent.modelData.name === "teamZoomIn" ? view.canvas.zoomIn() : view.canvas.zoomOut()
                    Keys.onEnterPressed: parent.modelData.name === "teamZoomIn" ? view.canvas.zoomIn() : view.canvas.zoomOut()
                    Keys.onSpacePressed: parent.modelData.name === "teamZoomIn" ? view.canvas.zoomIn() : view.canvas.zoomOut()
                    FocusRing { cornerRadius: 8 }
                    visible: parent.modelData.name !== "zoomText"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: parent.modelData.name === "teamZoomIn" ? view.canvas.zoomIn() : view.canvas.zoomOut()
                }
            }
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 3
        text: "CLICK A CARD FOR ITS DASHBOARD \u00B7 ESC CLOSES"
        color: Theme.dim
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.letterSpacing: 1.6
    }
}
