#pragma once

#include "statesnapshot.h"

#include <QString>

namespace kelvo {

/// The texts of the Inbox that depend on the mail and the briefing: sender labels and the
/// turns that the message actions send to the assistant.
namespace inboxrules {

/// The sender as the list shows it: without the bracketed address, trimmed, cut to 34
/// characters, or "Unknown" when nothing is left.
QString senderLabel(const MailItem &item);
/// The first 16 characters of the date ("2026-12-14 09:12").
QString dateLabel(const MailItem &item);
/// The briefing's time of day: the five characters of `modified` from index 11.
QString briefingTime(const Briefing &briefing);
/// The briefing without Markdown marks, cut to 90 characters, with an ellipsis.
QString briefingPreview(const Briefing &briefing);

QString triageTurn(const QString &account);
/// The sender in these is the display name without the address, neither cut nor
/// replaced by "Unknown": an address-only sender goes out empty.
QString draftReplyTurn(const MailItem &item);
QString summaryTurn(const MailItem &item);

} // namespace inboxrules

} // namespace kelvo
