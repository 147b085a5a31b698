#pragma once

#include "records.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

#include <optional>

namespace kelvo {

/// What the Knowledge view shows: the loaded memories and documents, the open folder, the
/// selections, the search and the upload under way, and every text derived from them.
/// It makes no requests; the controller feeds it.
class KnowledgeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the knowledge controller")

    /// "briefings", "notes" (the Unfiled list), "vault" or "docs".
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY changed)
    Q_PROPERTY(QString selectedDocument READ selectedDocument NOTIFY changed)
    Q_PROPERTY(int briefingCount READ briefingCount NOTIFY changed)
    Q_PROPERTY(int unfiledCount READ unfiledCount NOTIFY changed)
    Q_PROPERTY(int documentCount READ documentCount NOTIFY changed)
    /// The listed entries: key, title, label ("md" or "note"), highlighted.
    Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
    /// "Nothing here yet" shows instead of the entries.
    Q_PROPERTY(bool entriesEmpty READ entriesEmpty NOTIFY changed)
    /// The Uploads rows: name, kind, highlighted.
    Q_PROPERTY(QVariantList documentRows READ documentRows NOTIFY changed)
    Q_PROPERTY(bool uploading READ uploading NOTIFY changed)
    Q_PROPERTY(QString uploadingText READ uploadingText NOTIFY changed)
    /// 0…1 of the current upload once it takes longer than a moment; -1 before that.
    Q_PROPERTY(double uploadProgress READ uploadProgress NOTIFY changed)
    Q_PROPERTY(QString uploadButtonText READ uploadButtonText NOTIFY changed)
    Q_PROPERTY(QString footerCount READ footerCount NOTIFY changed)
    /// Which card the right pane shows: "document", "vault", "memory" or "empty".
    Q_PROPERTY(QString card READ card NOTIFY changed)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY changed)
    Q_PROPERTY(QString cardMeta READ cardMeta NOTIFY changed)
    Q_PROPERTY(QString cardBody READ cardBody NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)

public:
    explicit KnowledgeModel(QObject *parent = nullptr);

    void setMemories(QList<MemoryItem> memories);
    void setDocuments(QList<DocumentRecord> documents);
    /// Takes a deleted document out of the list without a reload.
    void removeDocument(const QString &name);
    void setDocumentText(const QString &text);
    void setAssistantName(const QString &name);
    /// The file being uploaded, or empty when none is.
    void setUploading(const QString &fileName);
    /// Bytes sent of the current upload; shown from showUploadProgress() on.
    void setUploadSent(qint64 sent, qint64 total);
    void showUploadProgress();
    /// After an upload: the Uploads folder with the document under its stored name.
    void showDocument(const QString &name);
    /// After a deletion: no document selected, the Unfiled list open.
    void forgetSelectedDocument();

    [[nodiscard]] QString folder() const { return m_folder; }
    [[nodiscard]] QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    [[nodiscard]] QString selectedKey() const { return m_selectedKey; }
    [[nodiscard]] QString selectedDocument() const { return m_selectedDocument; }
    [[nodiscard]] QString documentText() const { return m_documentText; }
    [[nodiscard]] int memoryCount() const { return int(m_memories.size()); }
    [[nodiscard]] int briefingCount() const;
    [[nodiscard]] int unfiledCount() const { return memoryCount() - briefingCount(); }
    [[nodiscard]] int documentCount() const { return int(m_documents.size()); }
    [[nodiscard]] QList<MemoryItem> currentList() const;
    [[nodiscard]] std::optional<MemoryItem> shownMemory() const;
    [[nodiscard]] QVariantList entries() const;
    [[nodiscard]] bool entriesEmpty() const { return m_folder != QLatin1String("vault") && currentList().isEmpty(); }
    [[nodiscard]] QVariantList documentRows() const;
    [[nodiscard]] bool uploading() const { return !m_uploading.isEmpty(); }
    [[nodiscard]] QString uploadingText() const;
    [[nodiscard]] double uploadProgress() const;
    [[nodiscard]] QString uploadButtonText() const;
    [[nodiscard]] QString footerCount() const;
    [[nodiscard]] QString card() const;
    [[nodiscard]] QString cardTitle() const;
    [[nodiscard]] QString cardMeta() const;
    [[nodiscard]] QString cardBody() const;
    [[nodiscard]] QString emptyText() const;

    // What the left pane's rows do.
    Q_INVOKABLE void openBriefings();
    Q_INVOKABLE void openVault();
    Q_INVOKABLE void openUnfiled();
    Q_INVOKABLE void selectEntry(const QString &key);
    Q_INVOKABLE void openDocument(const QString &name);

signals:
    void changed();
    /// The selected document is another one (or none); its preview must be fetched.
    void selectedDocumentChanged();

private:
    void setFolder(const QString &folder);
    void selectDocument(const QString &name);
    [[nodiscard]] qint64 selectedDocumentSize() const;

    QList<MemoryItem> m_memories;
    QList<DocumentRecord> m_documents;
    QString m_folder = QStringLiteral("notes");
    QString m_selectedKey;
    QString m_selectedDocument;
    QString m_documentText;
    QString m_uploading;
    qint64 m_uploadSent = 0;
    qint64 m_uploadTotal = 0;
    bool m_progressShown = false;
    QString m_search;
    QString m_assistantName;
};

} // namespace kelvo
