// ElementTime: the timed tests of the elements. Game time grows through a run,
// so the same span measured from a later start rounds differently; comparing
// with a margin far below one physics step makes a timed piece switch on the
// same step whenever its level was opened, and a replay end where it did.
#pragma once

namespace ElementTime {

constexpr double kMargin = 1e-6;  // seconds; a physics step is 0.02

// now - since > span, the strict test of the timed states.
inline bool after(double now, double since, double span) { return now - since > span + kMargin; }
// now - since >= span.
inline bool reached(double now, double since, double span) { return now - since >= span - kMargin; }

}  // namespace ElementTime
