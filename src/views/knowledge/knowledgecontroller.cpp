/*
 * Turns the view's events into bridge requests and writes the replies into the model, which the
 * view reads. Requests are coroutines: after a wait they first check that the controller still
 * exists, and the loads also compare a serial number so that a late reply cannot replace a newer
 * one. Uploads share one queue drained by a single loop, while chat actions close the view before
 * handing text to the conversation.
 */
#include "knowledgecontroller.h"

#include "bridgeclient.h"
#include "conversationcontroller.h"
#include "dialoghost.h"
#include "framestate.h"
#include "knowledgerules.h"
#include "settingscontroller.h"

#include <QFileInfo>
#include <QPointer>

namespace kelvo {

using namespace knowledge;

namespace {

const QString kViewId = QStringLiteral("knowledge");

} // namespace

KnowledgeController::KnowledgeController(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
{
    m_model.setAssistantName(m_services.settings.assistantName());
    m_progressTimer.setSingleShot(true);
    m_progressTimer.setInterval(kProgressDelayMs);
    connect(&m_progressTimer, &QTimer::timeout, &m_model, &KnowledgeModel::showUploadProgress);
    connect(&m_services.frame, &FrameState::openViewChanged, this, &KnowledgeController::openViewChanged);
    connect(&m_model, &KnowledgeModel::selectedDocumentChanged, this, [this] { refreshPreview(); });
    connect(&m_services.settings, &SettingsController::changed, this, [this](const Settings &before, const Settings &after) {
        m_model.setAssistantName(m_services.settings.assistantName());
        // Only a changed key can change what the bridge returns here; other settings need no new
        // requests.
        if (before.apiKey == after.apiKey)
            return;
        if (m_open)
            fetchDocuments();
        // Runs even while the view is closed: with the key removed it clears the text instead of
        // fetching.
        refreshPreview();
    });
}

QStringList KnowledgeController::nameFilters()
{
    QStringList patterns;
    for (const QString &ending : acceptedEndings())
        patterns.append(u'*' + ending);
    return {QStringLiteral("Documents (%1)").arg(patterns.join(u' '))};
}

bool KnowledgeController::hasKey() const
{
    return !m_services.settings.record().apiKey.isEmpty();
}

// Loads on every opening of the view, not on closing or on a switch between other views.
void KnowledgeController::openViewChanged()
{
    const bool open = m_services.frame.openView() == kViewId;
    // True only on the step from closed to open, so a signal that arrives while the view stays
    // open loads nothing again.
    const bool opened = open && !m_open;
    m_open = open;
    if (!opened)
        return;
    fetchMemories();
    fetchDocuments();
}

QCoro::Task<> KnowledgeController::fetchMemories()
{
    if (!hasKey())
        co_return;
    const QPointer<KnowledgeController> self(this);
    // Each load takes the next number. If loads 4 and 5 overlap, the reply to 4 finds the counter
    // at 5 and is dropped, whichever arrives first.
    const quint64 serial = ++m_memoriesSerial;
    const auto reply = co_await m_services.bridge.listMemories();
    if (!self || serial != m_memoriesSerial || reply.isCancelled())
        co_return;
    // A failed request empties the list, while a cancelled one has returned above and leaves it as
    // it was.
    m_model.setMemories(reply.ok() ? reply.value() : QList<MemoryItem>());
}

QCoro::Task<> KnowledgeController::fetchDocuments()
{
    if (!hasKey())
        co_return;
    const QPointer<KnowledgeController> self(this);
    const quint64 serial = ++m_documentsSerial;
    const auto reply = co_await m_services.bridge.listDocuments();
    // The pointer is tested first because reading the member counter needs a living controller.
    if (!self || serial != m_documentsSerial || reply.isCancelled())
        co_return;
    m_model.setDocuments(reply.ok() ? reply.value() : QList<DocumentRecord>());
}

// Only the reply for the document selected last is shown.
QCoro::Task<> KnowledgeController::refreshPreview()
{
    // Raised before the early return below, so that a preview still in flight cannot fill in text
    // after the selection was cleared.
    const quint64 serial = ++m_previewSerial;
    const QString name = m_model.selectedDocument();
    if (name.isEmpty() || !hasKey()) {
        m_model.setDocumentText(QString());
        co_return;
    }
    m_model.setDocumentText(QStringLiteral("Loading\u2026"));
    const QPointer<KnowledgeController> self(this);
    const auto reply = co_await m_services.bridge.fetchDocumentText(name);
    if (!self || serial != m_previewSerial || reply.isCancelled())
        co_return;
    m_model.setDocumentText(reply.ok() ? reply.value() : QStringLiteral("\u26A0 ") + reply.message());
}

bool KnowledgeController::acceptsDrop(const QList<QUrl> &urls) const
{
    // Goes by address and name only and does not look at the disk; uploadFiles() also requires an
    // existing regular file.
    return std::any_of(urls.cbegin(), urls.cend(),
                       [](const QUrl &url) { return url.isLocalFile() && isAcceptedFile(url.fileName()); });
}

void KnowledgeController::uploadFiles(const QList<QUrl> &urls)
{
    // Taken before anything is queued. An empty queue alone does not mean idle, because
    // runUploads() takes a file out before sending it; during the last file only the model's
    // uploading state tells.
    const bool idle = m_queue.isEmpty() && !m_model.uploading();
    QStringList refused;
    QStringList accepted;
    for (const QUrl &url : urls) {
        const QFileInfo file(url.toLocalFile());
        if (url.isLocalFile() && file.isFile() && isAcceptedFile(file.fileName()))
            accepted.append(file.absoluteFilePath());
        else
            refused.append(url.isLocalFile() ? file.fileName() : url.toDisplayString());
    }
    if (!refused.isEmpty()) {
        m_services.frame.setNotice(QStringLiteral("\u2717 upload: not a document this view takes: %1 (only %2)")
                                       .arg(refused.join(QStringLiteral(", ")), acceptedEndings().join(QStringLiteral(" "))));
    }
    if (accepted.isEmpty())
        return;
    m_queue.append(accepted);
    if (idle) {
        // A refusal counts as a failure of the new batch, so a later success does not cover its
        // notice. Files queued while the loop runs are picked up by that loop instead of starting
        // a second one.
        m_uploadFailed = !refused.isEmpty();
        runUploads();
    }
}

// One file after the other. A failure's notice is not covered by a later success of the
// same batch, so that the user learns of it.
QCoro::Task<> KnowledgeController::runUploads()
{
    const QPointer<KnowledgeController> self(this);
    // A named function, not a temporary argument inside the awaited call: GCC 12 destroys
    // such a temporary twice and corrupts the heap.
    const std::function<void(qint64, qint64)> progress = [self](qint64 sent, qint64 total) {
        if (self)
            self->m_model.setUploadSent(sent, total);
    };
    // The queue is tested afresh on each pass, so files added during a wait are sent too.
    while (!m_queue.isEmpty()) {
        const QString path = m_queue.takeFirst();
        const QString fileName = QFileInfo(path).fileName();
        m_model.setUploading(fileName);
        // Starting a running timer restarts it, so each file gets its own delay before progress
        // shows.
        m_progressTimer.start();
        Result<> uploaded = co_await m_services.bridge.uploadDocument(path, progress);
        if (!self)
            co_return;
        if (uploaded.ok()) {
            // The list is read again so that the new document shows with its size and kind.
            const auto listed = co_await m_services.bridge.listDocuments();
            if (!self)
                co_return;
            if (listed.ok()) {
                ++m_documentsSerial; // an older list reply in flight must not undo this one
                m_model.setDocuments(listed.value());
                const QString stored = storedDocumentName(fileName);
                // The same name again means new contents, so its preview is read again.
                const bool sameDocument = m_model.selectedDocument() == stored;
                m_model.showDocument(stored);
                // A changed selection already triggers the preview through
                // selectedDocumentChanged; with the same name that signal stays silent, so the
                // call is made here.
                if (sameDocument)
                    refreshPreview();
                if (!m_uploadFailed)
                    m_services.frame.setNotice(QStringLiteral("\u2713 %1 uploaded").arg(fileName));
            } else {
                // A failed listing is treated like a failed upload, so the block below reports it.
                uploaded = Result<>(listed.error());
            }
        }
        // Cancelling is neither reported nor counted as a failure, and the loop goes on with the
        // next file.
        if (!uploaded.ok() && !uploaded.isCancelled()) {
            m_uploadFailed = true;
            m_services.frame.setNotice(QStringLiteral("\u2717 upload: ") + uploaded.message());
        }
    }
    m_progressTimer.stop();
    // The empty name ends the uploading state, which lets the next uploadFiles() start a new loop.
    m_model.setUploading(QString());
}

QCoro::Task<> KnowledgeController::deleteDocument()
{
    // Copied before the question is asked, so the document deleted is the one named in the dialog
    // even if the selection changes meanwhile.
    const QString name = m_model.selectedDocument();
    if (name.isEmpty())
        co_return;
    const QPointer<KnowledgeController> self(this);
    // Named, not temporaries in the awaited call (see runUploads).
    const QString title = QStringLiteral("Delete '%1'?").arg(name);
    const ConfirmOptions options{QString(), QStringLiteral("Delete"), true};
    const bool confirmed = co_await confirmDialog(&m_services.dialogs, title, options);
    if (!self || !confirmed)
        co_return;
    const auto deleted = co_await m_services.bridge.deleteDocument(name);
    if (!self)
        co_return;
    if (deleted.ok()) {
        m_model.removeDocument(name);
        // Clearing the selection signals the change, and refreshPreview() then empties the preview
        // text.
        m_model.forgetSelectedDocument();
    } else if (!deleted.isCancelled()) {
        m_services.frame.setNotice(deleted.message());
    }
}

void KnowledgeController::close()
{
    // The toggle is used only while this view is the open one, so a repeated close() does nothing.
    if (m_services.frame.openView() == kViewId)
        m_services.frame.toggleView(kViewId);
}

void KnowledgeController::openChatWith(const QString &prefill)
{
    close();
    m_services.conversation.openChat(prefill, kChatFocusDelayMs);
}

void KnowledgeController::remember()
{
    openChatWith(rememberPrefill());
}

void KnowledgeController::askAboutShown()
{
    if (m_model.card() == QLatin1String("document")) {
        openChatWith(askAboutDocumentPrefill(m_model.selectedDocument()));
    } else if (const auto memory = m_model.shownMemory(); memory && m_model.card() == QLatin1String("memory")) {
        // The card must be checked as well: shownMemory() can hold a memory while the document
        // card shows. For the vault and empty cards nothing happens.
        openChatWith(askAboutMemoryPrefill(*memory));
    }
}

void KnowledgeController::forgetShown()
{
    const auto memory = m_model.shownMemory();
    // A memory can be found while a document is on the card, and that hidden memory must not be
    // forgotten.
    if (!memory || m_model.card() != QLatin1String("memory"))
        return;
    close();
    m_services.conversation.openChat();
    m_services.conversation.sendText(forgetRequest(*memory));
}

} // namespace kelvo
