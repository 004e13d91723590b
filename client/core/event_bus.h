#pragma once
// Publish/subscribe keyed by event name. Callbacks run synchronously on the
// publishing thread, outside the bus's lock, in subscription order.
//
// Unsubscribing is a barrier: once unsubscribe() returns, the callback is never
// entered again and a call of it running on another thread has finished. Calls
// on the unsubscribing thread itself are not waited for, so a callback may
// unsubscribe itself, and unsubscribing from inside a nested publish never
// deadlocks. Never unsubscribe while holding a lock that the callback takes.
#include <any>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace vardant {

class EventBus {
public:
    using Callback = std::function<void(const std::any&)>;

    // Identifies one subscription of a plain function object; never equal to
    // another token.
    struct Token {
        uint64_t id = 0;
        bool valid() const { return id != 0; }
        friend bool operator==(Token, Token) = default;
    };

    EventBus();
    ~EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // A function object: every call subscribes anew.
    Token subscribe(std::string_view event, Callback callback);
    void unsubscribe(std::string_view event, Token token);

    // A member function of an object: subscribing the same pair twice counts once.
    template <class T>
    void subscribe(std::string_view event, T* object, void (T::*method)(const std::any&)) {
        subscribe_keyed(event, make_key(object, method),
                        [object, method](const std::any& payload) { (object->*method)(payload); });
    }
    template <class T>
    void unsubscribe(std::string_view event, T* object, void (T::*method)(const std::any&)) {
        unsubscribe_keyed(event, make_key(object, method));
    }

    // An empty payload means null. Never throws because of a callback.
    void publish(std::string_view event, const std::any& payload = {});

    // Number of callbacks subscribed to `event` (tests and diagnostics).
    size_t subscriber_count(std::string_view event) const;

    struct Key {
        const void* object = nullptr;
        std::type_index type = typeid(void);
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        uint64_t token = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct Entry;

private:
    template <class T>
    static Key make_key(T* object, void (T::*method)(const std::any&)) {
        static_assert(sizeof(method) <= 2 * sizeof(void*));
        Key key;
        key.object = object;
        key.type = typeid(T);
        std::memcpy(key.method.data(), &method, sizeof(method));
        return key;
    }
    void subscribe_keyed(std::string_view event, const Key& key, Callback callback);
    void unsubscribe_keyed(std::string_view event, const Key& key);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Unsubscribes on destruction (RAII form of a token subscription).
class Subscription {
public:
    Subscription() = default;
    Subscription(EventBus& bus, std::string_view event, EventBus::Callback callback);
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();
    void reset();

private:
    EventBus* bus_ = nullptr;
    std::string event_;
    EventBus::Token token_;
};

}  // namespace vardant
