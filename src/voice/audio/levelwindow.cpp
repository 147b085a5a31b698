#include "levelwindow.h"

#include <cmath>

namespace kelvo {

void LevelWindow::push(const float *samples, qsizetype count)
{
    if (!samples)
        return;
    for (qsizetype i = 0; i < count; ++i) {
        const float s = samples[i];
        m_samples[std::size_t(m_next)] = std::isfinite(s) ? s : 0.0f;
        m_next = (m_next + 1) % size;
    }
}

void LevelWindow::clear()
{
    m_samples.fill(0.0f);
    m_next = 0;
}

double LevelWindow::rms() const
{
    double sum = 0;
    for (float s : m_samples)
        sum += double(s) * s;
    return std::sqrt(sum / size);
}

} // namespace kelvo
