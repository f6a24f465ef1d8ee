// Spans of game time in the level's state machines, the same at any game time.
// The clock is a double that keeps growing: a span between two of its readings
// carries rounding of the readings' size, so a span is read to the microsecond
// and compared with a margin far below a physics step (ElementTime's).
#pragma once

#include <cmath>

#include "elements/ElementTime.h"
#include "platform/core/Time.h"

namespace PlayTime {

// Seconds since `start`, to the microsecond.
inline double since(double start) { return std::round((Time::time() - start) * 1e6) / 1e6; }
// More than `span` seconds since `start` (the strict test of the timed states).
inline bool after(double start, double span) { return ElementTime::after(Time::time(), start, span); }

}  // namespace PlayTime
