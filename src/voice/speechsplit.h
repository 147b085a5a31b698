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

/// Cuts a reply into speakable pieces as it streams in, with the same pieces as
/// splitForSpeech gives when called on the text left over after every delta, but looking
/// at each character only a bounded number of times: a long reply costs no more per
/// delta than a short one.
class SpeechSplitter {
public:
    /// Appends delta and returns the pieces it completes; early as in splitForSpeech.
    QStringList feed(const QString &delta, bool early);
    /// The pieces of what is left (the end of the reply); the splitter is empty after.
    QStringList finish();
    void clear();

    /// The text not yet cut into pieces.
    [[nodiscard]] QString rest() const { return m_text.sliced(m_start); }

private:
    /// Where the early cut would split the text left over, or -1 for none yet.
    [[nodiscard]] qsizetype earlyCutEnd();
    void dropFront(qsizetype newStart);

    QString m_text;          // the rest starts at m_start; the front is dropped now and then
    qsizetype m_start = 0;
    qsizetype m_scanned = 0; // positions before this are known to end no piece
    // The early cut's progress through the rest, relative to m_start.
    qsizetype m_clauseScanned = 0;
    qsizetype m_wordsScanned = 0;
    int m_words = 0;
    bool m_inGap = false;
};

} // namespace kelvo
