/*
 * Computes row orders as vectors of item indices and leaves the items and the cache untouched.
 * Sorting fetches one key per row, moves the empty keys to the end and stable-sorts the rest, with
 * a comparison that ranks keys by kind first and by value second. Filtering parses each column's
 * text once into a filter object, then walks the sorted order and keeps the rows that pass every
 * filter, so it has to run after sorting. Display texts in ASCII take a path that avoids building
 * a QString.
 */
#include "client/ui/widgets/fancy_sort.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <string>
#include <utility>

#include "client/core/numbers.h"

namespace vardant::ui {

namespace {

bool is_ascii(std::string_view text) {
    // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
    // the test.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The order of the enumerators is the order of the kinds in a sort, because compare_keys compares
// them with <.
enum class KeyKind { Number, Text, Other };

KeyKind kind_of(const Json& key) {
    if (key.is_number() || key.is_boolean()) return KeyKind::Number;
    if (key.is_string()) return KeyKind::Text;
    return KeyKind::Other;
}

int sign(auto difference) { return (difference > 0) - (difference < 0); }

bool is_integral(const Json& key) { return key.is_number_integer() || key.is_boolean(); }

// The wide type holds the full range of both int64_t and uint64_t, so the subtraction in
// compare_numbers can't overflow, even for the largest unsigned value minus the smallest signed
// one.
__int128 integral_value(const Json& key) {
    if (key.is_boolean()) return key.get<bool>() ? 1 : 0;
    if (key.is_number_unsigned()) return key.get<uint64_t>();
    return key.get<int64_t>();
}

// Exact, so that an integer and a real that only look equal as doubles still
// order consistently against a third value.
int compare_integral_real(__int128 integral, double real) {
    constexpr double kAboveAll = 18446744073709551616.0;  // 2^64
    constexpr double kBelowAll = -9223372036854775808.0;  // -2^63
    // These two tests settle reals outside the range of JSON integers, infinities included, before
    // the cast below, which needs a finite value. NaN would slip past both, so the caller has to
    // sort it out first.
    if (real >= kAboveAll) return -1;
    if (real < kBelowAll) return 1;
    const double whole = std::trunc(real);
    const auto truncated = static_cast<__int128>(whole);
    if (integral != truncated) return integral < truncated ? -1 : 1;
    // The integer equals the whole part here, so the fraction decides. For 2 against 2.5, 2 - 2.5
    // gives -1; for -2 against -2.5, -2 + 2.5 gives 1.
    return sign(whole - real);
}

int compare_numbers(const Json& a, const Json& b) {
    const bool a_integral = is_integral(a);
    const bool b_integral = is_integral(b);
    if (a_integral && b_integral) return sign(integral_value(a) - integral_value(b));
    const bool a_nan = !a_integral && std::isnan(a.get<double>());
    const bool b_nan = !b_integral && std::isnan(b.get<double>());
    // A lone NaN on the left gives 1 and on the right -1, which puts it last; two NaNs give 0.
    // Without this the order would be inconsistent and unfit for std::stable_sort.
    if (a_nan || b_nan) return static_cast<int>(a_nan) - static_cast<int>(b_nan);
    if (a_integral) return compare_integral_real(integral_value(a), b.get<double>());
    if (b_integral) return -compare_integral_real(integral_value(b), a.get<double>());
    // Two equal infinities subtract to NaN, for which both tests in sign() are false, so they come
    // out equal as they should.
    return sign(a.get<double>() - b.get<double>());
}

std::string other_text(const Json& key) { return write_json(key, JsonStyle::compact()); }

// `text_a` / `text_b`: the compact JSON text of a key of the third kind,
// computed once by the caller.
int compare_keys(const Json& a, const Json& b, const std::string* text_a, const std::string* text_b) {
    const KeyKind kind_a = kind_of(a);
    const KeyKind kind_b = kind_of(b);
    if (kind_a != kind_b) return kind_a < kind_b ? -1 : 1;
    switch (kind_a) {
        case KeyKind::Number:
            return compare_numbers(a, b);
        case KeyKind::Text:
            return sign(a.get_ref<const std::string&>().compare(b.get_ref<const std::string&>()));
        case KeyKind::Other:
            return sign(text_a->compare(*text_b));
    }
    return 0;
}

const Json& item_at(const Json& items, size_t index) {
    // Static, so that the reference returned for an index past the end stays valid after the call.
    static const Json none;
    return index < items.size() ? items[index] : none;
}

// The function that gives a row's key in place of its cached raw value.
const ColumnValueFn* key_function(const ColumnDef& column, size_t phase) {
    // A phase number past the end of the list falls through to the column's own function.
    if (column.sort_phases && phase < column.sort_phases->size())
        return &(*column.sort_phases)[phase].sort_value;
    if (column.sort_value) return &column.sort_value;
    return nullptr;
}

}  // namespace

bool is_empty_sort_key(const Json& key) {
    if (key.is_null()) return true;
    if (!key.is_string()) return false;
    const auto& text = key.get_ref<const std::string&>();
    return text.empty() || text == "-";
}

int natural_compare(const Json& a, const Json& b) {
    // The texts are needed only when both keys are of the third kind. In every other case
    // compare_keys decides without touching the pointers, so null is fine below.
    if (kind_of(a) == KeyKind::Other && kind_of(b) == KeyKind::Other) {
        const std::string text_a = other_text(a);
        const std::string text_b = other_text(b);
        return compare_keys(a, b, &text_a, &text_b);
    }
    return compare_keys(a, b, nullptr, nullptr);
}

std::vector<int> fancy_sorted_order(const Json& items, const FancyCacheRows& rows,
                                    const FancySortSpec& sort) {
    const size_t count = rows.size();
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    // Without a sort column the rows stay in item order, empty keys included.
    if (sort.column == nullptr) return order;

    // The sort column's key of every row, made once per sort.
    std::vector<Json> keys;
    keys.reserve(count);
    if (const ColumnValueFn* fn = key_function(*sort.column, sort.phase); fn && *fn) {
        for (size_t i = 0; i < count; ++i) keys.push_back((*fn)(item_at(items, i)));
    } else {
        for (size_t i = 0; i < count; ++i) keys.push_back(rows.raw(i, sort.column_index));
    }

    // Empty keys leave the range before sorting, so the direction can't move them. Keys "b", "-",
    // "a", null give 0, 2 | 1, 3 here; ascending then ends as 2, 0, 1, 3 and descending as 0, 2,
    // 1, 3.
    const auto empty_begin = std::stable_partition(
        order.begin(), order.end(), [&keys](int row) { return !is_empty_sort_key(keys[row]); });
    const bool descending = sort.direction == "DESC";
    if (const auto& sort_fn = sort.column->sort_fn) {
        std::stable_sort(order.begin(), empty_begin, [&](int x, int y) {
            // Descending swaps the arguments instead of reversing the result. Equal keys then
            // still compare as not less either way, and the stable sort keeps them in item order.
            return descending ? sort_fn(keys[y], keys[x]) < 0 : sort_fn(keys[x], keys[y]) < 0;
        });
        return order;
    }
    // Serialising inside the comparison would repeat the work for each comparison. Keys of other
    // kinds keep an empty string here, which compare_keys doesn't read.
    std::vector<std::string> texts(count);
    for (auto it = order.begin(); it != empty_begin; ++it) {
        if (kind_of(keys[*it]) == KeyKind::Other) texts[*it] = other_text(keys[*it]);
    }
    std::stable_sort(order.begin(), empty_begin, [&](int x, int y) {
        if (descending) std::swap(x, y);
        return compare_keys(keys[x], keys[y], &texts[x], &texts[y]) < 0;
    });
    return order;
}

CellFilter::CellFilter(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return;
    blank_ = false;
    // The two-character operators come first, else ">=5" would match ">" and leave "=5" as its
    // operand.
    static constexpr std::pair<const char*, Kind> kOperators[] = {
        {">=", Kind::GreaterOrEqual}, {"<=", Kind::LessOrEqual}, {">", Kind::Greater}, {"<", Kind::Less},
        {"=", Kind::Equal},           {"!", Kind::Absent},
    };
    for (const auto& [op, kind] : kOperators) {
        const QLatin1String symbol(op);
        // An operator with nothing after it isn't taken as one: ">" alone ends up as a search for
        // that character. ">=" alone is passed over here but then matches ">" with the operand
        // "=", which is no number, so it accepts all rows.
        if (!trimmed.startsWith(symbol) || trimmed.size() <= symbol.size()) continue;
        const QString operand = trimmed.mid(symbol.size()).trimmed();
        if (kind == Kind::Equal || kind == Kind::Absent) {
            kind_ = kind;
            set_text(operand.toLower());
            return;
        }
        QStringView number_text(operand);
        // Drops one leading plus sign, so that "+5" is parsed as "5".
        if (number_text.startsWith(u'+')) number_text = number_text.mid(1);
        const auto number = parse_double(number_text.toUtf8().toStdString());
        // An operand that is no number leaves the filter without effect.
        kind_ = number ? kind : Kind::AcceptAll;
        number_ = number.value_or(0);
        return;
    }
    kind_ = Kind::Contains;
    set_text(trimmed.toLower());
}

// Sets both forms of the operand together. An empty ascii_text_ means the operand has characters
// beyond ASCII, which the UTF-8 overload of accepts() relies on.
void CellFilter::set_text(QString lowered) {
    text_ = std::move(lowered);
    std::string utf8 = text_.toStdString();
    ascii_text_ = is_ascii(utf8) ? std::optional<std::string>(std::move(utf8)) : std::nullopt;
}

bool CellFilter::accepts(const Json& raw, const QString& display) const {
    std::optional<double> number;
    if (raw.is_boolean()) number = raw.get<bool>() ? 1.0 : 0.0;
    if (raw.is_number()) number = raw.get<double>();
    return accepts(number, display);
}

bool CellFilter::accepts(std::optional<double> number, std::string_view display) const {
    if (!reads_text()) return accepts_number(number);
    // An ASCII text lower-cases byte by byte as QString does, and never
    // holds an operand beyond ASCII; anything else (or a long text) goes the
    // whole way.
    const bool ascii = is_ascii(display);
    // An ASCII display text can't equal or contain such an operand, so only the "!" filter passes.
    if (ascii && !ascii_text_) return kind_ == Kind::Absent;
    // A stack buffer spares an allocation per tested cell. Texts over 256 bytes go to the QString
    // overload, which gives the same answer more slowly.
    std::array<char, 256> lowered;
    if (!ascii || display.size() > lowered.size())
        return accepts(number, QString::fromUtf8(display.data(), static_cast<qsizetype>(display.size())));
    std::transform(display.begin(), display.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::string_view text(lowered.data(), display.size());
    switch (kind_) {
        case Kind::Equal:
            return text == *ascii_text_;
        case Kind::Absent:
            return text.find(*ascii_text_) == std::string_view::npos;
        // Only Contains is left here, since reads_text() let just three kinds through.
        default:
            return text.find(*ascii_text_) != std::string_view::npos;
    }
}

bool CellFilter::reads_text() const {
    return kind_ == Kind::Equal || kind_ == Kind::Absent || kind_ == Kind::Contains;
}

bool CellFilter::accepts(std::optional<double> number, QString display) const {
    switch (kind_) {
        case Kind::Equal:
            return std::move(display).toLower() == text_;
        case Kind::Absent:
            return !std::move(display).toLower().contains(text_);
        case Kind::Contains:
            return std::move(display).toLower().contains(text_);
        default:
            return accepts_number(number);
    }
}

bool CellFilter::accepts_number(std::optional<double> number) const {
    // Has to come before the test for a missing number: a filter whose operand didn't parse passes
    // text cells too, while a real comparison rejects them.
    if (kind_ == Kind::AcceptAll) return true;
    if (!number) return false;
    const double value = *number;
    switch (kind_) {
        case Kind::Greater:
            return value > number_;
        case Kind::Less:
            return value < number_;
        case Kind::GreaterOrEqual:
            return value >= number_;
        case Kind::LessOrEqual:
            return value <= number_;
        default:
            return true;
    }
}

bool matches_filter(const Json& raw, const QString& display, const QString& filter_text) {
    return CellFilter(filter_text).accepts(raw, display);
}

std::vector<int> fancy_filtered_order(const FancyCacheRows& rows, const std::vector<int>& sorted,
                                      const std::vector<QString>& filter_texts,
                                      const std::vector<size_t>& cells) {
    // Holds only the filters that have a say, each with its cache cell already looked up, so the
    // row loop does neither parsing nor mapping.
    std::vector<std::pair<size_t, CellFilter>> filters;
    for (size_t column = 0; column < filter_texts.size(); ++column) {
        CellFilter filter(filter_texts[column]);
        if (!filter.blank()) filters.emplace_back(fancy_cell_index(cells, column), std::move(filter));
    }
    if (filters.empty()) return sorted;
    std::vector<int> kept;
    kept.reserve(sorted.size());
    for (const int index : sorted) {
        const auto row = static_cast<size_t>(index);
        // Stops at the first filter that rejects the row. The display text is fetched only for
        // filters that read it; comparisons get an empty view.
        const bool passes = std::all_of(filters.begin(), filters.end(), [&rows, row](const auto& entry) {
            const auto& [column, filter] = entry;
            return column >= rows.columns() ||
                   filter.accepts(rows.number(row, column),
                                  filter.reads_text() ? rows.display_utf8(row, column) : std::string_view());
        });
        if (passes) kept.push_back(index);
    }
    return kept;
}

}  // namespace vardant::ui
