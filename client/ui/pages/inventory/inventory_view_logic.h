#pragma once
// What the inventory page shows, worked out without Qt: the planet box's
// entries, which enriched records pass the filters, the value summary, the
// container tree, the markup editor's reading of typed text and the view
// preference record. Records are enriched inventory rows (inventory_utils::
// enrich_item); everything here reads them and never throws on odd JSON.
//
// "Text order" is code-point order of the UTF-8 text; lower case is
// lower_text's.
#include "client/core/inventory_utils.h"
#include "client/core/json.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vardant::ui {

inline constexpr int VIEW_LIST = 0;
inline constexpr int VIEW_TREE = 1;

// The slim catalogue by its "i" (items without one are left out), and the
// user's markups by item id: entries whose markup is no finite number (read as
// the value rules read numbers) are skipped. A catalogue given as an rvalue
// gives its items over instead of copying them.
inventory_utils::SlimLookup slim_lookup(Json&& slim_items);
inventory_utils::SlimLookup slim_lookup(const Json& slim_items);
inventory_utils::MarkupLookup markup_lookup(const Json& markup_entries);

struct PlanetEntry {
    std::string label;  // "Calypso (3)"
    std::string value;  // "Calypso"; "all" for the first entry
    friend bool operator==(const PlanetEntry&, const PlanetEntry&) = default;
};

// "All Planets ({n})" first, then each distinct container in text order with
// "Carried" last.
std::vector<PlanetEntry> planet_entries(const std::vector<Json>& enriched);

struct InventoryFilter {
    std::string planet = "all";
    std::string category = "all";
    std::string markup_filter = "all";  // "all", "has-markup", "no-markup"
    std::string search;                 // as typed
};

// The lower-cased item names, one per record, so a keystroke does not lower
// every name again.
std::vector<std::string> lowered_names(const std::vector<Json>& enriched);

// Indices of the records that pass, in their order. `names` from lowered_names.
std::vector<std::size_t> filter_items(const std::vector<Json>& enriched,
                                      const std::vector<std::string>& names, const InventoryFilter& filter);

struct InventorySummary {
    int64_t count = 0;
    double tt = 0;
    double est = 0;
    double unresolved = 0;  // TT of records without a catalogue id
};

// What one record adds to the summary, read once per valuing: a summary of
// a hundred thousand rows then reads no record.
struct SummaryPart {
    double tt = 0;
    double est = 0;
    bool unresolved = false;  // no catalogue id
};
SummaryPart summary_part(const Json& record);
std::vector<SummaryPart> summary_parts(const std::vector<Json>& records);

InventorySummary summarize(const std::vector<const Json*>& records);
// The summary of `parts[indices]`, added in that order.
InventorySummary summarize(const std::vector<SummaryPart>& parts, const std::vector<std::size_t>& indices);
// "7 items  |  TT: 78.05 PED  |  Est: 115.08 PED[  |  Unknown: 3.25 PED]"
std::string summary_text(const InventorySummary& summary);

// A container path segment without its reference number ("Box#12" -> "Box");
// "Crate#A1" and "#12" stay as they are.
std::string display_name(std::string_view segment);

// The quantity as the views count it: null, absent or 0 read as 1.
int64_t quantity_of(const Json& record);
// What a tree leaf's name adds to the item name: " (x{qty:,})" above one.
std::string quantity_suffix(int64_t quantity);

// Every container the records lie in, read once per load from each record's
// path: its first segment (a root) and the segments below it, each trimmed; a
// record's path is its container_path, else "STORAGE ({container})". The tree
// groups the records it shows by these without reading a record.
struct ContainerPaths {
    static constexpr std::uint32_t kNoParent = UINT32_MAX;
    struct Container {
        std::uint32_t parent = kNoParent;  // kNoParent: a root
        std::string segment;               // full segment text, reference included
    };
    // Each container after its parent, numbered as the paths in text order
    // (by root, then by the rest) first meet them: roots in text order.
    std::vector<Container> containers;
    std::vector<std::uint32_t> of_record;  // the container each record lies in directly
};
ContainerPaths container_paths(const std::vector<Json>& records);

// The tree of the records shown, flat. Node 0 stands for all of them: its
// children are the roots. Every other node is a container one of them lies
// in or under, after its parent, with the count and the sums of TT and
// estimated value of the records beneath it. A node's children are a range of
// `children` (node numbers, in the containers' order) and its own records a
// range of `leaves` (record indices).
struct ContainerTree {
    struct Node {
        std::uint32_t container = 0;  // in ContainerPaths::containers; node 0: none
        std::uint32_t parent = 0;     // node 0 for a root
        int64_t count = 0;
        double tt = 0;
        double est = 0;
        std::size_t first_child = 0;
        std::size_t end_child = 0;
        std::size_t first_leaf = 0;
        std::size_t end_leaf = 0;
    };
    std::vector<Node> nodes;
    std::vector<std::uint32_t> children;
    std::vector<std::size_t> leaves;
};

// Sorts `[first, last)` stably by `less`; a short range without the buffer
// std::stable_sort asks for (a tree holds many ranges of a few elements).
template <typename It, typename Less>
void stable_sort_range(It first, It last, Less less) {
    if (last - first > 16) {
        std::stable_sort(first, last, less);
        return;
    }
    for (It at = first; at != last; ++at) {
        auto value = std::move(*at);
        It to = at;
        for (; to != first && less(value, *(to - 1)); --to) *to = std::move(*(to - 1));
        *to = std::move(value);
    }
}

// The tree of `records[indices]` (`paths` = container_paths(records), `parts`
// = summary_parts(records)): each node's own records by `leaf_order` (a sort
// value per record; ties in the order of `indices`).
ContainerTree build_container_tree(const ContainerPaths& paths, const std::vector<SummaryPart>& parts,
                                   const std::vector<double>& leaf_order,
                                   const std::vector<std::size_t>& indices);

// The editor's reading of typed markup text: trimmed, every leading "+" and
// trailing "%" dropped, the rest a finite decimal number. Nothing otherwise.
std::optional<double> parse_markup_text(std::string_view text);

// What Save stores: nothing (invalid text), or the markup, where a neutral
// value (0 absolute, 100 percentage) stores "no markup" (an empty inner value).
std::optional<std::optional<double>> markup_to_save(std::string_view text, bool absolute);

// The view preference record, in the settings and the account alike. Only the
// four typed fields are read: anything else in the source takes its default.
struct InventoryPrefs {
    int view_mode = VIEW_LIST;
    std::string planet = "all";
    std::string category = "all";
    std::string markup_filter = "all";

    static InventoryPrefs from_json(const Json& record);
    Json to_json() const;
    friend bool operator==(const InventoryPrefs&, const InventoryPrefs&) = default;
};

}  // namespace vardant::ui
