#include "ThreadPriority.h"

#include <windows.h>

namespace pyramona {

// Idle is the lowest priority of the process's class: under Windows' strict priority scheduling
// the thread runs only on a core that nothing of normal priority wants.
void LowerOwnPriority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

}  // namespace pyramona
