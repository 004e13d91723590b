#pragma once
// The members of a JSON object, kept in the order they were added and looked
// up by a walk (objects are small; a list's rows are many small objects).
//
// A member's key is a JsonKey (one pointer to a text kept once), not a const
// string: a vector of members with const keys has no move that cannot throw,
// so every growth of the vector copied each member with its whole nested value
// (a row's details, a list of tiers) instead of moving it. Here the vector
// moves its members when it grows, and erasing moves the members after the
// erased ones down. Keys are given and read as strings (`key_type`); the
// member's `first` turns into one. Json's flatten() and its UBJSON and BJData
// writers treat a member's key as a string object of its own and do not
// compile with this type; the program uses none of them.
#include "client/core/json_fwd.h"
#include "client/core/json_key.h"

#include <algorithm>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace vardant::json_storage {

// The key types a lookup takes besides the key itself: anything the key
// compares with (a string view, a C string).
template <typename Other, typename Key>
concept JsonKeyLike =
    !std::same_as<std::remove_cvref_t<Other>, Key> && requires(const Key& key, const Other& other) {
    { key == other } -> std::convertible_to<bool>;
};

// The object type of Json, which names all four arguments.
template <class Key, class T, class IgnoredLess, class Allocator>
struct JsonMembers
    : std::vector<std::pair<JsonKey, T>,
                  typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<JsonKey, T>>> {
    using Container =
        std::vector<std::pair<JsonKey, T>,
                    typename std::allocator_traits<Allocator>::template rebind_alloc<std::pair<JsonKey, T>>>;
    using key_type = Key;
    using mapped_type = T;
    using key_compare = std::equal_to<>;
    using typename Container::const_iterator;
    using typename Container::iterator;
    using typename Container::size_type;
    using typename Container::value_type;

    JsonMembers() noexcept = default;
    explicit JsonMembers(const typename Container::allocator_type& allocator) noexcept
        : Container(allocator) {}
    template <class It>
    JsonMembers(It first, It last) : Container(first, last) {}
    JsonMembers(std::initializer_list<value_type> init) : Container(init) {}

    // An existing member stays as it is.
    template <class K>
    requires std::same_as<std::remove_cvref_t<K>, Key> || JsonKeyLike<K, Key> std::pair<iterator, bool>
    emplace(K&& key, T&& value) {
        if (const auto found = find(key); found != this->end()) return {found, false};
        Container::emplace_back(std::forward<K>(key), std::move(value));
        return {std::prev(this->end()), true};
    }

    T& operator[](const Key& key) { return emplace(key, T{}).first->second; }
    template <JsonKeyLike<Key> K>
    T& operator[](K&& key) {
        return emplace(std::forward<K>(key), T{}).first->second;
    }
    const T& operator[](const Key& key) const { return at(key); }
    template <JsonKeyLike<Key> K>
    const T& operator[](K&& key) const {
        return at(key);
    }

    T& at(const Key& key) { return checked(find(key))->second; }
    template <JsonKeyLike<Key> K>
    T& at(K&& key) {
        return checked(find(key))->second;
    }
    const T& at(const Key& key) const { return checked(find(key))->second; }
    template <JsonKeyLike<Key> K>
    const T& at(K&& key) const {
        return checked(find(key))->second;
    }

    size_type erase(const Key& key) { return erase_key(key); }
    template <JsonKeyLike<Key> K>
    size_type erase(K&& key) {
        return erase_key(key);
    }
    iterator erase(iterator at) { return Container::erase(at); }
    iterator erase(iterator first, iterator last) { return Container::erase(first, last); }

    size_type count(const Key& key) const { return find(key) != this->end() ? 1 : 0; }
    template <JsonKeyLike<Key> K>
    size_type count(K&& key) const {
        return find(key) != this->end() ? 1 : 0;
    }

    iterator find(const Key& key) { return find_in(*this, key); }
    template <JsonKeyLike<Key> K>
    iterator find(K&& key) {
        return find_in(*this, key);
    }
    const_iterator find(const Key& key) const { return find_in(*this, key); }
    template <JsonKeyLike<Key> K>
    const_iterator find(K&& key) const {
        return find_in(*this, key);
    }

    std::pair<iterator, bool> insert(value_type&& member) {
        return emplace(std::move(member.first), std::move(member.second));
    }
    std::pair<iterator, bool> insert(const value_type& member) {
        if (const auto found = find(member.first); found != this->end()) return {found, false};
        Container::push_back(member);
        return {std::prev(this->end()), true};
    }
    template <std::input_iterator It>
    void insert(It first, It last) {
        for (; first != last; ++first) insert(*first);
    }

private:
    template <class Self, class K>
    static auto find_in(Self& self, const K& key) {
        return std::find_if(self.begin(), self.end(),
                            [&](const auto& member) { return member.first == key; });
    }
    template <class It>
    It checked(It found) const {
        if (found == this->end()) throw std::out_of_range("key not found");
        return found;
    }
    template <class K>
    size_type erase_key(const K& key) {
        const auto found = find(key);
        if (found == this->end()) return 0;
        Container::erase(found);
        return 1;
    }
};

}  // namespace vardant::json_storage
