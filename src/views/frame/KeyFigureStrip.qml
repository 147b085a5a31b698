import QtQuick
import Kelvo.Theme
import Kelvo.Views

// The business figures under the command bar, one cell each, separated by hairlines.
GlassPanel {
    id: strip

    required property KeyFigures figures
    required property FrameState frame

    width: cells.implicitWidth
    height: cells.implicitHeight
    radius: 14
    shadowSize: 22
    shadowOffset: 8
    shadowStrength: 0.4

    function tone(name) {
        return name === "good" ? Theme.good : name === "warn" ? Theme.warn : Theme.text
    }

    Row {
        id: cells
        Repeater {
            // A fixed number of cells, so that new figures update them in place.
            model: 4
            delegate: Row {
                id: cell
                required property int index
                readonly property var modelData: strip.figures.cells[index]
                Rectangle {
                    visible: cell.index > 0
                    width: 1
                    height: body.height - 16
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.line
                }
                Item {
                    id: body
                    width: column.implicitWidth + 36
                    height: column.implicitHeight + 16
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 3
                        radius: 10
                        color: Qt.rgba(1, 1, 1, hover.containsMouse ? 0.045 : 0)
                        Behavior on color { ColorAnimation { duration: 140 } }
                    }
                    Column {
                        id: column
                        x: 18
                        y: 8
                        spacing: 2
                        Text {
                            text: cell.modelData.label
                            color: Theme.muted
                            font.family: Theme.monoFont
                            font.pixelSize: 9
                            font.letterSpacing: 9 * 0.16
                            font.capitalization: Font.AllUppercase
                        }
                        Row {
                            spacing: 7
                            Text {
                                objectName: "figureValue:" + cell.modelData.key
                                text: cell.modelData.value
                                color: strip.tone(cell.modelData.valueTone)
                                font.family: Theme.displayFont
                                font.weight: Font.DemiBold
                                font.pixelSize: 16
                                font.letterSpacing: -0.16
                            }
                            Text {
                                objectName: "figureExtra:" + cell.modelData.key
                                visible: text.length > 0
                                anchors.baseline: parent.children[0].baseline
                                text: cell.modelData.extra
                                color: strip.tone(cell.modelData.extraTone)
                                font.family: Theme.monoFont
                                font.pixelSize: 10
                            }
                        }
                    }
                    MouseArea {
                        id: hover
                        objectName: "figure:" + cell.modelData.key
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        Accessible.name: cell.modelData.label + " " + cell.modelData.value
                        Accessible.onPressAction: strip.frame.figureClicked(cell.modelData.key)
                        Keys.onReturnPressed: strip.frame.figureClicked(cell.modelData.key)
                        Keys.onEnterPressed: strip.frame.figureClicked(cell.modelData.key)
                        Keys.onSpacePressed: strip.frame.figureClicked(cell.modelData.key)
                        FocusRing { cornerRadius: 10 }
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: strip.frame.figureClicked(cell.modelData.key)
                    }
                }
            }
        }
    }
}
