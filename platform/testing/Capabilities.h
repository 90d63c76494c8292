// Tests of what a process may do without a right: capabilities belong to a thread, so this drops one
// from the calling thread's effective set (and from the programs it starts) for its lifetime.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cvtest {

class TWithoutCapability {
public:
    explicit TWithoutCapability(int Capability) {
        syscall(SYS_capget, &FHeader, FSaved);
        __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
        reduced[Capability / 32].effective &= ~(1u << (Capability % 32));
        syscall(SYS_capset, &FHeader, reduced);
    }
    ~TWithoutCapability() { syscall(SYS_capset, &FHeader, FSaved); }
    TWithoutCapability(const TWithoutCapability&) = delete;
    TWithoutCapability& operator=(const TWithoutCapability&) = delete;

private:
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[2]{};
};

} // namespace cvtest
