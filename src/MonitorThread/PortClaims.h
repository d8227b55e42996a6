#pragma once

// The ports that the engines of one window hold, by name. An engine claims
// its port before it opens it and gives the claim up once it has closed the
// port. A claim on a port that an earlier engine still holds waits, up to a
// bound, until that engine lets go: an engine that was told to stop finishes
// its cycle and closes its port up to one cycle later, and a monitoring run
// started at once after the stop must find the port free rather than held.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace tarvik {

class PortClaims : public std::enable_shared_from_this<PortClaims> {
  public:
    // Held while the engine has its port open; gives the claim up when it goes.
    class Claim {
      public:
        Claim() = default;
        Claim(std::shared_ptr<PortClaims> claims, std::string port);
        ~Claim();
        Claim(Claim&& other) noexcept = default;
        Claim& operator=(Claim&&) = delete;
        Claim(const Claim&) = delete;
        Claim& operator=(const Claim&) = delete;

      private:
        std::shared_ptr<PortClaims> claims_;
        std::string port_;
    };

    explicit PortClaims(std::chrono::milliseconds bound) : bound_(bound) {}

    // Waits until no other claim holds `port`, at most the bound, then claims
    // it. After the bound it claims anyway: opening then fails as it does for
    // a port another program holds.
    Claim Acquire(const std::string& port);

  private:
    void Release(const std::string& port);

    const std::chrono::milliseconds bound_;
    std::mutex mutex_;
    std::condition_variable released_;
    std::unordered_map<std::string, int> holders_;
};

}  // namespace tarvik
