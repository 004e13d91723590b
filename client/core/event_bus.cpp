#include "client/core/event_bus.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "client/core/failure_text.h"
#include "client/core/logger.h"

namespace vardant {

struct EventBus::Entry {
    Entry(const Key& k, const std::type_info& payload, Delivery d)
        : key(k), payload_type(payload), delivery(std::move(d)) {}

    const Key key;
    const std::type_info& payload_type;
    const Delivery delivery;
    // Calls of this callback in progress, on any thread.
    std::atomic<int> in_flight{0};
    // Set once by unsubscribe; publishes that still hold the entry skip it.
    std::atomic<bool> removed{false};
};

namespace {

using Entry = EventBus::Entry;
// Lists are replaced, never changed in place, so a publish can walk its copy
// without the lock.
using List = std::vector<std::shared_ptr<Entry>>;

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
};

// The callbacks the calling thread is inside, innermost first, as a chain of
// stack frames. An unsubscribe must not wait for these: the thread would wait
// for itself.
struct Frame {
    const Entry* entry;
    const Frame* outer;
};
thread_local const Frame* innermost = nullptr;

int calls_on_this_thread(const Entry& entry) {
    int count = 0;
    for (const Frame* frame = innermost; frame != nullptr; frame = frame->outer) {
        if (frame->entry == &entry) ++count;
    }
    return count;
}

log::Logger& bus_logger() {
    static log::Logger& logger = log::get_logger("EventBus");
    return logger;
}

// Counts one call in progress for the lifetime of the object. The counter and
// the removed flag are sequentially consistent on both sides, so either the
// caller sees the removal or the unsubscriber sees the call.
class CallGuard {
public:
    explicit CallGuard(Entry& entry) : entry_(entry) { entry_.in_flight.fetch_add(1); }
    ~CallGuard() {
        entry_.in_flight.fetch_sub(1);
        if (entry_.removed.load()) entry_.in_flight.notify_all();
    }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;

private:
    Entry& entry_;
};

void call(std::string_view event, Entry& entry, const std::type_info& payload_type, const void* payload) {
    if (entry.removed.load(std::memory_order_relaxed)) return;
    // The objects are the same unless the type comes from another module.
    if (&entry.payload_type != &payload_type && entry.payload_type != payload_type) {
        bus_logger().error("Event {} carries a payload of another type", event);
        return;
    }
    CallGuard guard(entry);
    if (entry.removed.load()) return;
    const Frame frame{&entry, innermost};
    innermost = &frame;
    try {
        entry.delivery(payload);
    } catch (...) {
        bus_logger().error("Error in callback for '{}': {}", event, current_failure_text());
    }
    innermost = frame.outer;
}

}  // namespace

struct EventBus::Impl {
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const List>, NameHash, std::equal_to<>> lists;
    std::atomic<uint64_t> next_token{1};

    std::shared_ptr<const List> list_of(std::string_view event) const {
        std::lock_guard lock(mutex);
        const auto found = lists.find(event);
        return found == lists.end() ? nullptr : found->second;
    }
};

EventBus::EventBus() : impl_(std::make_unique<Impl>()) {}

EventBus::~EventBus() = default;

EventBus::Token EventBus::subscribe_token(std::string_view event, const std::type_info& payload,
                                          Delivery delivery) {
    Key key;
    key.token = impl_->next_token.fetch_add(1, std::memory_order_relaxed);
    subscribe_keyed(event, key, payload, std::move(delivery));
    return Token{key.token};
}

void EventBus::unsubscribe_token(std::string_view event, Token token) {
    if (!token.valid()) return;
    Key key;
    key.token = token.id;
    unsubscribe_keyed(event, key);
}

void EventBus::subscribe_keyed(std::string_view event, const Key& key, const std::type_info& payload,
                               Delivery delivery) {
    auto entry = std::make_shared<Entry>(key, payload, std::move(delivery));
    std::lock_guard lock(impl_->mutex);
    auto found = impl_->lists.find(event);
    if (found == impl_->lists.end()) found = impl_->lists.emplace(std::string(event), nullptr).first;
    auto list = found->second ? std::make_shared<List>(*found->second) : std::make_shared<List>();
    const bool present =
        std::any_of(list->begin(), list->end(), [&](const auto& existing) { return existing->key == key; });
    if (present) return;
    list->push_back(std::move(entry));
    found->second = std::move(list);
}

void EventBus::unsubscribe_keyed(std::string_view event, const Key& key) {
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(impl_->mutex);
        const auto found = impl_->lists.find(event);
        if (found == impl_->lists.end() || !found->second) return;
        const List& current = *found->second;
        const auto match = std::find_if(current.begin(), current.end(),
                                        [&](const auto& existing) { return existing->key == key; });
        if (match == current.end()) return;
        entry = *match;
        auto list = std::make_shared<List>();
        list->reserve(current.size() - 1);
        for (const auto& other : current) {
            if (other != entry) list->push_back(other);
        }
        found->second = std::move(list);
    }
    entry->removed.store(true);
    // The barrier: wait until no other thread is inside the callback.
    const int own = calls_on_this_thread(*entry);
    for (int now = entry->in_flight.load(); now != own; now = entry->in_flight.load()) {
        entry->in_flight.wait(now);
    }
}

void EventBus::publish_erased(std::string_view event, const std::type_info& payload_type,
                              const void* payload) {
    const auto list = impl_->list_of(event);
    if (!list) return;
    for (const auto& entry : *list) call(event, *entry, payload_type, payload);
}

size_t EventBus::count_of(std::string_view event) const {
    const auto list = impl_->list_of(event);
    return list ? list->size() : 0;
}

Subscription::Subscription(Subscription&& other) noexcept
    : bus_(std::exchange(other.bus_, nullptr)),
      event_(std::move(other.event_)),
      token_(std::exchange(other.token_, {})) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        reset();
        bus_ = std::exchange(other.bus_, nullptr);
        event_ = std::move(other.event_);
        token_ = std::exchange(other.token_, {});
    }
    return *this;
}

Subscription::~Subscription() { reset(); }

void Subscription::reset() {
    if (bus_ != nullptr && token_.valid()) bus_->unsubscribe_token(event_, token_);
    bus_ = nullptr;
    token_ = {};
}

}  // namespace vardant
