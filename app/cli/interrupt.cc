#include "app/cli/interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "engine/interruption.h"

namespace lexicard {

void CatchInterrupts() {
    sigset_t caught;
    sigemptyset(&caught);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&caught, signal);
    // Blocked here, and so on every thread started later: only sigwait
    // takes them, outside any signal handler's limits.
    if (pthread_sigmask(SIG_BLOCK, &caught, nullptr) != 0) return;
    std::thread([caught] {
        int signal = 0;
        while (sigwait(&caught, &signal) != 0) {
        }
        for (const std::string& path : interruption::Stop()) ::unlink(path.c_str());
        ::_exit(128 + signal);
    }).detach();
}

}  // namespace lexicard
