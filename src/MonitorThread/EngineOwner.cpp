/*
 * Keeps engines alive until their threads have ended: adopting a new one frees those already done,
 * and StopAll, which the destructor also calls, waits for the rest. An engine that misses the
 * bound moves to a list that lasts until the process ends.
 */
#include "MonitorThread/EngineOwner.h"

#include <algorithm>

namespace tarvik {

namespace {

// Engines given up on; never freed, so an engine thread that ends late still
// finds its object.
void KeepUntilExit(std::unique_ptr<TMonitorThread> engine) {
    static auto* const abandoned = new std::vector<std::unique_ptr<TMonitorThread>>;
    engine->Abandon();
    abandoned->push_back(std::move(engine));
}

}  // namespace

EngineOwner::~EngineOwner() {
    StopAll();
}

TMonitorThread* EngineOwner::Adopt(std::unique_ptr<TMonitorThread> engine) {
    FreeEnded();
    engines_.push_back(std::move(engine));
    return engines_.back().get();
}

void EngineOwner::FreeEnded() {
    std::erase_if(engines_,
                  [](const auto& engine) { return engine->WaitFor(std::chrono::milliseconds(0)); });
}

bool EngineOwner::StopAll() {
    // All are told to stop before the first wait, so they wind down side by side and share one
    // deadline.
    for (const auto& engine : engines_) engine->Terminate();
    const auto deadline = std::chrono::steady_clock::now() + endBound_;
    bool allEnded = true;
    for (auto& engine : engines_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Past the deadline `left` is negative; clamped to 0 it still recognises an engine that
        // has ended.
        if (!engine->WaitFor(std::max(left, std::chrono::milliseconds(0)))) {
            allEnded = false;
            KeepUntilExit(std::move(engine));
        }
    }
    engines_.clear();
    return allEnded;
}

}  // namespace tarvik
