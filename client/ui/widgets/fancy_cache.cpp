/*
 * Evaluates the columns for each item once and packs the results into a flat grid that answers
 * later reads. build_fancy_cache() takes the raw value of a cell, makes its display text and
 * appends both; the order of the appends alone decides a cell's row and column. A cell's kind says
 * how its 64-bit value is to be read, and raw() and number() decode it accordingly. Texts lie in
 * one shared buffer, addressed by offset and size.
 */
#include "client/ui/widgets/fancy_cache.h"

#include <bit>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "client/core/json_text.h"

namespace vardant::ui {

namespace {

// Where a slice of `added` units appended to a buffer of `size` starts; its
// end, and so its start and size, fit 32 bits, else this throws.
uint32_t slice_start(size_t size, size_t added) {
    // A total of 4294967295 bytes still passes, one more throws. The check comes before the cast,
    // which would otherwise wrap the offset silently.
    if (size + added > std::numeric_limits<uint32_t>::max())
        throw std::length_error("table cache text over 4 Gi");
    return static_cast<uint32_t>(size);
}

// The display text in UTF-8, as fancy_display_text gives it.
std::string utf8_display_text(const Json& raw, const ColumnDef& column) {
    return fancy_text(column.format ? column.format(raw) : raw);
}

}  // namespace

void FancyCacheRows::reserve(size_t rows) {
    cells_.reserve(rows * columns_);
    // Room for short texts, so that the buffer seldom moves while it fills.
    texts_.reserve(rows * columns_ * 6);
}

void FancyCacheRows::append(const Json& raw, std::string_view display) {
    // display_size has 28 bits, so 268435455 bytes is the largest size it can hold; a longer one
    // would lose its high bits.
    if (display.size() >= (1 << 28)) throw std::length_error("table cell text over 256 MiB");
    Cell cell;
    Kind kind = Kind::Null;
    // The display text, unless it is the raw text already in the buffer.
    bool display_kept = false;
    switch (raw.type()) {
        case Json::value_t::boolean:
            kind = raw.get<bool>() ? Kind::True : Kind::False;
            break;
        case Json::value_t::number_integer:
            kind = Kind::Integer;
            cell.value = std::bit_cast<uint64_t>(raw.get<int64_t>());
            break;
        case Json::value_t::number_unsigned:
            kind = Kind::Unsigned;
            cell.value = raw.get<uint64_t>();
            break;
        case Json::value_t::number_float:
            kind = Kind::Real;
            cell.value = std::bit_cast<uint64_t>(raw.get<double>());
            break;
        case Json::value_t::string: {
            kind = Kind::Text;
            const auto& text = raw.get_ref<const std::string&>();
            const uint32_t start = slice_start(texts_.size(), text.size());
            // Offset in the high half, size in the low: start 10 and size 3 give 10 * 2^32 + 3.
            // slice_start() has made sure that the size cannot spill into the offset.
            cell.value = uint64_t{start} << 32 | text.size();
            texts_ += text;
            if (display == text) {
                cell.display_offset = start;
                cell.display_size = static_cast<uint32_t>(text.size());
                display_kept = true;
            }
            break;
        }
        // The kind stays Null, yet the display text is still stored below, since a format function
        // may return text for null.
        case Json::value_t::null:
        case Json::value_t::discarded:
            break;
        default:
            // Arrays, objects and binary values do not fit the cell; it keeps the index of their
            // copy in others_.
            kind = Kind::Other;
            cell.value = others_.size();
            others_.push_back(raw);
            break;
    }
    if (!display_kept) {
        cell.display_offset = slice_start(texts_.size(), display.size());
        cell.display_size = static_cast<uint32_t>(display.size());
        texts_ += display;
    }
    cell.kind = static_cast<uint32_t>(kind);
    // Added last, so an exception above leaves no half-filled cell and the grid's positions stay
    // right.
    cells_.push_back(cell);
}

void FancyCacheRows::shrink_to_fit() {
    cells_.shrink_to_fit();
    texts_.shrink_to_fit();
    others_.shrink_to_fit();
}

const FancyCacheRows::Cell* FancyCacheRows::cell(size_t row, size_t column) const {
    // Without this check a column past the end would read the next row: with 3 columns, row 0 and
    // column 3 give index 3, the first cell of row 1.
    if (column >= columns_) return nullptr;
    const size_t index = row * columns_ + column;
    return index < cells_.size() ? &cells_[index] : nullptr;
}

Json FancyCacheRows::raw(size_t row, size_t column) const {
    const Cell* found = cell(row, column);
    if (found == nullptr) return nullptr;
    switch (static_cast<Kind>(found->kind)) {
        case Kind::False:
            return false;
        case Kind::True:
            return true;
        case Kind::Integer:
            return std::bit_cast<int64_t>(found->value);
        case Kind::Unsigned:
            return found->value;
        case Kind::Real:
            return std::bit_cast<double>(found->value);
        case Kind::Text:
            return std::string(texts_, static_cast<size_t>(found->value >> 32),
                               static_cast<size_t>(found->value & 0xffffffffU));
        case Kind::Other:
            return others_[static_cast<size_t>(found->value)];
        case Kind::Null:
            break;
    }
    return nullptr;
}

std::optional<double> FancyCacheRows::number(size_t row, size_t column) const {
    const Cell* found = cell(row, column);
    if (found == nullptr) return std::nullopt;
    switch (static_cast<Kind>(found->kind)) {
        case Kind::False:
            return 0.0;
        case Kind::True:
            return 1.0;
        case Kind::Integer:
            // Integers beyond 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.
            // raw() keeps them exact.
            return static_cast<double>(std::bit_cast<int64_t>(found->value));
        case Kind::Unsigned:
            return static_cast<double>(found->value);
        case Kind::Real:
            return std::bit_cast<double>(found->value);
        default:
            return std::nullopt;
    }
}

QString FancyCacheRows::display(size_t row, size_t column) const {
    const std::string_view text = display_utf8(row, column);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string_view FancyCacheRows::display_utf8(size_t row, size_t column) const {
    const Cell* found = cell(row, column);
    if (found == nullptr) return {};
    // A view into texts_, which a later append() may move, so take views only after the cache is
    // built.
    return std::string_view(texts_).substr(found->display_offset, found->display_size);
}

size_t FancyCacheRows::memory_bytes() const {
    return sizeof(*this) + cells_.capacity() * sizeof(Cell) + texts_.capacity() +
           others_.capacity() * sizeof(Json);
}

const Json& fancy_item_list(const FancyItems& items) {
    // Static, so that the returned reference outlives the call; a list taken from `items` lives
    // only as long as its owner.
    static const Json empty = Json::array();
    if (items && items->is_array()) return *items;
    return empty;
}

Json fancy_raw_value(const Json& item, const ColumnDef& column) {
    // get_value takes precedence and also receives items that are not objects, so it must cope
    // with them.
    if (column.get_value) return column.get_value(item);
    if (!item.is_object()) return nullptr;
    const auto found = item.find(column.key);
    return found == item.end() ? Json() : *found;
}

QString fancy_display_text(const Json& raw, const ColumnDef& column) {
    return QString::fromStdString(utf8_display_text(raw, column));
}

FancyCache build_fancy_cache(const FancyItems& items, const std::vector<ColumnDef>& columns) {
    const Json& list = fancy_item_list(items);
    auto rows = std::make_shared<FancyCacheRows>(columns.size());
    rows->reserve(list.size());
    std::vector<std::optional<bool>> numeric(columns.size());
    for (const Json& item : list) {
        for (size_t c = 0; c < columns.size(); ++c) {
            const Json raw = fancy_raw_value(item, columns[c]);
            // The first non-null value decides and later ones do not change it: null, 3, "x" makes
            // the column numeric. A column of nulls alone stays unset and ends as false.
            if (!numeric[c] && !raw.is_null()) numeric[c] = raw.is_number() || raw.is_boolean();
            rows->append(raw, utf8_display_text(raw, columns[c]));
        }
    }
    rows->shrink_to_fit();
    FancyCache cache{std::move(rows), {}};
    for (const auto& flag : numeric) cache.numeric.push_back(flag.value_or(false));
    return cache;
}

}  // namespace vardant::ui
