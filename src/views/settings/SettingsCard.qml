import QtQuick
import Kelvo.Theme

// A framed card of the settings page; its children stack in a column.
Rectangle {
    id: card

    default property alias content: column.data
    property real padding: 20

    implicitHeight: column.implicitHeight + 2 * padding
    radius: 14
    color: Qt.rgba(1, 1, 1, 0.03)
    border.width: 1
    border.color: Theme.line

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        spacing: 14
    }
}
