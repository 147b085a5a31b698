#pragma once

namespace kelvo::world {

/// Counts failed starts of the world and decides when the paused hint appears: at the
/// fourth failure in a row, once, until a start succeeds.
class StartFailures {
public:
    static constexpr int kHintAfter = 4;

    /// True when this failure is the one that brings up the hint.
    bool failed()
    {
        ++m_count;
        if (m_count == kHintAfter && !m_hintShown) {
            m_hintShown = true;
            return true;
        }
        return false;
    }
    /// True when the hint was shown and goes away now.
    bool succeeded()
    {
        m_count = 0;
        const bool wasShown = m_hintShown;
        m_hintShown = false;
        return wasShown;
    }

    [[nodiscard]] int count() const { return m_count; }
    [[nodiscard]] bool hintShown() const { return m_hintShown; }

private:
    int m_count = 0;
    bool m_hintShown = false;
};

} // namespace kelvo::world
