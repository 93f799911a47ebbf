/*
 * Installs SIGINT and SIGTERM handlers that record a stop request in one process-wide flag, and
 * puts the previous handlers back on destruction.
 */
#include "extract/StopSignal.h"

namespace extract {

namespace {

std::atomic<bool> g_raised{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int signal)
{
    g_raised.store(true);
    // The next one takes the default action.
    std::signal(signal, SIG_DFL);
}

}  // namespace

StopSignal::StopSignal()
{
    g_raised.store(false);
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    // With SA_RESTART, system calls that support it resume after the handler instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_oldInt);
    sigaction(SIGTERM, &action, &m_oldTerm);
}

StopSignal::~StopSignal()
{
    sigaction(SIGINT, &m_oldInt, nullptr);
    sigaction(SIGTERM, &m_oldTerm, nullptr);
}

const std::atomic<bool>& StopSignal::Raised() const
{
    return g_raised;
}

}  // namespace extract
