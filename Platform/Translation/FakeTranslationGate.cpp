#include "Platform/Translation/FakeTranslationGate.hpp"

#include <algorithm>

namespace lumenvale {

class FakeTranslationGate::Awaiter {
public:
    explicit Awaiter(FakeTranslationGate& gate) : gate_(gate) {}
    bool await_ready() const { return gate_.isOpen(); }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> handle) {
        context_ = &detail::contextOf(handle);
        auto resumption = std::make_shared<detail::TaskResumption>(context_->shared_from_this(), handle, &cancelled_);
        if (!gate_.hold(resumption, id_)) return false;
        registration_ = detail::TaskResumption::fireOnCancellation(resumption, context_->cancellation());
        resumption->arm();
        return true;
    }
    void await_resume() {
        if (context_) {
            context_->cancellation().remove(registration_);
            gate_.forget(id_);
        }
        if (cancelled_) throw CancellationError();
    }

private:
    FakeTranslationGate& gate_;
    TaskContext* context_ = nullptr;
    bool cancelled_ = false;
    std::uint64_t id_ = 0;
    std::uint64_t registration_ = 0;
};

void FakeTranslationGate::close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

void FakeTranslationGate::open() {
    decltype(held_) released;
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        released.swap(held_);
    }
    for (auto& [id, resumption] : released) resumption->fire(false);
}

bool FakeTranslationGate::releaseOne() {
    std::shared_ptr<detail::TaskResumption> released;
    {
        std::lock_guard lock(mutex_);
        if (held_.empty()) return false;
        released = std::move(held_.front().second);
        held_.erase(held_.begin());
    }
    released->fire(false);
    return true;
}

bool FakeTranslationGate::isOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::size_t FakeTranslationGate::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

Task<> FakeTranslationGate::pass() { co_await Awaiter(*this); }

bool FakeTranslationGate::hold(std::shared_ptr<detail::TaskResumption> resumption, std::uint64_t& id) {
    std::lock_guard lock(mutex_);
    if (open_) return false;
    id = nextId_++;
    held_.emplace_back(id, std::move(resumption));
    return true;
}

void FakeTranslationGate::forget(std::uint64_t id) {
    std::shared_ptr<detail::TaskResumption> dropped;
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(held_.begin(), held_.end(), [id](const auto& entry) { return entry.first == id; });
    if (it == held_.end()) return;
    dropped = std::move(it->second);
    held_.erase(it);
}

}  // namespace lumenvale
