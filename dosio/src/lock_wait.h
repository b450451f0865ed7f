// Kernel region locks (open-file-description locks) with a bounded wait.
#pragma once

#include <cstdint>

namespace dosio {

// Takes (F_RDLCK / F_WRLCK) or releases (F_UNLCK) the kernel lock over [begin, end) of fd. With wait_ms
// above 0 a refused lock is waited for in the kernel, so the waiter wakes as soon as the holder lets go,
// for at most about wait_ms. Returns 0 or errno (EAGAIN / EACCES when still refused).
int HostLockWithin(int fd, short type, uint64_t begin, uint64_t end, int32_t wait_ms);

}  // namespace dosio
