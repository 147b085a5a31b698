#pragma once

#include "assistantstatus.h"
#include "conversationcontroller.h"
#include "devbridge.h"
#include "dialoghost.h"
#include "framestate.h"
#include "keyfigures.h"
#include "levelmeter.h"
#include "roster.h"
#include "runstream.h"
#include "settingsrig.h"
#include "snapshotrefresher.h"
#include "focusdesk.h"
#include "speechqueue.h"
#include "statusline.h"
#include "statuspills.h"
#include "teamcanvas.h"

namespace testsupport {

/// What the application root builds for the specialists' windows and the team canvas,
/// pointed at a development Bridge, nothing started.
struct DeskRig : SettingsRig {
    kelvo::StatusLine status;
    kelvo::SnapshotRefresher refresher{bridge, settings, status};
    kelvo::Roster roster{bridge, settings};
    kelvo::RunStream runs;
    kelvo::AssistantStatus assistant;
    kelvo::LevelMeter meter;
    kelvo::SpeechQueue speech{assistant, status, meter, [] { return false; },
                              [](QString) -> QCoro::Task<kelvo::Result<QByteArray>> { co_return kelvo::Result<QByteArray>(); }};
    kelvo::ConversationController conversation{
        kelvo::ConversationController::Services{runs, speech, assistant, status, {}}};
    kelvo::FrameState frame{true, {}, [this](const QString &id) { return roster.findSpecialist(id); }};
    kelvo::DialogHost dialogs;
    kelvo::FocusDesk desk{{frame, roster, refresher, conversation, bridge, status}};
    kelvo::TeamCanvas team{{frame, roster, refresher, conversation, bridge, &dialogs}};

    DeskRig(QNetworkAccessManager &network, const devbridge::DevBridge &server, const QString &key)
        : SettingsRig(network, pointedAt(server, key))
        , runs(network, [this] { return settings.record(); })
    {
        frame.attachConversation(conversation);
        conversation.setConnected(true);
    }
};

} // namespace testsupport
