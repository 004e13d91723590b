/*
 * Packs a list of JSON values into small cells of three 32-bit words and reads them back.
 * push_back fills a cell for the value and, through lay_out and cell_for, one for each value
 * nested in it; texts go to shared blocks, and objects with the same keys in the same order share
 * one key list, a shape. A Value reads a cell with the help of the list that owns it, and to_json
 * rebuilds the plain JSON. cell_for, shape_for and keep_text need the builder, which push_back
 * makes on demand and shrink_to_fit drops.
 */
#include "client/core/json_records.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_map>

#include "client/core/json.h"

namespace vardant {

namespace {

// A cell's size word: the kind in the low four bits, the size above them.
constexpr unsigned kKindBits = 4;
// With 4 bits for the kind, 28 are left: the largest size is 2^28 - 1 = 268435455. A longer text
// or array is kept whole as a Json in others_.
constexpr std::size_t kMaxSize = (std::size_t{1} << (32 - kKindBits)) - 1;

// Texts lie in blocks of this size; a text of over a quarter of it gets a
// block of its own, so a block's unused end stays small.
constexpr std::size_t kBlockBytes = 64 * 1024;
// Texts up to this length are looked for among recent ones before they are kept.
constexpr std::size_t kSharedTextLength = 256;
// Each hash has one slot, so a new text pushes out the older one that held its slot.
constexpr std::size_t kRecentTexts = 4096;
// Members and items lie in blocks of up to this many cells; an array of
// over a quarter of it gets a block of its own.
constexpr std::size_t kBlockCells = 32 * 1024;
constexpr std::size_t kFirstBlockCells = 64;

}  // namespace

// What only adding needs: the key sets by their hash, and the texts kept
// last by their hash (a text equal to one of them is not kept again).
struct JsonRecords::Builder {
    // Maps a hash to an index into shapes_. Different key sets can share a hash, so a hit still
    // has to be compared key by key.
    std::unordered_multimap<std::size_t, std::uint32_t> shapes;
    // The views point into the list's own text blocks, not at the texts that were passed in.
    std::array<std::string_view, kRecentTexts> recent{};
    // Held here so that its room is reused from one push_back to the next.
    std::vector<Pending> pending;
};

JsonRecords::JsonRecords() = default;
// Builder is complete only in this file, and the destructor has to delete one, so it is defined
// here.
JsonRecords::~JsonRecords() = default;
JsonRecords::JsonRecords(JsonRecords&& other) noexcept { swap(other); }

JsonRecords& JsonRecords::operator=(JsonRecords&& other) noexcept {
    // What this held goes with `taken`; `other` is left empty, and adding to
    // it writes into blocks of its own.
    JsonRecords taken(std::move(other));
    // A list moved onto itself keeps its content: it goes into `taken` and comes back here.
    swap(taken);
    return *this;
}

// Every field has to go along: free_cells_ and open_block_ point into blocks that cell_blocks_ and
// blocks_ own, and cells carry indexes into shapes_ and others_. The blocks themselves stay where
// they are, so pointers inside cells remain valid.
void JsonRecords::swap(JsonRecords& other) noexcept {
    using std::swap;
    swap(records_, other.records_);
    swap(cell_blocks_, other.cell_blocks_);
    swap(free_cells_, other.free_cells_);
    swap(free_cell_count_, other.free_cell_count_);
    swap(cell_bytes_, other.cell_bytes_);
    swap(shapes_, other.shapes_);
    swap(keys_, other.keys_);
    swap(blocks_, other.blocks_);
    swap(open_block_, other.open_block_);
    swap(block_used_, other.block_used_);
    swap(block_bytes_, other.block_bytes_);
    swap(others_, other.others_);
    swap(builder_, other.builder_);
}

namespace {

// Reads the first two words as the 8-byte value cell_words put there. The words are aligned for 32
// bits only, hence the memcpy instead of a cast of the pointer.
template <class T>
T payload_as(const std::array<std::uint32_t, 3>& words) {
    static_assert(sizeof(T) == 8);
    T value;
    std::memcpy(&value, words.data(), sizeof value);
    return value;
}

// `size` must not exceed kMaxSize, or its upper bits are lost in the shift. A size of 5 gives a
// last word of 5 * 16 + kind; kind_of masks out the low four bits and size_of shifts the 5 back
// down.
template <class T>
std::array<std::uint32_t, 3> cell_words(JsonRecords::Kind kind, T payload, std::size_t size) {
    static_assert(sizeof(T) == 8);
    std::array<std::uint32_t, 3> words{};
    std::memcpy(words.data(), &payload, sizeof payload);
    words[2] = static_cast<std::uint32_t>(kind) | static_cast<std::uint32_t>(size << kKindBits);
    return words;
}

JsonRecords::Kind kind_of(const std::array<std::uint32_t, 3>& words) {
    return static_cast<JsonRecords::Kind>(words[2] & ((1u << kKindBits) - 1));
}

// A text's length or an array's item count; for an object it is the index of its shape, not the
// number of members.
std::size_t size_of(const std::array<std::uint32_t, 3>& words) { return words[2] >> kKindBits; }

}  // namespace

// Makes room for top-level records only; the cells of nested values come from allocate_cells.
void JsonRecords::reserve(std::size_t records) { records_.reserve(records); }

JsonRecords::Cell* JsonRecords::allocate_cells(std::size_t count) {
    // An empty container has no cells; its size of 0 tells readers not to follow the null pointer.
    if (count == 0) return nullptr;
    if (count > free_cell_count_) {
        // Over 8192 cells.
        if (count > kBlockCells / 4) {
            // A block of its own; the open block stays open.
            cell_blocks_.push_back(std::make_unique<Cell[]>(count));
            cell_bytes_ += count * sizeof(Cell);
            return cell_blocks_.back().get();
        }
        // Blocks grow with the list up to their full size: a short list
        // keeps a short unused end.
        const std::size_t size =
            std::clamp(cell_bytes_ / sizeof(Cell), std::max(count, kFirstBlockCells), kBlockCells);
        // The new block is as large as all cells so far, within the bounds: single-cell requests
        // get blocks of 64, 64, 128, 256 and so on up to 32768. Whatever was left of the previous
        // open block stays unused.
        cell_blocks_.push_back(std::make_unique<Cell[]>(size));
        cell_bytes_ += size * sizeof(Cell);
        free_cells_ = cell_blocks_.back().get();
        free_cell_count_ = size;
    }
    Cell* cells = free_cells_;
    free_cells_ += count;
    free_cell_count_ -= count;
    return cells;
}

// A value that is no array gives an empty list.
JsonRecords JsonRecords::from(const Json& list) {
    JsonRecords records;
    if (!list.is_array()) return records;
    records.reserve(list.size());
    for (const Json& value : list) records.push_back(value);
    records.shrink_to_fit();
    return records;
}

void JsonRecords::push_back(const Json& value) {
    // After shrink_to_fit the new builder starts empty: texts and shapes stored earlier still
    // serve their records but are no longer found, so equal ones are stored again.
    if (!builder_) builder_ = std::make_unique<Builder>();
    // Laid out without recursion: a value may nest as deep as the reader
    // reads, far beyond what a thread's stack holds in calls. The cells of
    // a container's members and items are made when it is reached; each of
    // them waits on the list below until it is filled.
    // The records' array does not grow while the record is laid out.
    records_.emplace_back();
    auto& pending = builder_->pending;
    // If an earlier call threw, entries may be left over whose pointers are no longer valid.
    pending.clear();
    pending.emplace_back(&value, &records_.back());
    try {
        lay_out(pending);
    } catch (...) {
        // No half-made record stays (its cells stay unused).
        records_.pop_back();
        throw;
    }
}

// For {"a":1,"b":[2]} the record's cell gets two member cells, which are then pending; "b" is
// taken first and gets one item cell, that is filled with 2, and "a" comes last. The order does
// not matter, since each entry already has its own cell.
void JsonRecords::lay_out(std::vector<Pending>& pending) {
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        Cell& cell = *next.cell;
        cell = cell_for(*next.value);
        // The cell's kind decides, not the Json's type: an array or object kept whole in others_
        // has the kind `other` and no cells to fill.
        if (kind_of(cell.words) == Kind::array) {
            Cell* item = payload_as<Cell*>(cell.words);
            for (const Json& value_of_item : next.value->get_ref<const Json::array_t&>())
                pending.emplace_back(&value_of_item, item++);
        } else if (kind_of(cell.words) == Kind::object) {
            Cell* member = payload_as<Cell*>(cell.words);
            for (const auto& [key, value_of_member] : next.value->get_ref<const Json::object_t&>())
                pending.emplace_back(&value_of_member, member++);
        }
    }
}

// Gives the cell for one value without going into nested ones: containers only get room for their
// cells, which lay_out fills. A cell left as it was made stands for null.
JsonRecords::Cell JsonRecords::cell_for(const Json& value) {
    Cell cell;
    const auto other = [&] {
        // The size before the push is the index the copy will have.
        cell.words = cell_words(Kind::other, std::uint64_t{others_.size()}, 0);
        others_.push_back(value);
        return cell;
    };
    switch (value.type()) {
        case Json::value_t::null:
            return cell;
        case Json::value_t::boolean:
            cell.words = cell_words(Kind::boolean, std::uint64_t{value.get<bool>()}, 0);
            return cell;
        // Signed, unsigned and real numbers keep kinds of their own, so to_json gives back the
        // same kind of number, and unsigned values above the signed range stay exact.
        case Json::value_t::number_integer:
            cell.words = cell_words(Kind::integer, value.get<std::int64_t>(), 0);
            return cell;
        case Json::value_t::number_unsigned:
            cell.words = cell_words(Kind::unsigned_integer, value.get<std::uint64_t>(), 0);
            return cell;
        case Json::value_t::number_float:
            cell.words = cell_words(Kind::real, value.get<double>(), 0);
            return cell;
        case Json::value_t::string: {
            const std::string& text = value.get_ref<const std::string&>();
            if (text.size() > kMaxSize) return other();
            cell.words = cell_words(Kind::text, keep_text(text), text.size());
            return cell;
        }
        case Json::value_t::array: {
            // The items' cells, filled by push_back.
            const std::size_t items = value.get_ref<const Json::array_t&>().size();
            if (items > kMaxSize) return other();
            cell.words = cell_words(Kind::array, allocate_cells(items), items);
            return cell;
        }
        case Json::value_t::object: {
            const std::uint32_t shape = shape_for(value);
            // shape_for answers kMaxSize + 1 when it can number no more shapes.
            if (shape > kMaxSize) return other();
            // The shape's index takes the place of the size; the number of members is read from
            // the shape.
            cell.words = cell_words(Kind::object, allocate_cells(shapes_[shape].keys), shape);
            return cell;
        }
        default:
            return other();
    }
}

// Finds or adds the shape with exactly these keys in this order: {"a","b"} and {"b","a"} are two
// shapes. Rows with the same keys thus store them once, and each row costs only its value cells.
std::uint32_t JsonRecords::shape_for(const Json& object) {
    const auto& members = object.get_ref<const Json::object_t&>();
    std::size_t hash = members.size();
    for (const auto& member : members) hash = hash * 31 + std::hash<std::string_view>{}(member.first.str());
    const auto same = [&](std::uint32_t id) {
        const Shape& shape = shapes_[id];
        if (shape.keys != members.size()) return false;
        std::size_t at = shape.first_key;
        for (const auto& member : members) {
            // Cheap as a rule: keys from the shared key table are equal when their pointers are.
            if (!(keys_[at++] == member.first)) return false;
        }
        return true;
    };
    const auto [first, last] = builder_->shapes.equal_range(hash);
    for (auto found = first; found != last; ++found) {
        if (same(found->second)) return found->second;
    }
    if (shapes_.size() > kMaxSize) return static_cast<std::uint32_t>(kMaxSize + 1);
    const auto id = static_cast<std::uint32_t>(shapes_.size());
    // A shape's keys lie side by side in keys_: after a first shape of three keys, the next one
    // starts at 3.
    shapes_.push_back({static_cast<std::uint32_t>(keys_.size()), static_cast<std::uint32_t>(members.size())});
    for (const auto& member : members) keys_.push_back(member.first);
    builder_->shapes.emplace(hash, id);
    return id;
}

// The kept text has no terminating NUL; its length is in the cell. An empty text is a null
// pointer, which Value::text turns back into an empty view.
const char* JsonRecords::keep_text(std::string_view text) {
    if (text.empty()) return nullptr;
    std::string_view* recent = nullptr;
    if (text.size() <= kSharedTextLength) {
        recent = &builder_->recent[std::hash<std::string_view>{}(text) % kRecentTexts];
        // An unused slot holds an empty view, which cannot match, as `text` is not empty here.
        if (*recent == text) return recent->data();
    }
    char* kept = nullptr;
    // Such a block is added behind the open one, which is why open_block_ is tracked apart from
    // blocks_.back().
    if (text.size() > kBlockBytes / 4) {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
        block_bytes_ += text.size();
        kept = blocks_.back().get();
    } else {
        // With 65000 bytes used, a text of 1000 would end at 66000, beyond 65536, so a new block
        // is opened and 536 bytes stay unused.
        if (!open_block_ || block_used_ + text.size() > kBlockBytes) {
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
            block_bytes_ += kBlockBytes;
            block_used_ = 0;
            open_block_ = blocks_.back().get();
        }
        kept = open_block_ + block_used_;
        block_used_ += text.size();
    }
    std::memcpy(kept, text.data(), text.size());
    // Must view the kept copy: the caller's text may be gone by the next call.
    if (recent) *recent = std::string_view(kept, text.size());
    return kept;
}

// Ends a run of adding. The records' array may move, which is harmless to nested values: cells
// point out to blocks, and nothing kept points into that array once the builder is gone.
void JsonRecords::shrink_to_fit() {
    builder_.reset();
    records_.shrink_to_fit();
    shapes_.shrink_to_fit();
    keys_.shrink_to_fit();
    others_.shrink_to_fit();
}

// Counts reserved room, used or not. The builder and the values in others_ are outside the sum.
std::size_t JsonRecords::memory_bytes() const {
    return records_.capacity() * sizeof(Cell) + cell_bytes_ +
           cell_blocks_.capacity() * sizeof(cell_blocks_[0]) + shapes_.capacity() * sizeof(Shape) +
           keys_.capacity() * sizeof(json_storage::JsonKey) + blocks_.capacity() * sizeof(blocks_[0]) +
           block_bytes_;
}

Json JsonRecords::to_json(std::size_t index) const { return (*this)[index].to_json(); }

Json JsonRecords::to_json() const {
    Json list = Json::array();
    auto& items = list.get_ref<Json::array_t&>();
    items.reserve(records_.size());
    for (std::size_t i = 0; i < records_.size(); ++i) items.push_back(to_json(i));
    return list;
}

JsonRecords::Kind JsonRecords::Value::kind() const { return kind_of(cell_.words); }

bool JsonRecords::Value::is_number() const {
    const Kind kind = this->kind();
    return kind == Kind::integer || kind == Kind::unsigned_integer || kind == Kind::real;
}

// The view refers to the list's text blocks, so it must not outlive them. A value of another kind
// gives the same empty view as an empty text; kind() tells them apart.
std::string_view JsonRecords::Value::text() const {
    if (kind() != Kind::text) return {};
    const auto* data = payload_as<const char*>(cell_.words);
    return data ? std::string_view(data, size_of(cell_.words)) : std::string_view();
}

// Integers beyond 2^53 are rounded to the nearest real: 9007199254740993 becomes 9007199254740992.
std::optional<double> JsonRecords::Value::number() const {
    switch (kind()) {
        case Kind::integer:
            return static_cast<double>(payload_as<std::int64_t>(cell_.words));
        case Kind::unsigned_integer:
            return static_cast<double>(payload_as<std::uint64_t>(cell_.words));
        case Kind::real:
            return payload_as<double>(cell_.words);
        default:
            return std::nullopt;
    }
}

bool JsonRecords::Value::is_true() const {
    return kind() == Kind::boolean && payload_as<std::uint64_t>(cell_.words) != 0;
}

std::size_t JsonRecords::Value::size() const {
    if (kind() == Kind::array) return size_of(cell_.words);
    if (kind() == Kind::object) return owner_->shapes_[size_of(cell_.words)].keys;
    return 0;
}

// A missing key, a member that is null and a value that is no object all give a null Value, so
// lookups can be chained without checks between them.
JsonRecords::Value JsonRecords::Value::member(std::string_view key) const {
    if (kind() != Kind::object) return Value(owner_, Cell{});
    const Shape& shape = owner_->shapes_[size_of(cell_.words)];
    const auto* first = payload_as<const Cell*>(cell_.words);
    // The i-th key belongs to the i-th cell, because lay_out fills the cells in the order
    // shape_for stored the keys.
    for (std::uint32_t i = 0; i < shape.keys; ++i) {
        if (owner_->keys_[shape.first_key + i].str() == key) return Value(owner_, first[i]);
    }
    return Value(owner_, Cell{});
}

// For an object, `index` must be below size(); value_at takes the same index for the matching
// value.
std::string_view JsonRecords::Value::key_at(std::size_t index) const {
    if (kind() != Kind::object) return {};
    return owner_->keys_[owner_->shapes_[size_of(cell_.words)].first_key + index].str();
}

JsonRecords::Value JsonRecords::Value::value_at(std::size_t index) const {
    const Kind kind = this->kind();
    if (kind != Kind::object && kind != Kind::array) return Value(owner_, Cell{});
    return Value(owner_, payload_as<const Cell*>(cell_.words)[index]);
}

Json JsonRecords::Value::to_json() const {
    // Made without recursion, as push_back lays values out.
    Json result;
    // Each entry pairs a value with the place in `result` it is written to, so those places must
    // not move while they are pending.
    std::vector<std::pair<Value, Json*>> pending{{*this, &result}};
    while (!pending.empty()) {
        // Copied out, as pop_back destroys the entry.
        const auto [value, target] = pending.back();
        pending.pop_back();
        switch (value.kind()) {
            case Kind::null:
                break;
            case Kind::boolean:
                *target = Json(value.is_true());
                break;
            case Kind::integer:
                *target = Json(payload_as<std::int64_t>(value.cell_.words));
                break;
            case Kind::unsigned_integer:
                *target = Json(payload_as<std::uint64_t>(value.cell_.words));
                break;
            case Kind::real:
                *target = Json(payload_as<double>(value.cell_.words));
                break;
            case Kind::text:
                *target = Json(std::string(value.text()));
                break;
            case Kind::array: {
                *target = Json(Json::value_t::array);
                auto& items = target->get_ref<Json::array_t&>();
                // Brought to full size before pointers to the items are taken; growing afterwards
                // would move them.
                items.resize(value.size());
                for (std::size_t i = 0; i < items.size(); ++i)
                    pending.emplace_back(value.value_at(i), &items[i]);
                break;
            }
            case Kind::object: {
                *target = Json(Json::value_t::object);
                auto& members = target->get_ref<Json::object_t&>();
                const Shape& shape = owner_->shapes_[size_of(value.cell_.words)];
                members.reserve(shape.keys);
                // The vector's own emplace_back appends without the search for an existing key
                // that the members' emplace makes, and keeps the shape's order, on which the
                // indexes below rely.
                for (std::uint32_t i = 0; i < shape.keys; ++i)
                    members.Container::emplace_back(owner_->keys_[shape.first_key + i], Json());
                // The members stay where they are: the room was made first.
                std::size_t i = 0;
                for (auto& member : members) pending.emplace_back(value.value_at(i++), &member.second);
                break;
            }
            case Kind::other:
                *target = owner_->others_[payload_as<std::uint64_t>(value.cell_.words)];
                break;
        }
    }
    return result;
}

}  // namespace vardant
