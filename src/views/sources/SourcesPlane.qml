import QtQuick
import QtQuick.Controls.Basic
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Sources

// The Sources view: the header with "＋ CUSTOM SOURCE", the bar with search, tabs and
// category, and the grid of custom sources, the Telegram channel and the catalog.
Item {
    id: root

    required property SourcesView sources
    required property FrameState frame

    ModalPlane {
        id: plane
        anchors.fill: parent
        eyebrow: "SOURCES"
        title: "Connect your platforms \u2014"
        emphasis: "your specialists handle the rest."
        subline: root.sources.assistantLine
        onCloseRequested: root.sources.close()

        bar: Component {
            Item {
                implicitHeight: 40
                Rectangle {
                    id: searchBox
                    width: Math.min(300, parent.width * 0.36)
                    height: 36
                    radius: 10
                    color: Qt.rgba(1, 1, 1, 0.04)
                    border.width: 1
                    border.color: search.activeFocus ? Theme.accent : Theme.line2
                    Text {
                        id: glyph
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "\u2315"
                        color: Theme.muted
                        font.pixelSize: 15
                    }
                    TextField {
                        id: search
                        objectName: "sourcesSearch"
                        Accessible.name: "Search sources"
                        Accessible.role: Accessible.EditableText
                        anchors.left: glyph.right
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 8
                        text: root.sources.search
                        placeholderText: "Search sources\u2026"
                        placeholderTextColor: Theme.dim
                        color: Theme.text
                        font.family: Theme.bodyFont
                        font.pixelSize: 13
                        background: null
                        onTextEdited: root.sources.search = text
                    }
                }

                Row {
                    anchors.left: searchBox.right
                    anchors.leftMargin: 22
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 18
                    Repeater {
                        model: [{ id: "browse", label: "BROWSE" }, { id: "connected", label: root.sources.connectedTabLabel }]
                        delegate: Item {
                            required property var modelData
                            readonly property bool current: root.sources.tab === modelData.id
                            width: tabLabel.implicitWidth
                            height: 30
                            Text {
                                id: tabLabel
                                objectName: "sourcesTab:" + parent.modelData.id
                                anchors.verticalCenter: parent.verticalCenter
                                text: parent.modelData.label
                                color: parent.current ? Theme.text : Theme.muted
                                font.family: Theme.monoFont
                                font.pixelSize: 11
                                font.letterSpacing: 1.4
                            }
                            Rectangle {
                                visible: parent.current
                                anchors.bottom: parent.bottom
                                width: parent.width
                                height: 2
                                radius: 1
                                color: Theme.accent
                            }
                            MouseArea {
                                objectName: "sourcesTabArea:" + parent.modelData.id
                                activeFocusOnTab: true
                                Accessible.role: Accessible.PageTab
                                Accessible.name: parent.modelData.label
                                Accessible.onPressAction: root.sources.tab = parent.modelData.id
                                Keys.onReturnPressed: root.sources.tab = parent.modelData.id
                                Keys.onEnterPressed: root.sources.tab = parent.modelData.id
                                Keys.onSpacePressed: root.sources.tab = parent.modelData.id
                                FocusRing { cornerRadius: 8 }
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: root.sources.tab = parent.modelData.id
                            }
                        }
                    }
                }

                ComboBox {
                    id: category
                    objectName: "sourcesCategory"
                    Accessible.name: "Category"
                    Accessible.role: Accessible.ComboBox
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: 190
                    height: 34
                    model: root.sources.categoryOptions
                    textRole: "label"
                    valueRole: "value"
                    currentIndex: root.sources.categoryOptions.findIndex((o) => o.value === root.sources.category)
                    onActivated: (index) => root.sources.category = root.sources.categoryOptions[index].value
                    font.family: Theme.monoFont
                    font.pixelSize: 11
                    contentItem: Text {
                        leftPadding: 12
                        verticalAlignment: Text.AlignVCenter
                        text: category.displayText
                        color: Theme.text
                        font: category.font
                        elide: Text.ElideRight
                    }
                    background: Rectangle {
                        radius: 10
                        color: Qt.rgba(1, 1, 1, 0.04)
                        border.width: 1
                        border.color: Theme.line2
                    }
                }
            }
        }

        Grid {
            id: grid
            objectName: "sourcesGrid"
            readonly property int minimumCell: 108
            width: parent.width
            spacing: 10
            columns: Math.max(1, Math.floor((width + spacing) / (minimumCell + spacing)))
            readonly property real cellWidth: (width - (columns - 1) * spacing) / columns
            Repeater {
                model: root.sources.tiles
                delegate: SourceTile {
                    required property var modelData
                    entry: modelData
                    width: grid.cellWidth
                    onClicked: if (modelData.kind === "telegram") root.sources.openTelegram()
                    onAction: (name) => {
                        const key = modelData.key
                        if (name === "test") root.sources.testTile(key)
                        else if (name === "login") root.sources.loginTile(key)
                        else if (name === "connect") root.sources.connectTile(key)
                        else if (name === "remove") {
                            if (modelData.kind === "custom") root.sources.removeTile(key)
                            else root.sources.disconnectTile(key)
                        }
                    }
                }
            }
        }

        Text {
            objectName: "catalogLoading"
            visible: root.sources.catalogLoading
            text: "Loading catalog\u2026"
            color: Theme.muted
            font.family: Theme.monoFont
            font.pixelSize: 11
        }
        Text {
            objectName: "sourcesNotice"
            visible: text.length > 0
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.frame.notice
            color: Theme.text
            font.family: Theme.bodyFont
            font.pixelSize: 13
        }
        Text {
            objectName: "catalogCount"
            visible: text.length > 0
            width: parent.width
            wrapMode: Text.WordWrap
            text: root.sources.countLine
            color: Theme.dim
            font.family: Theme.bodyFont
            font.pixelSize: 12
        }
    }

    PillButton {
        objectName: "addCustomSource"
        z: 2
        // In the head of the plane, left of its close button.
        x: root.width - 36 - 18 - 26 - 12 - width
        y: 66 + 18
        opacity: plane.entered ? 1 : 0
        text: "\uFF0B CUSTOM SOURCE"
        look: "mint"
        onClicked: root.sources.openSheet()
    }
}
