#include "platform/threads.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

bool RaiseCurrentThreadPriority() {
    // On Linux a nice value belongs to one thread; a smaller one is a higher priority.
    const pid_t tid = pid_t(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, id_t(tid), -2) == 0;
}

}  // namespace platform
