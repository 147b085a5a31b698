#pragma once

#include "knowledgemodel.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

namespace kelvo {

class BridgeClient;
class ConversationController;
class DialogHost;
class FrameState;
class SettingsController;

/// The Knowledge view's requests and actions: loads memories and documents when the view
/// opens, fetches the selected document's preview, uploads picked or dropped files one
/// after another, deletes after a confirmation, and starts the chat turns of the entries.
class KnowledgeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(KnowledgeModel *model READ model CONSTANT)
    /// The chooser's filter: "Documents (*.pdf *.txt …)".
    Q_PROPERTY(QStringList nameFilters READ nameFilters CONSTANT)

public:
    /// An upload that takes longer than this shows how far it got.
    static constexpr int kProgressDelayMs = 400;
    /// The chat input gets the focus this long after the chat opens.
    static constexpr int kChatFocusDelayMs = 60;

    struct Services {
        BridgeClient &bridge;
        SettingsController &settings;
        FrameState &frame;
        ConversationController &conversation;
        DialogHost &dialogs;
    };

    explicit KnowledgeController(Services services, QObject *parent = nullptr);

    [[nodiscard]] KnowledgeModel *model() { return &m_model; }
    [[nodiscard]] static QStringList nameFilters();

    /// Queues local files for upload; the picked order is kept. Anything that is not a
    /// readable local file of an accepted type is refused in the notice line.
    Q_INVOKABLE void uploadFiles(const QList<QUrl> &urls);
    /// Whether a drag carries at least one file that would be uploaded.
    Q_INVOKABLE bool acceptsDrop(const QList<QUrl> &urls) const;
    /// Asks, then deletes the selected document.
    Q_INVOKABLE void deleteSelectedDocument() { deleteDocument(); }
    /// "＋ REMEMBER": the chat with "Remember this: " ready to complete.
    Q_INVOKABLE void remember();
    /// "ASK ABOUT THIS" on the card that shows.
    Q_INVOKABLE void askAboutShown();
    /// "FORGET" on the memory card: asks the assistant at once.
    Q_INVOKABLE void forgetShown();
    Q_INVOKABLE void close();

private:
    void openViewChanged();
    QCoro::Task<> fetchMemories();
    QCoro::Task<> fetchDocuments();
    QCoro::Task<> refreshPreview();
    QCoro::Task<> runUploads();
    QCoro::Task<> deleteDocument();
    void openChatWith(const QString &prefill);
    [[nodiscard]] bool hasKey() const;

    Services m_services;
    KnowledgeModel m_model;
    bool m_open = false;
    quint64 m_memoriesSerial = 0;
    quint64 m_documentsSerial = 0;
    quint64 m_previewSerial = 0;
    QStringList m_queue;
    bool m_uploadFailed = false;
    QTimer m_progressTimer;
};

} // namespace kelvo
