#include "statusline.h"

namespace kelvo {

void StatusLine::setStatusMessage(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    emit statusMessageChanged();
}

} // namespace kelvo
