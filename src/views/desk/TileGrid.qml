import QtQuick
import Kelvo.Theme

// Key figures as faint mint cells: label, value with its mark, detail line.
Grid {
    id: grid

    property var tiles: []

    spacing: 8
    readonly property real cellWidth: (width - (columns - 1) * spacing) / columns

    Repeater {
        model: grid.tiles
        delegate: Rectangle {
            id: tile
            required property var modelData
            objectName: "tile:" + modelData.label
            width: grid.cellWidth
            height: body.implicitHeight + 22
            radius: 13
            color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.05)
            border.width: 1
            border.color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.12)
            Column {
                id: body
                x: 12
                y: 11
                width: tile.width - 24
                spacing: 3
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: tile.modelData.label
                    color: Theme.muted
                    font.family: Theme.monoFont
                    font.pixelSize: 9
                    font.letterSpacing: 9 * 0.14
                    font.capitalization: Font.AllUppercase
                }
                Row {
                    spacing: 6
                    Text {
                        id: value
                        objectName: "tileValue:" + tile.modelData.label
                        text: tile.modelData.value
                        color: Theme.text
                        font.family: Theme.displayFont
                        font.weight: Font.DemiBold
                        font.pixelSize: 19
                    }
                    Text {
                        objectName: "tileMark:" + tile.modelData.label
                        visible: text.length > 0
                        anchors.baseline: value.baseline
                        text: tile.modelData.mark
                        color: Theme.good
                        font.family: Theme.monoFont
                        font.pixelSize: 10
                    }
                }
                Text {
                    width: parent.width
                    elide: Text.ElideRight
                    text: tile.modelData.detail
                    color: Theme.muted
                    font.family: Theme.bodyFont
                    font.pixelSize: 10
                }
            }
        }
    }
}
