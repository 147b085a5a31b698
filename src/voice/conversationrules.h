#pragma once

#include "result.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace kelvo {

/// "once" when the text begins with a yes-word, "deny" when it begins with a no-word,
/// nothing otherwise. That is how a typed or spoken answer settles a pending approval.
std::optional<QString> approvalAnswer(const QString &text);

/// The text the conversation shows for a failed turn.
QString failureText(const Failure &failure);

/// The built-in specialists whose work a tool is part of.
QStringList specialistsForTool(const QString &tool);

/// The last two sentences of the reply, at most 170 characters, shown while it is spoken.
QString subtitleFor(const QString &replyPreview);

} // namespace kelvo
