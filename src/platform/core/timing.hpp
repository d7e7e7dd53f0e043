// When a duration starts and ends, one rule for tweens, timed calls and routine waits:
//
//   A duration of d seconds started during frame N counts from frame N's clock time t(N), and is
//   due in the first frame M whose clock time reaches it: t(M) >= t(N) + d - kTimeTolerance.
//
// So at a fixed 60 Hz a 3 s tween, timed call or wait started in frame N ends in frame N + 180,
// whichever phase of frame N started it, and something started by a completion in that frame
// ends exactly d later again. Durations arrive as floats and clocks accumulate as doubles; the
// tolerance keeps 0.05f from reading as a hair longer than three frames of 1/60 s.
#pragma once

namespace gloop {

inline constexpr double kTimeTolerance = 1e-5;

// Whether `elapsed` seconds have reached a duration of `seconds` under the rule above.
inline bool time_reached(double elapsed, double seconds) {
    return elapsed + kTimeTolerance >= seconds;
}

} // namespace gloop
