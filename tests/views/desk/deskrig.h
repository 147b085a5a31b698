#pragma once

#include "conversationrig.h"
#include "devbridge.h"
#include "dialoghost.h"
#include "framestate.h"
#include "keyfigures.h"
#include "roster.h"
#include "focusdesk.h"
#include "statuspills.h"
#include "teamcanvas.h"

namespace testsupport {

/// What the application root builds for the specialists' windows and the team canvas,
/// pointed at a development Bridge, nothing started.
struct DeskRig : ConversationRig {
    kelvo::Roster roster{bridge, settings};
    kelvo::FrameState frame{true, {}, [this](const QString &id) { return roster.findSpecialist(id); }};
    kelvo::DialogHost dialogs;
    kelvo::FocusDesk desk{{frame, roster, refresher, conversation, bridge, status}};
    kelvo::TeamCanvas team{{frame, roster, refresher, conversation, bridge, &dialogs}};

    DeskRig(QNetworkAccessManager &network, const devbridge::DevBridge &server, const QString &key)
        : ConversationRig(network, pointedAt(server, key))
    {
        frame.attachConversation(conversation);
        conversation.setConnected(true);
    }
};

} // namespace testsupport
