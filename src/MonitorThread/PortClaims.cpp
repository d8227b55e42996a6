/*
 * Counts the claims on each port name under one mutex; Acquire waits for zero, and a destroyed
 * Claim lowers the count again.
 */
#include "MonitorThread/PortClaims.h"

#include <utility>

namespace tarvik {

PortClaims::Claim::Claim(std::shared_ptr<PortClaims> claims, std::string port)
    : claims_(std::move(claims)), port_(std::move(port)) {}

PortClaims::Claim::~Claim() {
    if (claims_) claims_->Release(port_);
}

PortClaims::Claim PortClaims::Acquire(const std::string& port) {
    std::unique_lock lock(mutex_);
    released_.wait_for(lock, bound_, [&] { return holders_[port] == 0; });
    ++holders_[port];
    return Claim(shared_from_this(), port);
}

void PortClaims::Release(const std::string& port) {
    {
        std::lock_guard lock(mutex_);
        if (--holders_[port] == 0) holders_.erase(port);
    }
    // Waiters for different ports share this condition, so waking just one could miss the port's
    // own waiter.
    released_.notify_all();
}

}  // namespace tarvik
