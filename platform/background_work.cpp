// Background work on a worker thread where the system gives one, else when it is collected.
#include "platform/background_work.h"

#include <future>

namespace gw {

struct WorkHandle::State {
    std::future<void> done;
};

WorkHandle startWork(std::function<void()> job) {
    auto state = std::make_shared<WorkHandle::State>();
    state->done = std::async(std::launch::async | std::launch::deferred, std::move(job));
    return WorkHandle(std::move(state));
}

void WorkHandle::wait() {
    if (state_ && state_->done.valid()) state_->done.get();
}

}  // namespace gw
