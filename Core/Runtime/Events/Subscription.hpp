#pragma once
#include <memory>

namespace lumenvale {

// Keeps one observer of a Signal, a Published value or a NotificationCenter name connected for as long as it
// lives. Destroying it (or reset()) disconnects: a delivery not yet started never runs, also one already posted
// to the observer's executor. That is safe from inside any observer's call, the disconnected observer's own
// included, and after the source is gone.
//
// An observer that names no executor is called on the sending thread. Destroying its subscription on another
// thread does not wait for a call already under way there; an observer that lives on an executor subscribes with
// that executor and destroys its subscriptions on it.
class [[nodiscard]] Subscription {
public:
    // What a source keeps per observer; disconnect() is thread-safe and idempotent.
    class Link {
    public:
        virtual ~Link() = default;
        virtual void disconnect() noexcept = 0;
    };

    Subscription() = default;
    explicit Subscription(std::shared_ptr<Link> link) : link_(std::move(link)) {}
    Subscription(Subscription&& other) noexcept = default;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    // Disconnects now; harmless when empty.
    void reset() noexcept;
    // Whether it holds an observer, until reset() or a move away.
    explicit operator bool() const noexcept { return link_ != nullptr; }

private:
    std::shared_ptr<Link> link_;
};

}  // namespace lumenvale
