#pragma once

namespace orv {

// The process's scheduling priority while a show plays. Linux keeps a nice value per thread, so
// "the process" is every thread that exists when the call is made. Both calls are best effort:
// a refusal (no permission to raise priority) is ignored quietly. Safe on any thread.

// Raises every thread to high priority (nice -10, or keeps a thread that already runs higher),
// remembering the value each had. A second call while raised does nothing.
void RaiseProcessPriority();
// Gives every thread back the value it had before RaiseProcessPriority; a thread started while
// raised and still at the raised value gets the value its process had. Does nothing when not
// raised.
void RestoreProcessPriority();
bool ProcessPriorityRaised();

}  // namespace orv
