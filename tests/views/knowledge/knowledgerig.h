/*
 * Builds the connected objects that the Knowledge tests drive, and the memory lists they feed to
 * the Bridge. A test makes one rig, acts through the frame, the model or the controller, and reads
 * the result from the model, the notice or the Bridge's requests. Declaration order matters,
 * because later members take earlier ones; the controller comes last since it uses the frame, the
 * conversation and the dialogs.
 */
#pragma once

#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "dialoghost.h"
#include "framestate.h"
#include "knowledgecontroller.h"
#include "levelmeter.h"
#include "runstream.h"
#include "settingsrig.h"
#include "speechqueue.h"
#include "statusline.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace testsupport {

/// What the application root wires for the Knowledge view, pointed at a development
/// Bridge: settings, the conversation (connected, silent), the frame state, the dialogs.
struct KnowledgeRig : SettingsRig {
    kelvo::RunStream runs;
    kelvo::AssistantStatus assistant;
    kelvo::StatusLine status;
    kelvo::LevelMeter meter;
    kelvo::SpeechQueue speech;
    kelvo::ConversationController conversation;
    kelvo::FrameState frame;
    kelvo::DialogHost dialogs;
    kelvo::KnowledgeController knowledge;

    // The callback for runs captures this and reads the settings when called, so a rig must stay
    // where it was built.
    KnowledgeRig(QNetworkAccessManager &network, const kelvo::Settings &initial)
        : SettingsRig(network, initial)
        , runs(network, [this] { return settings.record(); })
        , speech(assistant, status, meter, [] { return false; },
                 [](QString) -> QCoro::Task<kelvo::Result<QByteArray>> { co_return kelvo::Result<QByteArray>(); })
        , conversation(kelvo::ConversationController::Services{runs, speech, assistant, status, {}})
        , frame(true, [](bool) {}, [](const QString &) { return std::nullopt; })
        , knowledge(kelvo::KnowledgeController::Services{bridge, settings, frame, conversation, dialogs})
    {
        frame.attachConversation(conversation);
        conversation.setConnected(true);
    }

    kelvo::KnowledgeModel &model() { return *knowledge.model(); }
};

/// A /memories reply with these {key, text} pairs.
inline QByteArray memoriesReply(const QList<std::pair<QString, QString>> &items)
{
    // Order and duplicates are kept; no pairs give {"items":[]}.
    QJsonArray array;
    for (const auto &[key, text] : items)
        array.append(QJsonObject{{QStringLiteral("key"), key}, {QStringLiteral("text"), text}});
    return QJsonDocument(QJsonObject{{QStringLiteral("items"), array}}).toJson(QJsonDocument::Compact);
}

} // namespace testsupport
