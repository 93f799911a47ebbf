// Linked into every test executable of the ThreadSanitizer build, nowhere else.
//
// Debian's GLib is not instrumented, and its GMutex and GCond are built on futexes, which
// ThreadSanitizer cannot see. GStreamer does all its own locking with them (object locks,
// pad probes, bus handlers, task start and join), so without help every hand-over from
// the UI thread to a streaming thread that GStreamer orders correctly (a pad probe
// installed, then the pipeline started on a pooled thread) looks like a data race in our
// code. These definitions take the place of GLib's exported functions for every caller
// outside libglib itself (GStreamer and its plugins call them through the PLT), call the
// real ones, and tell ThreadSanitizer about the acquire and release. GLib's calls inside
// libglib stay invisible; they pair with each other and never with these.

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

template <typename Function>
Function Real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

using LockFn = void (*)(void*);
using TryLockFn = int (*)(void*);
using WaitFn = void (*)(void*, void*);
using WaitUntilFn = int (*)(void*, void*, long);

}  // namespace

// GMutex*, GCond* and gint64 in GLib's declarations; only the addresses matter here.
extern "C" {

void g_mutex_lock(void* mutex)
{
    static const LockFn real = Real<LockFn>("g_mutex_lock");
    real(mutex);
    __tsan_acquire(mutex);
}

int g_mutex_trylock(void* mutex)
{
    static const TryLockFn real = Real<TryLockFn>("g_mutex_trylock");
    const int locked = real(mutex);
    if (locked)
        __tsan_acquire(mutex);
    return locked;
}

void g_mutex_unlock(void* mutex)
{
    static const LockFn real = Real<LockFn>("g_mutex_unlock");
    __tsan_release(mutex);
    real(mutex);
}

// The wait gives the mutex up and takes it again inside libglib.
void g_cond_wait(void* cond, void* mutex)
{
    static const WaitFn real = Real<WaitFn>("g_cond_wait");
    __tsan_release(mutex);
    real(cond, mutex);
    __tsan_acquire(mutex);
}

int g_cond_wait_until(void* cond, void* mutex, long endTime)
{
    static const WaitUntilFn real = Real<WaitUntilFn>("g_cond_wait_until");
    __tsan_release(mutex);
    const int signalled = real(cond, mutex, endTime);
    __tsan_acquire(mutex);
    return signalled;
}

}  // extern "C"
