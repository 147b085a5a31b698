import QtQuick
import Kelvo.Theme
import Kelvo.World

// The world with the specialists' name labels floating over it and the paused hint.
WorldView {
    id: world

    // False in the simple view mode: the labels fade away and take no clicks.
    property bool labelsShown: true

    Item {
        id: labelLayer
        objectName: "worldLabels"
        anchors.fill: parent
        opacity: world.labelsShown ? 1 : 0
        enabled: world.labelsShown
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 400 } }

        Repeater {
            model: world.labels
            delegate: Item {
                id: label
                required property string specialistId
                required property string name
                required property bool dim
                required property real labelX
                required property real labelY
                required property real labelOpacity
                required property real labelVeil
                required property bool active

                objectName: "worldLabel:" + specialistId
                x: Math.round(labelX - width / 2)
                y: Math.round(labelY - height / 2)
                width: caption.implicitWidth
                height: caption.implicitHeight
                opacity: labelOpacity
                visible: labelOpacity > 0

                Text {
                    id: caption
                    // Glyphs from the font's own rasteriser: far cheaper to draw every
                    // frame on a software renderer than distance fields, and crisp at this
                    // size. A dark shadow under them keeps the names readable over bright orbs.
                    renderType: Text.NativeRendering
                    style: Text.Raised
                    styleColor: world.veil.over(Qt.rgba(0, 0, 0, 0.8), label.labelVeil)
                    text: label.name
                    font.family: Theme.monoFont
                    // Whole pixels only: 11 is the nearest to the 10.5 px of the design.
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    font.letterSpacing: 11 * 0.14
                    font.capitalization: Font.AllUppercase
                    wrapMode: Text.NoWrap
                    // The label is drawn in the colours the veil over it would give it.
                    property color unveiled: label.active || area.containsMouse ? Theme.text : "#8b94a5"
                    Behavior on unveiled { ColorAnimation { duration: 200 } }
                    color: world.veil.over(unveiled, label.labelVeil)
                }
                MouseArea {
                    id: area
                    activeFocusOnTab: true
                    Accessible.role: Accessible.Button
                    Accessible.name: label.name
                    Accessible.onPressAction: world.labelClicked(label.specialistId)
                    Keys.onReturnPressed: world.labelClicked(label.specialistId)
                    Keys.onEnterPressed: world.labelClicked(label.specialistId)
                    Keys.onSpacePressed: world.labelClicked(label.specialistId)
                    FocusRing { cornerRadius: 6 }
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    // The world sees the press and release first, as if the label were not there.
                    onPressed: world.pointerPressed()
                    onReleased: (mouse) => world.pointerReleased(mapToItem(world, mouse.x, mouse.y))
                    onClicked: world.labelClicked(label.specialistId)
                }
            }
        }
    }

    Text {
        objectName: "worldHint"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 48)
        visible: world.hintVisible
        text: world.hintText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: Theme.muted
        font.family: Theme.bodyFont
        font.pixelSize: Theme.bodySize
    }
}
