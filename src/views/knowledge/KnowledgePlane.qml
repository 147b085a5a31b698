import QtQuick
import Kelvo.Theme
import Kelvo.Views
import Kelvo.Views.Knowledge

// The Knowledge view: folders and entries on the left, the chosen entry, document or the
// vault on the right. Files dropped anywhere on it are uploaded.
Item {
    id: view

    required property KnowledgeController knowledge
    required property FrameState frame
    readonly property KnowledgeModel model: knowledge.model

    ModalPlane {
        id: plane
        anchors.fill: parent
        eyebrow: "KNOWLEDGE"
        title: "Folders on the left,"
        emphasis: "the document on the right."
        onCloseRequested: view.knowledge.close()

        Item {
            width: parent.width
            height: Math.min(view.height * 0.62, 560)

            // Left pane: search, folders, entries, uploads, actions and the footer.
            Item {
                id: left
                width: 250
                height: parent.height

                Column {
                    id: leftTop
                    width: parent.width
                    spacing: 2

                    Rectangle {
                        width: parent.width
                        height: 32
                        radius: 9
                        color: Qt.rgba(1, 1, 1, 0.04)
                        border.width: 1
                        border.color: search.activeFocus ? Theme.line2 : Theme.line
                        Text {
                            id: glyph
                            x: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u2315"
                            color: Theme.dim
                            font.pixelSize: 14
                        }
                        TextInput {
                            id: search
                            objectName: "knowledgeSearch"
                            Accessible.name: "Search knowledge"
                            Accessible.role: Accessible.EditableText
                            anchors.left: glyph.right
                            anchors.leftMargin: 8
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            text: view.model.searchText
                            onTextEdited: view.model.searchText = text
                            clip: true
                            color: Theme.text
                            selectByMouse: true
                            font.family: Theme.bodyFont
                            font.pixelSize: 13
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: search.text.length === 0
                                text: "Search entries and files\u2026"
                                color: Theme.dim
                                font: search.font
                            }
                        }
                    }

                    Item { width: 1; height: 6 }
                    SectionLine { objectName: "sectionFolders"; width: parent.width; text: "\u2304 FOLDERS "; count: "2" }
                    KnowledgeRow {
                        objectName: "folderBriefings"
                        width: parent.width
                        text: "\u25B8 Briefings"
                        label: String(view.model.briefingCount)
                        highlighted: view.model.folder === "briefings"
                        onClicked: view.model.openBriefings()
                    }
                    KnowledgeRow {
                        objectName: "folderVault"
                        width: parent.width
                        text: "\u25B8 Vault"
                        label: "\u2713"
                        highlighted: view.model.folder === "vault"
                        onClicked: view.model.openVault()
                    }
                    SectionLine {
                        objectName: "sectionUnfiled"
                        width: parent.width
                        text: "\u2304 UNFILED "
                        count: String(view.model.unfiledCount)
                        clickable: true
                        onClicked: view.model.openUnfiled()
                    }
                }

                ListView {
                    id: entryList
                    objectName: "knowledgeEntries"
                    anchors.top: leftTop.bottom
                    anchors.bottom: leftBottom.top
                    anchors.bottomMargin: 4
                    width: parent.width
                    clip: true
                    spacing: 1
                    boundsBehavior: Flickable.StopAtBounds
                    model: view.model.entries
                    delegate: KnowledgeRow {
                        required property var modelData
                        objectName: "entry:" + modelData.key
                        width: entryList.width
                        text: "\u25AA " + modelData.title
                        label: modelData.label
                        highlighted: modelData.highlighted
                        onClicked: view.model.selectEntry(modelData.key)
                    }
                    footer: KnowledgeRow {
                        objectName: "entriesEmpty"
                        visible: view.model.entriesEmpty
                        height: visible ? implicitHeight : 0
                        width: entryList.width
                        text: "Nothing here yet"
                        dim: true
                        clickable: false
                    }
                }

                Column {
                    id: leftBottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    spacing: 4

                    SectionLine {
                        objectName: "sectionUploads"
                        width: parent.width
                        text: "\u2304 UPLOADS "
                        count: String(view.model.documentCount)
                    }
                    ListView {
                        id: uploadList
                        objectName: "knowledgeUploads"
                        width: parent.width
                        height: Math.min(contentHeight, 120)
                        clip: true
                        spacing: 1
                        boundsBehavior: Flickable.StopAtBounds
                        model: view.model.documentRows
                        header: Item {
                            width: uploadList.width
                            height: view.model.uploading ? uploadingRow.height + 1 : 0
                            KnowledgeRow {
                                id: uploadingRow
                                objectName: "uploadingRow"
                                visible: view.model.uploading
                                width: parent.width
                                text: view.model.uploadingText
                                accent: true
                                clickable: false
                                Rectangle {
                                    objectName: "uploadProgressBar"
                                    visible: view.model.uploadProgress >= 0
                                    anchors.bottom: parent.bottom
                                    x: 8
                                    height: 2
                                    radius: 1
                                    width: (parent.width - 16) * Math.max(0, view.model.uploadProgress)
                                    color: Theme.accent
                                }
                            }
                        }
                        delegate: KnowledgeRow {
                            required property var modelData
                            objectName: "document:" + modelData.name
                            width: uploadList.width
                            text: "\u25AA " + modelData.name
                            label: modelData.kind
                            highlighted: modelData.highlighted
                            onClicked: view.model.openDocument(modelData.name)
                        }
                        footer: KnowledgeRow {
                            objectName: "uploadsEmpty"
                            visible: view.model.documentCount === 0
                            height: visible ? implicitHeight : 0
                            width: uploadList.width
                            text: "No uploads yet"
                            dim: true
                            clickable: false
                        }
                    }
                    PillButton {
                        objectName: "uploadButton"
                        width: parent.width
                        height: 30
                        text: view.model.uploadButtonText
                        onClicked: chooser.open()
                    }
                    Text {
                        objectName: "knowledgeNotice"
                        visible: text.length > 0
                        width: parent.width
                        text: view.frame.notice
                        wrapMode: Text.Wrap
                        maximumLineCount: 3
                        elide: Text.ElideRight
                        color: Theme.muted
                        font.family: Theme.monoFont
                        font.pixelSize: 11
                    }
                    PillButton {
                        objectName: "rememberButton"
                        width: parent.width
                        height: 30
                        text: "\uFF0B REMEMBER"
                        look: "mint"
                        onClicked: view.knowledge.remember()
                    }
                    Column {
                        width: parent.width
                        topPadding: 2
                        Repeater {
                            model: [view.model.footerCount, "VAULT SNAPSHOT 03:30 \u2713 \u00B7 10 KEPT",
                                    "RECOVERY PHRASE ONLY WITH YOU"]
                            delegate: Text {
                                required property string modelData
                                text: modelData
                                color: Theme.dim
                                font.family: Theme.monoFont
                                font.pixelSize: 9
                                font.letterSpacing: 1
                            }
                        }
                    }
                }
            }

            // Right pane: the card of what is chosen.
            Rectangle {
                id: card
                objectName: "knowledgeCard"
                x: left.width + 22
                width: parent.width - x
                height: parent.height
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.025)
                border.width: 1
                border.color: Theme.line

                Text {
                    objectName: "knowledgeEmptyText"
                    visible: view.model.card === "empty"
                    anchors.centerIn: parent
                    width: parent.width - 60
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: view.model.emptyText
                    color: Theme.dim
                    font.family: Theme.bodyFont
                    font.pixelSize: 13
                }

                Column {
                    id: cardHead
                    visible: view.model.card !== "empty"
                    x: 26
                    y: 22
                    width: parent.width - 52
                    spacing: 6
                    Text {
                        objectName: "cardTitle"
                        width: parent.width
                        text: view.model.cardTitle
                        elide: Text.ElideRight
                        color: Theme.text
                        font.family: Theme.displayFont
                        font.weight: Font.Bold
                        font.pixelSize: 22
                    }
                    Text {
                        objectName: "cardMeta"
                        width: parent.width
                        text: view.model.cardMeta
                        elide: Text.ElideRight
                        color: Theme.accent
                        font.family: Theme.monoFont
                        font.pixelSize: 10
                        font.letterSpacing: 1.4
                    }
                }

                Flickable {
                    id: bodyArea
                    visible: view.model.card === "document" || view.model.card === "memory"
                    x: 26
                    anchors.top: cardHead.bottom
                    anchors.topMargin: 16
                    anchors.bottom: actions.top
                    anchors.bottomMargin: 14
                    width: parent.width - 52
                    clip: true
                    contentWidth: width
                    contentHeight: bodyText.implicitHeight
                    boundsBehavior: Flickable.StopAtBounds
                    Text {
                        id: bodyText
                        objectName: "cardBody"
                        width: bodyArea.width
                        text: view.model.cardBody
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.muted
                        font.family: view.model.card === "document" ? Theme.monoFont : Theme.bodyFont
                        font.pixelSize: view.model.card === "document" ? 12 : 14
                        lineHeight: 1.35
                    }
                }

                Column {
                    objectName: "vaultLines"
                    visible: view.model.card === "vault"
                    x: 26
                    anchors.top: cardHead.bottom
                    anchors.topMargin: 18
                    width: parent.width - 52
                    spacing: 12
                    Repeater {
                        model: [
                            ["03:30", "     Nightly encrypted snapshot (AES-256) \u2014 last 10 versions kept"],
                            ["RECOVERY", "  New laptop? Sign in + recovery phrase (12 words) and everything is back"],
                            ["OFF-SITE", "  R2 sync ready \u2014 enable with the KELVO_R2_* keys"]
                        ]
                        delegate: Row {
                            required property var modelData
                            Text {
                                text: modelData[0]
                                color: Theme.accent
                                font.family: Theme.monoFont
                                font.weight: Font.Bold
                                font.pixelSize: 12
                            }
                            Text {
                                text: modelData[1]
                                color: Theme.muted
                                font.family: Theme.monoFont
                                font.pixelSize: 12
                            }
                        }
                    }
                }

                Row {
                    id: actions
                    visible: view.model.card === "document" || view.model.card === "memory"
                    x: 26
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 20
                    spacing: 10
                    PillButton {
                        objectName: "askButton"
                        text: "ASK ABOUT THIS"
                        look: "mint"
                        onClicked: view.knowledge.askAboutShown()
                    }
                    PillButton {
                        objectName: "deleteButton"
                        visible: view.model.card === "document"
                        text: "DELETE"
                        look: "danger"
                        onClicked: view.knowledge.deleteSelectedDocument()
                    }
                    PillButton {
                        objectName: "forgetButton"
                        visible: view.model.card === "memory"
                        text: "FORGET"
                        onClicked: view.knowledge.forgetShown()
                    }
                }
            }
        }
    }

    // Files dragged from the desktop: the plane lights up while the drag holds something
    // it can upload.
    DropArea {
        id: drop
        objectName: "knowledgeDrop"
        anchors.fill: parent
        onEntered: (drag) => { drag.accepted = view.knowledge.acceptsDrop(drag.urls) }
        onDropped: (drop) => {
            view.knowledge.uploadFiles(drop.urls)
            drop.acceptProposedAction()
        }
    }
    Rectangle {
        objectName: "dropHint"
        visible: drop.containsDrag
        x: 110
        y: 80
        width: parent.width - 160
        height: parent.height - 128
        radius: 18
        color: Qt.rgba(127 / 255, 227 / 255, 182 / 255, 0.08)
        border.width: 2
        border.color: Theme.accent
        Text {
            anchors.centerIn: parent
            text: "\u21EA Drop to upload"
            color: Theme.accent
            font.family: Theme.displayFont
            font.weight: Font.Bold
            font.pixelSize: 22
        }
    }

    FileChooser {
        id: chooser
        objectName: "knowledgeChooser"
        title: "Upload files"
        nameFilters: view.knowledge.nameFilters
        onChosen: urls => view.knowledge.uploadFiles(urls)
    }
}
