// Background work without threads (the page's module): it runs when it is collected.
#include "platform/background_work.h"

namespace gw {

struct WorkHandle::State {
    std::function<void()> job;
};

WorkHandle startWork(std::function<void()> job) {
    auto state = std::make_shared<WorkHandle::State>();
    state->job = std::move(job);
    return WorkHandle(std::move(state));
}

void WorkHandle::wait() {
    if (!state_ || !state_->job) return;
    auto job = std::move(state_->job);
    state_->job = nullptr;
    job();
}

}  // namespace gw
