#include "clipplayer.h"

namespace kelvo {

void ClipPlayer::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    emit finished();
}

} // namespace kelvo
