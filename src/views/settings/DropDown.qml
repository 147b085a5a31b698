import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme

// A labelled drop-down over records with `value` and `text`.
Column {
    id: root

    property alias label: caption.text
    property alias model: box.model
    property alias currentIndex: box.currentIndex
    property string boxName
    signal chosen(string value)

    spacing: 6

    Text {
        id: caption
        color: Theme.muted
        font.family: Theme.monoFont
        font.pixelSize: 10
        font.letterSpacing: 1.2
    }

    ComboBox {
        id: box
        objectName: root.boxName
        Accessible.name: root.label
        Accessible.role: Accessible.ComboBox
        width: root.width
        enabled: root.enabled
        textRole: "text"
        valueRole: "value"
        font.family: Theme.bodyFont
        font.pixelSize: Theme.bodySize
        opacity: enabled ? 1 : 0.5
        onActivated: (index) => root.chosen(box.valueAt(index))
        contentItem: Text {
            leftPadding: 12
            rightPadding: 30
            text: box.displayText
            color: Theme.text
            font: box.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
        indicator: Text {
            x: box.width - width - 12
            anchors.verticalCenter: parent.verticalCenter
            text: "\u25BE"
            color: Theme.muted
            font.pixelSize: 12
        }
        background: Rectangle {
            implicitHeight: 38
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.04)
            border.width: 1
            border.color: box.activeFocus || box.popup.visible ? Theme.accent : Theme.line2
        }
        delegate: ItemDelegate {
            required property int index
            required property var modelData
            objectName: root.boxName + "Option:" + index
            width: box.width
            highlighted: box.highlightedIndex === index
            contentItem: Text {
                text: modelData.text
                color: index === box.currentIndex ? Theme.accent : Theme.text
                font: box.font
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                color: parent.highlighted ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
            }
        }
        popup: Popup {
            y: box.height + 4
            width: box.width
            implicitHeight: Math.min(contentItem.implicitHeight + 8, 280)
            padding: 4
            contentItem: ListView {
                clip: true
                implicitHeight: contentHeight
                model: box.popup.visible ? box.delegateModel : null
                currentIndex: box.highlightedIndex
            }
            background: Rectangle {
                radius: 10
                color: "#F2121620"
                border.width: 1
                border.color: Theme.line2
            }
        }
    }
}
