#pragma once
// A long list of JSON values (a service's records) kept read-only and small.
//
// A Json tree spends a heap block on every object, every member array and
// every text, and 24 bytes on every member. A list of a hundred thousand
// records held for hours costs several times its size on the wire that way.
// Here every value is a 12-byte cell: the members of all objects lie in one
// array of cells, an object's keys are kept once for every object with the
// same keys in the same order, and the texts lie in shared blocks, a text
// equal to a recent one kept once. Reading goes through `Value`, a view of
// one cell; `to_json()` makes the Json of one value when a caller needs it
// (a dialog, a request). What `push_back` is given comes back equal, with
// its members in their order and its numbers of the same kind.
#include "client/core/json_fwd.h"
#include "client/core/json_key.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vardant {

class JsonRecords {
    // One value. Eight bytes of payload (a number, a text's address, the
    // first member's or item's address) and a word of kind and size (a
    // text's length, an array's length, an object's key set).
    struct Cell {
        std::array<std::uint32_t, 3> words{};
    };

public:
    enum class Kind : std::uint8_t {
        null,
        boolean,
        integer,
        unsigned_integer,
        real,
        text,
        object,
        array,
        other
    };

    // A view of one value: valid while its list lives and is not moved from.
    class Value {
    public:
        Kind kind() const;
        bool is_null() const { return kind() == Kind::null; }
        bool is_boolean() const { return kind() == Kind::boolean; }
        bool is_string() const { return kind() == Kind::text; }
        bool is_number() const;
        bool is_object() const { return kind() == Kind::object; }
        bool is_array() const { return kind() == Kind::array; }

        // The text of a string; empty for any other value. Valid as long as
        // the list is.
        std::string_view text() const;
        // Any number as a real; nothing for any other value.
        std::optional<double> number() const;
        // True only for the boolean true.
        bool is_true() const;

        // The members of an object or the items of an array; 0 for any other value.
        std::size_t size() const;
        // The member `key` of an object; null when absent or no object.
        Value member(std::string_view key) const;
        // The key and value of an object's `index`-th member.
        std::string_view key_at(std::size_t index) const;
        Value value_at(std::size_t index) const;

        Json to_json() const;

    private:
        friend class JsonRecords;
        Value(const JsonRecords* owner, Cell cell) : owner_(owner), cell_(cell) {}

        const JsonRecords* owner_;
        Cell cell_;
    };

    JsonRecords();
    ~JsonRecords();
    JsonRecords(JsonRecords&&) noexcept;
    JsonRecords& operator=(JsonRecords&&) noexcept;
    // Texts are addressed where they lie: a copy would have to move them all.
    JsonRecords(const JsonRecords&) = delete;
    JsonRecords& operator=(const JsonRecords&) = delete;

    void reserve(std::size_t records);
    void push_back(const Json& value);
    // The values of a list (nothing when `list` is no array).
    static JsonRecords from(const Json& list);

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    Value operator[](std::size_t index) const { return Value(this, records_[index]); }
    Json to_json(std::size_t index) const;
    // The whole list as a Json array.
    Json to_json() const;

    // Lets go of what only adding needs and of spare room; adding still works.
    void shrink_to_fit();
    // What the list holds on the heap, in bytes (its own arrays and blocks).
    std::size_t memory_bytes() const;

private:
    struct Shape {
        std::uint32_t first_key = 0;
        std::uint32_t keys = 0;
    };
    struct Builder;
    // A value and the cell still to be made for it.
    struct Pending {
        const Json* value;
        Cell* cell;
    };

    void swap(JsonRecords& other) noexcept;
    // Makes the cells of the values waiting, and of their members and items.
    void lay_out(std::vector<Pending>& pending);
    // A value's own cell; a container's members' or items' cells are made
    // (empty) for push_back to fill.
    Cell cell_for(const Json& value);
    Cell* allocate_cells(std::size_t count);
    std::uint32_t shape_for(const Json& object);
    const char* keep_text(std::string_view text);

    std::vector<Cell> records_;
    // Every object's members and every array's items, in blocks that never
    // move: a list read element by element, its length unknown, grows
    // without copying what it holds.
    std::vector<std::unique_ptr<Cell[]>> cell_blocks_;
    Cell* free_cells_ = nullptr;  // the open block's unused end
    std::size_t free_cell_count_ = 0;
    std::size_t cell_bytes_ = 0;
    std::vector<Shape> shapes_;
    std::vector<json_storage::JsonKey> keys_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* open_block_ = nullptr;  // the block texts are added to
    std::size_t block_used_ = 0;
    std::size_t block_bytes_ = 0;
    // Values no cell holds (binary; a text, list or key set past the size
    // word's bound): `Value` reads them as Kind::other, `to_json` whole.
    std::vector<Json> others_;
    std::unique_ptr<Builder> builder_;
};

}  // namespace vardant
