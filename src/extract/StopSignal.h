#pragma once

#include <atomic>
#include <csignal>

namespace extract {

// Ctrl+C (SIGINT) and SIGTERM raise a flag instead of ending the process, for as long
// as the object lives, so a run can stop cleanly: the pictures complete so far stay
// and no partial file is left. A second signal ends the process at once, as usual.
class StopSignal {
public:
    StopSignal();
    ~StopSignal();
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // Raised by the signal handler; read by any thread.
    const std::atomic<bool>& Raised() const;

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};

}  // namespace extract
