/*
 * Decodes on first request; a failed attempt is remembered too.
 */
#include "speechclip.h"

namespace kelvo {

const DecodedClip *SpeechClip::decoded() const
{
    if (!m_decoded)
        m_decoded = decodeClip(m_bytes);
    return *m_decoded ? &**m_decoded : nullptr;
}

} // namespace kelvo
