// Thread priorities of this system.
#pragma once

namespace platform {

// Asks for an above-normal priority for the calling thread. Where the system refuses
// (an ordinary user may not raise a priority on Linux), the thread keeps its normal
// priority and the answer is false.
bool RaiseCurrentThreadPriority();

}  // namespace platform
