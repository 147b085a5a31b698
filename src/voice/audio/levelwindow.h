#pragma once

#include <QtGlobal>

#include <array>

namespace kelvo {

/// The latest 1024 samples of a microphone and their loudness (RMS).
class LevelWindow {
public:
    static constexpr int size = 1024;

    void push(const float *samples, qsizetype count);
    void clear();
    /// Square root of the mean square over the window; samples not yet heard count as 0.
    [[nodiscard]] double rms() const;

private:
    std::array<float, size> m_samples{};
    int m_next = 0;
};

} // namespace kelvo
