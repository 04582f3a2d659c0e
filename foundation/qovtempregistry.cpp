// The list of live temporary files and the signal handler that removes them. The handler only
// reads atomic pointers and calls unlink, both safe in a signal handler.

#include "foundation/qovtempregistry.hpp"

#include <atomic>
#include <csignal>
#include <unistd.h>

#include "foundation/qovatomicfile.hpp"

namespace qov
{

namespace
{

const int slot_count = 64;
std::atomic<const char*> slots[slot_count];

const int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};

void remove_and_reraise(int sig)
{
    for (std::atomic<const char*>& s : slots) {
        const char* p = s.load();
        if (p != nullptr) unlink(p);
    }
    // The handler was reset on entry (SA_RESETHAND): the signal now ends the process as usual.
    raise(sig);
}

}  // namespace

bool temp_registry_add(const char* path)
{
    for (std::atomic<const char*>& s : slots) {
        const char* expected = nullptr;
        if (s.compare_exchange_strong(expected, path)) return true;
    }
    return false;
}

void temp_registry_remove(const char* path)
{
    for (std::atomic<const char*>& s : slots) {
        const char* expected = path;
        if (s.compare_exchange_strong(expected, nullptr)) return;
    }
}

void remove_temporaries_on_signals()
{
    for (int sig : cleanup_signals) {
        struct sigaction old;
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa = {};
        sa.sa_handler = remove_and_reraise;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace qov
