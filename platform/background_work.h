// Work started now and collected later. Natively it runs on a worker thread; the page's
// module has no threads, so there it runs when it is collected (background_work_inline.cpp).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace gw {

class WorkHandle {
  public:
    struct State;
    WorkHandle() = default;
    explicit WorkHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    [[nodiscard]] bool valid() const { return state_ != nullptr; }
    /// Waits for the work to end (or runs it now); what it threw is thrown here. Once.
    void wait();

  private:
    std::shared_ptr<State> state_;
};

/// Starts job where this build runs background work.
WorkHandle startWork(std::function<void()> job);

/// A value made by background work.
template <class T>
class Pending {
  public:
    Pending() = default;
    explicit Pending(std::function<T()> job) : result_(std::make_shared<std::optional<T>>()) {
        handle_ = startWork([r = result_, job = std::move(job)] { r->emplace(job()); });
    }
    [[nodiscard]] bool valid() const { return result_ != nullptr; }
    /// The value, once: waits for it (or makes it now).
    T get() {
        handle_.wait();
        // NOLINTNEXTLINE(bugprone-unchecked-optional-access): wait() returned, so the work set it
        T out = std::move(**result_);
        result_.reset();
        handle_ = {};
        return out;
    }

  private:
    std::shared_ptr<std::optional<T>> result_;
    WorkHandle handle_;
};

}  // namespace gw
