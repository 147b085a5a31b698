#pragma once

#include "capture.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace kelvo {

/// A transcription of the first chunks of a recording, started while recording goes on.
/// A failed transcription counts as the empty text and is never reported.
class EarlyTranscript {
public:
    /// Starts transcribing audio (the first `chunks` chunks joined) at once.
    static std::shared_ptr<EarlyTranscript> start(int chunks, const Transcriber &transcribe,
                                                 QByteArray audio, QString mediaType);

    [[nodiscard]] int chunks() const { return m_chunks; }
    /// The text once the transcription has answered; empty when it failed.
    [[nodiscard]] QCoro::Task<QString> text();

private:
    struct Pending;
    EarlyTranscript(int chunks, std::shared_ptr<Pending> pending);

    int m_chunks;
    std::shared_ptr<Pending> m_pending;
};

} // namespace kelvo
