#include "ThreadPriority.h"

#include <pthread.h>
#include <sched.h>

namespace pyramona {

// A nice value, even the highest, would still take a fair share from a busy program beside it;
// the idle policy takes none.
void LowerOwnPriority() {
    const sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters);
}

}  // namespace pyramona
