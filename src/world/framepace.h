#pragma once

namespace kelvo::world {

/// What decides how often the world is drawn.
struct PaceInputs {
    /// The window is on screen (neither hidden nor minimised) and the world item visible.
    bool shown = false;
    /// The window has the keyboard focus; otherwise the user looks at another window.
    bool windowActive = false;
    /// Idle or offline, no voice, and nothing moved by the user or the state for a while:
    /// only the slow breathing is left to show.
    bool calm = false;
    /// A view lies over the world: what little shows through its glass need not breathe.
    bool covered = false;
    /// The screen's refresh rate as the system reports it.
    double screenRate = 60;
};

/// The world's frame rate: none while nobody can see it, the screen's rate while
/// something moves in it, and while only the idle breathing goes on, less in front and none
/// behind another window or under a view. What shows through a view's glass moves at the
/// calm rate even when something moves in it: the eye is on the view.
class FramePace {
public:
    /// The idle breathing turns the main orb's face by under 2 px a frame at this rate.
    static constexpr double kCalmRate = 15;
    /// How long after the last stir the world counts as calm.
    static constexpr int kCalmAfterMs = 2000;
    /// A voice level above this stirs the world; the murmur of a quiet room does not.
    static constexpr double kVoiceLevel = 0.05;

    /// Frames per second; 0 stops the world.
    [[nodiscard]] static double rate(const PaceInputs &in);
    /// The screen's rate, or 60 where the system reports something implausible.
    [[nodiscard]] static double plausibleScreenRate(double hz);
};

} // namespace kelvo::world
