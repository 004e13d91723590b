#pragma once
// The key of a JSON object's member: one pointer to its text.
//
// The program holds lists of many thousands of rows that name the same few
// dozen keys over and over. A key is kept once, in a table for the whole
// process, and each member points at it; a member takes 24 bytes instead of
// 48, and a key of over 15 characters is no longer a heap block of its own in
// every row. Keys beyond the table's bounds (too long, or the table full: a
// reply that uses its data as keys) are owned by their member as before.
// Kept keys live as long as the process: the table's bounds keep them small.
// Once the table is full, a new key of under 16 characters takes 24 bytes
// more than a plain string member would (its own text block beside the
// pointer).
#include <array>
#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vardant::json_storage {

class JsonKeyTable {
public:
    // How many keys, and how long a key, the table keeps.
    static constexpr std::size_t kMaxKeys = 16384;
    static constexpr std::size_t kMaxLength = 64;

    // The kept text equal to `text`, or null when the table will not keep it.
    static const std::string* find_or_keep(std::string_view text) {
        if (text.size() > kMaxLength) return nullptr;
        // Each thread asks a small cache of its own first: a parse looks up
        // every key of every row, and most of them are the few the table
        // has. Plain pointers to kept texts, so nothing is freed when the
        // thread ends and a key made later in its exit still finds a cache.
        thread_local constinit std::array<const std::string*, kCacheSlots> cache{};
        const std::string*& slot = cache[std::hash<std::string_view>{}(text) % kCacheSlots];
        if (slot != nullptr && *slot == text) return slot;
        const std::string* kept = shared().keep(text);
        if (kept != nullptr) slot = kept;
        return kept;
    }

private:
    static constexpr std::size_t kCacheSlots = 256;

    const std::string* keep(std::string_view text) {
        // A full table no longer changes: it is read without the lock.
        if (full_.load(std::memory_order_acquire)) return find(text);
        {
            std::shared_lock lock(mutex_);
            if (const std::string* kept = find(text)) return kept;
        }
        std::unique_lock lock(mutex_);
        if (const std::string* kept = find(text)) return kept;
        if (texts_.size() >= kMaxKeys) return nullptr;
        const std::string& kept = texts_.emplace_back(text);
        index_.emplace(kept, &kept);
        if (texts_.size() == kMaxKeys) full_.store(true, std::memory_order_release);
        return &kept;
    }

    const std::string* find(std::string_view text) const {
        const auto found = index_.find(text);
        return found != index_.end() ? found->second : nullptr;
    }

    // Never destroyed: values in static objects may still hold keys while
    // the process exits.
    static JsonKeyTable& shared() {
        static auto* table = new JsonKeyTable;
        return *table;
    }

    std::shared_mutex mutex_;
    std::atomic<bool> full_{false};
    std::deque<std::string> texts_;  // stable addresses
    std::unordered_map<std::string_view, const std::string*> index_;
};

class JsonKey {
public:
    JsonKey() noexcept = default;
    explicit JsonKey(std::string_view text) : bits_(bits_for(text, [&] { return new std::string(text); })) {}
    explicit JsonKey(const std::string& text) : JsonKey(std::string_view(text)) {}
    explicit JsonKey(const char* text) : JsonKey(std::string_view(text)) {}
    explicit JsonKey(std::string&& text)
        : bits_(bits_for(text, [&] { return new std::string(std::move(text)); })) {}

    JsonKey(const JsonKey& other)
        : bits_(other.owned() ? reinterpret_cast<std::uintptr_t>(new std::string(other.str())) | kOwned
                              : other.bits_) {}
    JsonKey(JsonKey&& other) noexcept : bits_(other.bits_) { other.bits_ = empty_bits(); }
    JsonKey& operator=(const JsonKey& other) {
        if (this != &other) *this = JsonKey(other);
        return *this;
    }
    JsonKey& operator=(JsonKey&& other) noexcept {
        std::swap(bits_, other.bits_);
        return *this;
    }
    ~JsonKey() {
        if (owned()) delete text();
    }

    const std::string& str() const noexcept { return *text(); }
    operator const std::string&() const noexcept { return *text(); }  // NOLINT(google-explicit-constructor)

    friend bool operator==(const JsonKey& a, const JsonKey& b) noexcept {
        return a.bits_ == b.bits_ || a.str() == b.str();
    }
    friend bool operator==(const JsonKey& a, std::string_view b) noexcept { return a.str() == b; }
    friend bool operator==(const JsonKey& a, const std::string& b) noexcept { return a.str() == b; }
    friend bool operator==(const JsonKey& a, const char* b) noexcept { return a.str() == b; }
    friend std::strong_ordering operator<=>(const JsonKey& a, const JsonKey& b) noexcept {
        return a.str() <=> b.str();
    }

private:
    static constexpr std::uintptr_t kOwned = 1;  // texts are aligned: the low bit is free

    // The text of a key made empty or moved from (not the table's); never
    // destroyed, as the table's texts.
    static std::uintptr_t empty_bits() noexcept {
        static const auto* const empty = new const std::string();
        return reinterpret_cast<std::uintptr_t>(empty);
    }

    // The kept text's, or else the text `own()` makes, owned.
    template <class Own>
    static std::uintptr_t bits_for(std::string_view text, Own own) {
        if (const std::string* kept = JsonKeyTable::find_or_keep(text))
            return reinterpret_cast<std::uintptr_t>(kept);
        return reinterpret_cast<std::uintptr_t>(own()) | kOwned;
    }
    bool owned() const noexcept { return (bits_ & kOwned) != 0; }
    const std::string* text() const noexcept { return reinterpret_cast<const std::string*>(bits_ & ~kOwned); }

    std::uintptr_t bits_ = empty_bits();
};

}  // namespace vardant::json_storage
