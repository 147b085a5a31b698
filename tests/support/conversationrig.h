#pragma once

#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "levelmeter.h"
#include "runstream.h"
#include "settingsrig.h"
#include "snapshotrefresher.h"
#include "speechqueue.h"
#include "statusline.h"

#include <qcoro/qcorotask.h>

namespace testsupport {

/// What the application root builds for the conversation, over the settings rig: the
/// status line, the snapshot refresher, the Core's run stream and a conversation whose
/// replies are never spoken. Tests that link the voice library add their view to it.
struct ConversationRig : SettingsRig {
    kelvo::StatusLine status;
    kelvo::SnapshotRefresher refresher{bridge, settings, status};
    kelvo::RunStream runs;
    kelvo::AssistantStatus assistant;
    kelvo::LevelMeter meter;
    kelvo::SpeechQueue speech{assistant, status, meter, [] { return false; },
                              [](QString) -> QCoro::Task<kelvo::Result<QByteArray>> { co_return kelvo::Result<QByteArray>(); }};
    kelvo::ConversationController conversation{
        kelvo::ConversationController::Services{runs, speech, assistant, status, {}}};

    ConversationRig(QNetworkAccessManager &network, const kelvo::Settings &initial)
        : SettingsRig(network, initial)
        , runs(network, [this] { return settings.record(); })
    {
    }
};

} // namespace testsupport
