#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

/// Speakable pieces cut from the front of a streamed reply, and the text left over.
struct SpeechCut {
    QStringList pieces; ///< cleaned of markdown marks, each at least two characters
    QString rest;       ///< uncleaned; waits for more text

    friend bool operator==(const SpeechCut &, const SpeechCut &) = default;
};

/// Cuts finished sentences and lines off text. With early set (and final not), text
/// without a sentence end may still give one piece at a clause mark or after ten words,
/// so that the first words are spoken soon. With final set, the rest is spoken too.
SpeechCut splitForSpeech(const QString &text, bool final, bool early);

} // namespace kelvo
