/*
 * Holds the Knowledge view's lists, selection and upload state, and derives from them the rows,
 * card and texts that the view shows. Nothing derived is stored: setters change a field and emit
 * changed(), after which readers compute their values again. The folder, the selected key and the
 * search text together decide which memory shows. A separate signal reports a new document
 * selection, so that its text can be fetched from outside.
 */
#include "knowledgemodel.h"

#include "knowledgerules.h"

#include <QVariantMap>

namespace kelvo {

using namespace knowledge;

namespace {

const QString kBriefings = QStringLiteral("briefings");
const QString kNotes = QStringLiteral("notes");
const QString kVault = QStringLiteral("vault");
const QString kDocs = QStringLiteral("docs");

} // namespace

KnowledgeModel::KnowledgeModel(QObject *parent) : QObject(parent) {}

void KnowledgeModel::setMemories(QList<MemoryItem> memories)
{
    m_memories = std::move(memories);
    emit changed();
}

void KnowledgeModel::setDocuments(QList<DocumentRecord> documents)
{
    m_documents = std::move(documents);
    emit changed();
}

void KnowledgeModel::removeDocument(const QString &name)
{
    // Compares by name, so every record with that name goes; an unknown name removes nothing.
    m_documents.removeIf([&](const DocumentRecord &d) { return d.name == name; });
    emit changed();
}

void KnowledgeModel::setDocumentText(const QString &text)
{
    m_documentText = text;
    emit changed();
}

void KnowledgeModel::setAssistantName(const QString &name)
{
    m_assistantName = name;
    emit changed();
}

void KnowledgeModel::setUploading(const QString &fileName)
{
    m_uploading = fileName;
    m_uploadSent = 0;
    m_uploadTotal = 0;
    // Each file starts without a figure, even if the one before it was slow enough to show one.
    m_progressShown = false;
    emit changed();
}

void KnowledgeModel::setUploadSent(qint64 sent, qint64 total)
{
    m_uploadSent = sent;
    m_uploadTotal = total;
    // Until progress shows, uploadProgress() is -1 whatever the counts are, so they are stored
    // without waking the readers.
    if (m_progressShown)
        emit changed();
}

void KnowledgeModel::showUploadProgress()
{
    // The timer may fire when no upload is running, and then there is nothing to show.
    if (m_uploading.isEmpty() || m_progressShown)
        return;
    m_progressShown = true;
    emit changed();
}

void KnowledgeModel::showDocument(const QString &name)
{
    // The folder is set before the selection, because selectDocument() signals at once and its
    // listeners should already find the documents folder.
    m_folder = kDocs;
    selectDocument(name);
    emit changed();
}

void KnowledgeModel::forgetSelectedDocument()
{
    m_folder = kNotes;
    // Signals the empty selection, on which the controller clears the preview text.
    selectDocument(QString());
    emit changed();
}

void KnowledgeModel::setSearchText(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    emit changed();
}

int KnowledgeModel::briefingCount() const
{
    return int(std::count_if(m_memories.cbegin(), m_memories.cend(), isBriefing));
}

QList<MemoryItem> KnowledgeModel::currentList() const
{
    const bool briefings = m_folder == kBriefings;
    QList<MemoryItem> list;
    for (const MemoryItem &memory : m_memories) {
        // Any folder other than the briefings, the documents folder included, yields the memories
        // that are not briefings. Callers that must show nothing for the vault test for it
        // themselves.
        if (isBriefing(memory) == briefings && matchesSearch(memory, m_search))
            list.append(memory);
    }
    return list;
}

std::optional<MemoryItem> KnowledgeModel::shownMemory() const
{
    if (m_folder == kVault)
        return std::nullopt;
    const QList<MemoryItem> list = currentList();
    for (const MemoryItem &memory : list) {
        if (memory.key == m_selectedKey)
            return memory;
    }
    // Reached when no key is selected or the search hides the selected memory; the first match
    // then stands in, and the selected key is kept for when it matches again.
    return list.isEmpty() ? std::nullopt : std::optional<MemoryItem>(list.first());
}

QVariantList KnowledgeModel::entries() const
{
    QVariantList rows;
    if (m_folder == kVault)
        return rows;
    const QList<MemoryItem> list = currentList();
    // The shown memory is the first one with the selected key, or the first of all.
    qsizetype shown = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].key == m_selectedKey) {
            shown = i;
            break;
        }
    }
    // The limit shortens only the rows: the shown index above was sought in the whole list, just
    // as shownMemory() does.
    for (qsizetype i = 0; i < list.size() && i < kMaxListedEntries; ++i) {
        rows.append(QVariantMap{{QStringLiteral("key"), list[i].key},
                                {QStringLiteral("title"), memoryTitle(list[i])},
                                {QStringLiteral("label"), isBriefing(list[i]) ? QStringLiteral("md") : QStringLiteral("note")},
                                {QStringLiteral("highlighted"), i == shown}});
    }
    return rows;
}

QVariantList KnowledgeModel::documentRows() const
{
    QVariantList rows;
    for (const DocumentRecord &document : m_documents) {
        // The selected document is remembered when another folder opens, so the folder must match
        // too or its row would stay highlighted.
        rows.append(QVariantMap{{QStringLiteral("name"), document.name},
                                {QStringLiteral("kind"), document.kind},
                                {QStringLiteral("highlighted"), m_folder == kDocs && document.name == m_selectedDocument}});
    }
    return rows;
}

QString KnowledgeModel::uploadingText() const
{
    if (m_uploading.isEmpty())
        return {};
    QString text = QStringLiteral("\u21E1 Uploading %1\u2026").arg(m_uploading);
    // With 512 of 2048 bytes sent the progress is 0.25 and the text ends in " 25%". A negative
    // value means there is no figure to add.
    if (uploadProgress() >= 0)
        text += QStringLiteral(" %1%").arg(qRound(uploadProgress() * 100));
    return text;
}

double KnowledgeModel::uploadProgress() const
{
    // Testing the total also keeps the division below away from zero, as right after
    // setUploading().
    if (!m_progressShown || m_uploadTotal <= 0)
        return -1;
    return std::clamp(double(m_uploadSent) / double(m_uploadTotal), 0.0, 1.0);
}

QString KnowledgeModel::uploadButtonText() const
{
    return uploading() ? QStringLiteral("\u21E1 UPLOADING\u2026") : QStringLiteral("\u21EA UPLOAD FILES");
}

QString KnowledgeModel::footerCount() const
{
    return QStringLiteral("%1 ITEMS \u00B7 ENCRYPTED LOCALLY").arg(memoryCount());
}

QString KnowledgeModel::card() const
{
    // The order matters: in the documents folder a selected document wins over any memory. Without
    // a selection the folder falls through to the memory or empty card.
    if (m_folder == kDocs && !m_selectedDocument.isEmpty())
        return QStringLiteral("document");
    if (m_folder == kVault)
        return QStringLiteral("vault");
    return shownMemory() ? QStringLiteral("memory") : QStringLiteral("empty");
}

QString KnowledgeModel::cardTitle() const
{
    const QString which = card();
    if (which == QLatin1String("document"))
        return m_selectedDocument;
    if (which == QLatin1String("vault"))
        return QStringLiteral("Vault");
    // The value exists, because card() answers "memory" only when shownMemory() holds one.
    if (which == QLatin1String("memory"))
        return memoryTitle(*shownMemory());
    return {};
}

QString KnowledgeModel::cardMeta() const
{
    const QString which = card();
    if (which == QLatin1String("document")) {
        return QStringLiteral("DOCUMENT \u00B7 %1 \u00B7 %2 CAN READ THIS VIA read_document")
            .arg(formatSize(selectedDocumentSize()), m_assistantName.toUpper());
    }
    if (which == QLatin1String("vault"))
        return QStringLiteral("SECURITY & RECOVERY");
    if (which == QLatin1String("memory"))
        return QStringLiteral("MEMORY \u00B7 SEARCHABLE BY EVERY SPECIALIST");
    return {};
}

QString KnowledgeModel::cardBody() const
{
    const QString which = card();
    if (which == QLatin1String("document"))
        return previewText(m_documentText);
    if (which == QLatin1String("memory"))
        return shownMemory()->text;
    return {};
}

QString KnowledgeModel::emptyText() const
{
    return QStringLiteral("Select an entry to preview \u2014 or say \"remember this: \u2026\" to %1.").arg(m_assistantName);
}

void KnowledgeModel::openBriefings()
{
    // Without a key the first briefing that matches the search is shown.
    m_selectedKey.clear();
    setFolder(kBriefings);
}

void KnowledgeModel::openVault()
{
    setFolder(kVault);
}

void KnowledgeModel::openUnfiled()
{
    m_selectedKey.clear();
    setFolder(kNotes);
}

void KnowledgeModel::selectEntry(const QString &key)
{
    m_selectedKey = key;
    emit changed();
}

void KnowledgeModel::openDocument(const QString &name)
{
    m_folder = kDocs;
    selectDocument(name);
    emit changed();
}

void KnowledgeModel::setFolder(const QString &folder)
{
    m_folder = folder;
    emit changed();
}

void KnowledgeModel::selectDocument(const QString &name)
{
    // Choosing the same document again sends no signal and so causes no new fetch; a caller that
    // knows the contents changed must ask for the preview itself.
    if (name == m_selectedDocument)
        return;
    m_selectedDocument = name;
    emit selectedDocumentChanged();
}

qint64 KnowledgeModel::selectedDocumentSize() const
{
    for (const DocumentRecord &document : m_documents) {
        if (document.name == m_selectedDocument)
            return document.size.value_or(0);
    }
    // A document not in the list and one without a known size both count as 0.
    return 0;
}

} // namespace kelvo
