// The device lock's slow side: the threads other than the device's, and the process-wide memory barrier
// that lets the device's thread go without a locked instruction.
#include "platform/d3d9/D3D9Internal.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace d3d9gl {

namespace {

// True when this process may make every one of its running threads pass a full memory barrier. The thread
// sanitizer does not see the order such a barrier gives, so its builds take the mutex everywhere.
bool ProcessBarrierAvailable() {
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    static const bool available = [] {
        const long commands = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
            return false;
        return syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return available;
#endif
}

void ProcessBarrier() {
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

} // namespace

DeviceLock::DeviceLock() : asymmetric_(ProcessBarrierAvailable()) {}

void DeviceLock::setShared(bool shared) {
    asymmetric_ = !shared && ProcessBarrierAvailable();
}

void DeviceLock::lockShared() {
    mutex_.lock();
    if (!asymmetric_)
        return;
    othersWant_.store(1, std::memory_order_relaxed);
    // The fast thread's announcement and its look at othersWant_ are now either both before a full barrier
    // on its side (its announcement shows below) or its look comes after it (it sees ours and backs off).
    ProcessBarrier();
    for (uint32_t held; (held = fastHeld_.load(std::memory_order_acquire)) != 0;)
        fastHeld_.wait(held, std::memory_order_acquire);
}

void DeviceLock::wakeOthers() {
    // The withdrawn announcement shows before the look for sleepers inside notify.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    fastHeld_.notify_all();
}

} // namespace d3d9gl
