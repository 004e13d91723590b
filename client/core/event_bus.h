#pragma once
// Publish/subscribe keyed by typed event descriptors (client/core/event.h).
// Callbacks run synchronously on the publishing thread, outside the bus's
// lock, in subscription order. A throwing callback is logged and the others
// still run.
//
// A publish carries exactly the descriptor's record type and a callback takes
// `const Record&` (nothing for Event<void>): another type fails to compile.
// Two descriptors of one name with different record types are a programming
// error the compiler cannot see; the bus logs "Event <name> carries a payload
// of another type" and skips the subscribers of the other type.
//
// Unsubscribing is a barrier: once unsubscribe() returns, the callback is never
// entered again and a call of it running on another thread has finished. Calls
// on the unsubscribing thread itself are not waited for, so a callback may
// unsubscribe itself, and unsubscribing from inside a nested publish never
// deadlocks. Never unsubscribe while holding a lock that the callback takes.
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "client/core/event.h"

namespace vardant {

// A callable that receives the payload of Event<T>.
template <class F, class T>
concept EventCallback = (std::is_void_v<T> && std::invocable<F&>) ||
                        (!std::is_void_v<T> && std::invocable<F&, const T&>);

// A member function of C that receives the payload of Event<T>.
template <class M, class C, class T>
concept EventMethod = std::is_member_function_pointer_v<M> &&
    ((std::is_void_v<T> && std::invocable<M, C*>) || (!std::is_void_v<T> && std::invocable<M, C*, const T&>));

class EventBus {
public:
    // Identifies one subscription of a function object; never equal to another token.
    struct Token {
        uint64_t id = 0;
        bool valid() const { return id != 0; }
        friend bool operator==(Token, Token) = default;
    };

    EventBus();
    ~EventBus();
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;

    // A function object: every call subscribes anew. An empty std::function
    // or null function pointer throws std::invalid_argument.
    template <class T, class F>
    requires EventCallback<std::decay_t<F>, T> Token subscribe(const Event<T>& event, F&& callback);
    template <class T>
    void unsubscribe(const Event<T>& event, Token token) {
        unsubscribe_token(event.name, token);
    }

    // A member function of an object: subscribing the same pair twice counts once.
    template <class T, class C, class M>
    requires EventMethod<M, C, T>
    void subscribe(const Event<T>& event, C* object, M method);
    template <class T, class C, class M>
    requires EventMethod<M, C, T>
    void unsubscribe(const Event<T>& event, C* object, M method) {
        unsubscribe_keyed(event.name, make_key(object, method));
    }

    // Never throws because of a callback.
    template <class T>
    requires(!std::is_void_v<T>) void publish(const Event<T>& event, const std::type_identity_t<T>& payload) {
        publish_erased(event.name, typeid(T), &payload);
    }
    void publish(const Event<void>& event) { publish_erased(event.name, typeid(void), nullptr); }
    // A payload of another type than the descriptor's.
    template <class T, class P>
    requires(!std::is_same_v<std::remove_cvref_t<P>, T>) void publish(const Event<T>& event,
                                                                      P&& payload) = delete;

    // Number of callbacks subscribed to the event's name (tests and diagnostics).
    template <class T>
    size_t subscriber_count(const Event<T>& event) const {
        return count_of(event.name);
    }

    // What the bus knows of a subscription: the object and member function it
    // calls, or the token of a function object.
    struct Key {
        const void* object = nullptr;
        std::type_index type = typeid(void);
        std::array<unsigned char, 2 * sizeof(void*)> method{};
        uint64_t token = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    // Receives the payload as the address of a record of the subscribed type.
    using Delivery = std::function<void(const void*)>;
    struct Entry;

private:
    friend class Subscription;

    template <class T, class F>
    static Delivery delivery_of(F&& callback);
    template <class C, class M>
    static Key make_key(C* object, M method) {
        static_assert(sizeof(method) <= sizeof(Key::method));
        Key key;
        key.object = object;
        key.type = typeid(C);
        std::memcpy(key.method.data(), &method, sizeof(method));
        return key;
    }
    Token subscribe_token(std::string_view event, const std::type_info& payload, Delivery delivery);
    void unsubscribe_token(std::string_view event, Token token);
    void subscribe_keyed(std::string_view event, const Key& key, const std::type_info& payload,
                         Delivery delivery);
    void unsubscribe_keyed(std::string_view event, const Key& key);
    void publish_erased(std::string_view event, const std::type_info& payload_type, const void* payload);
    size_t count_of(std::string_view event) const;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Unsubscribes on destruction (RAII form of a token subscription).
class Subscription {
public:
    Subscription() = default;
    template <class T, class F>
    requires EventCallback<std::decay_t<F>, T> Subscription(EventBus& bus, const Event<T>& event,
                                                            F&& callback)
        : bus_(&bus), event_(event.name), token_(bus.subscribe(event, std::forward<F>(callback))) {}
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();
    void reset();

private:
    EventBus* bus_ = nullptr;
    std::string event_;
    EventBus::Token token_;
};

template <class T, class F>
EventBus::Delivery EventBus::delivery_of(F&& callback) {
    using Callable = std::decay_t<F>;
    if constexpr (std::is_pointer_v<Callable> || requires(const Callable& f) {
                      typename Callable::result_type;
                      { f == nullptr } -> std::convertible_to<bool>;
                  }) {
        if (callback == nullptr) throw std::invalid_argument("EventBus::subscribe: empty callback");
    }
    if constexpr (std::is_void_v<T>) {
        return [callback = Callable(std::forward<F>(callback))](const void*) mutable { callback(); };
    } else {
        return [callback = Callable(std::forward<F>(callback))](const void* payload) mutable {
            callback(*static_cast<const T*>(payload));
        };
    }
}

template <class T, class F>
requires EventCallback<std::decay_t<F>, T> EventBus::Token EventBus::subscribe(const Event<T>& event,
                                                                               F&& callback) {
    return subscribe_token(event.name, typeid(T), delivery_of<T>(std::forward<F>(callback)));
}

template <class T, class C, class M>
requires EventMethod<M, C, T>
void EventBus::subscribe(const Event<T>& event, C* object, M method) {
    if constexpr (std::is_void_v<T>) {
        subscribe_keyed(event.name, make_key(object, method), typeid(T),
                        [object, method](const void*) { (object->*method)(); });
    } else {
        subscribe_keyed(
            event.name, make_key(object, method), typeid(T),
            [object, method](const void* payload) { (object->*method)(*static_cast<const T*>(payload)); });
    }
}

}  // namespace vardant
