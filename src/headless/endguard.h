#pragma once

#include <chrono>

// The promise of the window-less modes' end: once it has begun (a signal,
// the duration's end), the process ends within the deadline whatever holds
// it up: a module write stalled on the USB endpoint keeps its thread, and
// the teardown that joins it, waiting for as long as the stall lasts. The
// write is abandoned then, as the window's end abandons it: the process
// ends with the status set last, standard output and error flushed.
// Any thread; the guard's own thread only sleeps until the deadline.
namespace EndGuard
{

// Ends the process `deadline` from now at the latest; an earlier deadline
// set before stays.
void endWithin(std::chrono::milliseconds deadline);
// The status the process ends with when the guard ends it.
void setStatus(int status);
// Ends the process now with the status set last.
[[noreturn]] void endNow();

} // namespace EndGuard
