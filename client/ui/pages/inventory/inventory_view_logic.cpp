/*
 * Turns the inventory's JSON records into what the page shows: filtered index lists, sums, the
 * container tree, and parsed markup and preferences. The functions keep no state between calls and
 * are tied together by the record index: lowered names, summary parts, container paths and leaf
 * order all hold one entry per record. These can be made once for a set of records, after which a
 * changed filter needs only a new index list from filter_items, fed to summarize and
 * build_container_tree. When the records change, all of them must be made again, since most
 * lookups by index are not range-checked.
 */
#include "client/ui/pages/inventory/inventory_view_logic.h"

#include "client/core/inventory_utils.h"
#include "client/core/numbers.h"
#include "client/core/unicode_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vardant::ui {
namespace {

// Compared exactly with a record's container; planet_entries puts this one last.
constexpr std::string_view kCarried = "Carried";
constexpr std::string_view kSeparator = " > ";

// A missing member, one that is not a string, and a record that is not an object all give an empty
// text, so callers need no checks of their own.
std::string text_member(const Json& record, const char* key) {
    if (!record.is_object()) return {};
    const auto found = record.find(key);
    if (found == record.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

std::string ped(double amount) { return inventory_utils::format_ped(amount); }

}  // namespace

// Moves each item out of the array into the lookup under its id, so the caller's array is used up.
// Of two items with the same id the later one stays.
inventory_utils::SlimLookup slim_lookup(Json&& slim_items) {
    inventory_utils::SlimLookup lookup;
    if (!slim_items.is_array()) return lookup;
    lookup.reserve(slim_items.size());
    for (Json& slim : slim_items) {
        const auto id = optional_number_member(slim, "i");
        // Converting a NaN or an infinity to an integer is undefined, so such ids are dropped
        // first. The id has been read before the item is moved from.
        if (id && std::isfinite(*id)) lookup[static_cast<int64_t>(*id)] = std::move(slim);
    }
    return lookup;
}

// Works on a copy, which the moving overload may take apart while the caller's array stays whole.
inventory_utils::SlimLookup slim_lookup(const Json& slim_items) { return slim_lookup(Json(slim_items)); }

inventory_utils::MarkupLookup markup_lookup(const Json& markup_entries) {
    inventory_utils::MarkupLookup lookup;
    if (!markup_entries.is_array()) return lookup;
    for (const Json& entry : markup_entries) {
        const auto id = optional_number_member(entry, "item_id");
        if (!id || !std::isfinite(*id) || !entry.contains("markup")) continue;
        const auto markup = inventory_utils::number_from(entry["markup"]);
        // A later entry for the same item replaces an earlier one.
        if (markup && std::isfinite(*markup)) lookup[static_cast<int64_t>(*id)] = *markup;
    }
    return lookup;
}

// A missing, non-finite or zero quantity counts as one item. Fractions are cut off, so 2.7 becomes
// 2.
int64_t quantity_of(const Json& record) {
    const auto quantity = optional_number_member(record, "quantity");
    if (!quantity || !std::isfinite(*quantity) || *quantity == 0) return 1;
    return static_cast<int64_t>(*quantity);
}

// A quantity of 5 gives " (x5)"; 1 or less gives nothing.
std::string quantity_suffix(int64_t quantity) {
    return quantity > 1 ? " (x" + format_grouped(quantity) + ")" : std::string();
}

// The first entry counts all records and carries the value "all", which filter_items takes as no
// restriction. The map puts the containers in byte order of their names.
std::vector<PlanetEntry> planet_entries(const std::vector<Json>& enriched) {
    std::map<std::string, int64_t> counts;
    for (const Json& record : enriched) ++counts[text_member(record, "container")];
    std::vector<PlanetEntry> entries;
    entries.push_back({"All Planets (" + format_grouped(static_cast<int64_t>(enriched.size())) + ")", "all"});
    const auto entry = [](const std::string& planet, int64_t count) {
        return PlanetEntry{planet + " (" + format_grouped(count) + ")", planet};
    };
    for (const auto& [planet, count] : counts) {
        // Held back here and added after the loop, so it ends the list instead of sorting among
        // the planets; without such records it has no entry.
        if (planet != kCarried) entries.push_back(entry(planet, count));
    }
    if (const auto carried = counts.find(std::string(kCarried)); carried != counts.end())
        entries.push_back(entry(carried->first, carried->second));
    return entries;
}

// One name per record at the same index, lowered once so that a search need not do it again for
// every record.
std::vector<std::string> lowered_names(const std::vector<Json>& enriched) {
    std::vector<std::string> names;
    names.reserve(enriched.size());
    for (const Json& record : enriched) names.push_back(lower_text(text_member(record, "item_name")));
    return names;
}

// A record must pass every filter. The result lists record indices in rising order, which the tree
// later keeps for leaves that tie.
std::vector<std::size_t> filter_items(const std::vector<Json>& enriched,
                                      const std::vector<std::string>& names, const InventoryFilter& filter) {
    // Lowered in the same way as the names, so the search ignores case; a search of white space
    // alone restricts nothing.
    const std::string search = lower_text(trim_white_space(filter.search));
    const bool any_planet = filter.planet == "all";
    const bool any_category = filter.category == "all";
    std::vector<std::size_t> passing;
    for (std::size_t i = 0; i < enriched.size(); ++i) {
        const Json& record = enriched[i];
        if (!any_planet && text_member(record, "container") != filter.planet) continue;
        if (!any_category && text_member(record, "_category") != filter.category) continue;
        // A value other than the three known ones lets every record through.
        if (filter.markup_filter != "all") {
            const bool has_markup = optional_number_member(record, "_markup").has_value();
            if (filter.markup_filter == "has-markup" && !has_markup) continue;
            if (filter.markup_filter == "no-markup" && has_markup) continue;
        }
        // A record without a prepared name cannot match a search, though it still passes when
        // there is none.
        if (!search.empty() && (i >= names.size() || names[i].find(search) == std::string::npos)) continue;
        passing.push_back(i);
    }
    return passing;
}

// Missing values count as zero, and an item id of 0 marks the record as unresolved.
SummaryPart summary_part(const Json& record) {
    return {optional_number_member(record, "_tt_value").value_or(0),
            optional_number_member(record, "_total_value").value_or(0),
            inventory_utils::item_id_of(record) == 0};
}

std::vector<SummaryPart> summary_parts(const std::vector<Json>& records) {
    std::vector<SummaryPart> parts;
    parts.reserve(records.size());
    for (const Json& record : records) parts.push_back(summary_part(record));
    return parts;
}

namespace {

// The unresolved sum is a share of the TT sum, not an addition to it.
void add_part(InventorySummary& summary, const SummaryPart& part) {
    summary.tt += part.tt;
    summary.est += part.est;
    if (part.unresolved) summary.unresolved += part.tt;
}

}  // namespace

InventorySummary summarize(const std::vector<const Json*>& records) {
    InventorySummary summary;
    summary.count = static_cast<int64_t>(records.size());
    for (const Json* record : records) add_part(summary, summary_part(*record));
    return summary;
}

// Each index must lie within `parts`.
InventorySummary summarize(const std::vector<SummaryPart>& parts, const std::vector<std::size_t>& indices) {
    InventorySummary summary;
    summary.count = static_cast<int64_t>(indices.size());
    for (const std::size_t i : indices) add_part(summary, parts[i]);
    return summary;
}

std::string summary_text(const InventorySummary& summary) {
    std::string text = format_grouped(summary.count) + " items  |  TT: " + ped(summary.tt) +
                       " PED  |  Est: " + ped(summary.est) + " PED";
    if (summary.unresolved > 0) text += "  |  Unknown: " + ped(summary.unresolved) + " PED";
    return text;
}

// Cuts a trailing reference number: "Box#12" becomes "Box", while "Box#", "#12" and "Box#a1" stay
// whole. Only the last '#' counts, so "A#1#2" becomes "A#1".
std::string display_name(std::string_view segment) {
    const auto hash = segment.rfind('#');
    if (hash == std::string_view::npos || hash == 0 || hash + 1 == segment.size())
        return std::string(segment);
    const auto reference = segment.substr(hash + 1);
    const bool digits =
        std::all_of(reference.begin(), reference.end(), [](char c) { return c >= '0' && c <= '9'; });
    return std::string(digits ? segment.substr(0, hash) : segment);
}

// Gives every container on any record's path a number and maps each record to the last container
// on its path. Records sharing a path are worked out once. Parents always get lower numbers than
// their children, and build_container_tree relies on that.
ContainerPaths container_paths(const std::vector<Json>& records) {
    // Each distinct path once, its segments trimmed and joined again, with
    // the length of its root; and each record's path among them.
    struct Path {
        std::string text;
        std::size_t root = 0;
    };
    std::vector<Path> distinct;
    std::unordered_map<std::string, std::uint32_t> known;
    std::vector<std::uint32_t> of_record;
    of_record.reserve(records.size());
    std::string storage;
    std::string joined;
    for (const Json& record : records) {
        std::string_view path = string_member_view(record, "container_path");
        if (path.empty()) {
            storage = "STORAGE (";
            storage += string_member_view(record, "container");
            storage += ')';
            // `path` now views `storage`, which is declared outside the loop and stays unchanged
            // until the next record needs it.
            path = storage;
        }
        joined.clear();
        // Until the first segment is added, npos marks that no separator is due yet; afterwards
        // this is the length of the first segment in `joined`.
        std::size_t root = std::string::npos;
        while (true) {
            const auto at = path.find(kSeparator);
            if (root != std::string::npos) joined += kSeparator;
            joined += trim_white_space(path.substr(0, at));
            if (root == std::string::npos) root = joined.size();
            if (at == std::string_view::npos) break;
            path.remove_prefix(at + kSeparator.size());
        }
        // A root and one empty segment ("Box#12 > ") is the root itself.
        if (joined.size() == root + kSeparator.size()) joined.resize(root);
        // The number offered is the position the path would take in `distinct`; a path already
        // known yields its old number.
        const auto [found, added] = known.try_emplace(joined, static_cast<std::uint32_t>(distinct.size()));
        if (added) distinct.push_back({joined, root});
        of_record.push_back(found->second);
    }
    known = {};

    // The paths by root, then by the rest; each path's containers numbered as
    // they are first met, a container being the text of its path so far.
    std::vector<std::uint32_t> order(distinct.size());
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    const auto root_of = [&distinct](std::uint32_t p) {
        return std::string_view(distinct[p].text).substr(0, distinct[p].root);
    };
    const auto rest_of = [&distinct](std::uint32_t p) {
        const std::string_view text = distinct[p].text;
        return distinct[p].root == text.size() ? std::string_view()
                                               : text.substr(distinct[p].root + kSeparator.size());
    };
    // Comparing whole texts would split a root from its contents: "Box (2)" would fall between
    // "Box" and "Box > A", as '(' sorts before '>'. Comparing roots first keeps "Box" and "Box >
    // A" together.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int roots = root_of(a).compare(root_of(b));
        return roots != 0 ? roots < 0 : rest_of(a) < rest_of(b);
    });
    ContainerPaths paths;
    // The keys point into the texts of `distinct`, which must not grow or change from here on.
    std::unordered_map<std::string_view, std::uint32_t> numbered;  // views into `distinct`
    std::vector<std::uint32_t> ends(distinct.size());
    for (const std::uint32_t p : order) {
        const std::string_view text = distinct[p].text;
        std::uint32_t parent = ContainerPaths::kNoParent;
        std::size_t from = 0;
        std::size_t end = distinct[p].root;
        // Lengthens the prefix by one segment each round. "Box > A > B" as the first path numbers
        // "Box" 0, "Box > A" 1 and "Box > A > B" 2, each with the one before as its parent; a
        // later "Box > C" finds 0 again and adds 3.
        while (true) {
            const auto [found, added] = numbered.try_emplace(
                text.substr(0, end), static_cast<std::uint32_t>(paths.containers.size()));
            if (added) paths.containers.push_back({parent, std::string(text.substr(from, end - from))});
            parent = found->second;
            if (end == text.size()) break;
            from = end + kSeparator.size();
            end = text.find(kSeparator, from);
            if (end == std::string_view::npos) end = text.size();
        }
        // After the last segment `parent` is the container of the whole path.
        ends[p] = parent;
    }
    paths.of_record.reserve(records.size());
    // Two steps: from the record to its distinct path, then to that path's last container.
    for (const std::uint32_t p : of_record) paths.of_record.push_back(ends[p]);
    return paths;
}

// Builds the tree for the records in `indices` alone. `parts`, `leaf_order` and the paths'
// of_record are read by record index and must cover each index given.
ContainerTree build_container_tree(const ContainerPaths& paths, const std::vector<SummaryPart>& parts,
                                   const std::vector<double>& leaf_order,
                                   const std::vector<std::size_t>& indices) {
    const std::size_t containers = paths.containers.size();
    // Each container's own records, counted and summed in the order shown.
    std::vector<InventorySummary> groups(containers);
    for (const std::size_t i : indices) {
        const std::uint32_t at = paths.of_record[i];
        ++groups[at].count;
        add_part(groups[at], parts[i]);
    }
    const auto add_sums = [](auto& to, const InventorySummary& from) {
        to.count += from.count;
        to.tt += from.tt;
        to.est += from.est;
    };
    // Each group's sums added to its container and every one above it, the
    // groups in their paths' order (a container's own path is the first
    // through it, so the containers' order is that order).
    std::vector<InventorySummary> sums(containers);
    for (std::size_t at = 0; at < containers; ++at) {
        const InventorySummary& group = groups[at];
        if (group.count == 0) continue;
        for (auto up = static_cast<std::uint32_t>(at); up != ContainerPaths::kNoParent;
             up = paths.containers[up].parent) {
            add_sums(sums[up], group);
        }
    }

    ContainerTree tree;
    // Node 0 is the invisible root, whose sums become the totals of everything shown.
    tree.nodes.emplace_back();
    std::vector<std::uint32_t> node_of(containers);
    for (std::size_t at = 0; at < containers; ++at) {
        const InventorySummary& sum = sums[at];
        // Containers with no shown record at or beneath them get no node.
        if (sum.count == 0) continue;
        const std::uint32_t parent = paths.containers[at].parent;
        node_of[at] = static_cast<std::uint32_t>(tree.nodes.size());
        ContainerTree::Node& node = tree.nodes.emplace_back();
        node.container = static_cast<std::uint32_t>(at);
        // The parent's node is already there: containers number parents first, and a parent's
        // count includes its child's. A container without a parent hangs under node 0.
        node.parent = parent == ContainerPaths::kNoParent ? 0 : node_of[parent];
        node.count = sum.count;
        node.tt = sum.tt;
        node.est = sum.est;
        node.end_leaf = static_cast<std::size_t>(groups[at].count);  // counted here, made a range below
        // Only top-level nodes are added to the root, as their sums already include all that lies
        // beneath.
        if (node.parent == 0) add_sums(tree.nodes[0], sum);
    }

    // Ranges from counts: each node's children, then its own records.
    for (std::size_t n = 1; n < tree.nodes.size(); ++n) ++tree.nodes[tree.nodes[n].parent].end_child;
    std::size_t children = 0;
    std::size_t leaves = 0;
    // Turns counts into start offsets. Child counts of 2, 1 and 0 give first_child 0, 2 and 3.
    // Each end is set back to its start, to serve as the write position while the ranges are
    // filled.
    for (ContainerTree::Node& node : tree.nodes) {
        node.first_child = children;
        children += node.end_child;
        node.end_child = node.first_child;
        node.first_leaf = leaves;
        leaves += node.end_leaf;
        node.end_leaf = node.first_leaf;
    }
    tree.children.resize(children);
    // Each write moves the parent's end on by one, so the ends are right once all nodes are
    // placed. Children stand in the order of their container numbers.
    for (std::size_t n = 1; n < tree.nodes.size(); ++n)
        tree.children[tree.nodes[tree.nodes[n].parent].end_child++] = static_cast<std::uint32_t>(n);
    tree.leaves.resize(leaves);
    // Leaves are filled in the same way, in the order of `indices`. A container met here has a
    // shown record, so its node_of entry is set.
    for (const std::size_t i : indices) tree.leaves[tree.nodes[node_of[paths.of_record[i]]].end_leaf++] = i;
    const auto by_order = [&leaf_order](std::size_t a, std::size_t b) {
        return leaf_order[a] < leaf_order[b];
    };
    // The sort is stable, so records of equal leaf order keep the order of `indices`.
    for (const ContainerTree::Node& node : tree.nodes) {
        const auto first = tree.leaves.begin() + static_cast<std::ptrdiff_t>(node.first_leaf);
        stable_sort_range(first, first + static_cast<std::ptrdiff_t>(node.end_leaf - node.first_leaf),
                          by_order);
    }
    return tree;
}

// Accepts the text as a user may type it: " +120% " gives 120. Text that is no number, or not a
// finite one, gives nothing.
std::optional<double> parse_markup_text(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && text.front() == '+') text.remove_prefix(1);
    while (!text.empty() && text.back() == '%') text.remove_suffix(1);
    const auto number = parse_double(text);
    if (!number || !std::isfinite(*number)) return std::nullopt;
    return number;
}

// Two layers tell three outcomes apart. The outer one is empty when the text is no number; the
// inner one is empty when the markup is neutral, that is 0 if absolute and 100 otherwise. So
// "100%" gives an empty inner value when not absolute, but 100 when absolute.
std::optional<std::optional<double>> markup_to_save(std::string_view text, bool absolute) {
    const auto number = parse_markup_text(text);
    if (!number) return std::nullopt;
    const double neutral = absolute ? 0.0 : 100.0;
    if (*number == neutral) return std::optional<double>();
    return std::optional<double>(*number);
}

// Each member is taken on its own: one that is missing or of the wrong type keeps its default
// without spoiling the others. The texts are not checked against known values here.
InventoryPrefs InventoryPrefs::from_json(const Json& record) {
    InventoryPrefs prefs;
    if (!record.is_object()) return prefs;
    const auto view = record.find("view_mode");
    if (view != record.end() && view->is_number_integer()) {
        const auto mode = view->get<int64_t>();
        // An integer that names no known view leaves the default view.
        if (mode == VIEW_LIST || mode == VIEW_TREE) prefs.view_mode = static_cast<int>(mode);
    }
    const auto text = [&record](const char* key, std::string& into) {
        const auto found = record.find(key);
        if (found != record.end() && found->is_string()) into = found->get<std::string>();
    };
    text("planet", prefs.planet);
    text("category", prefs.category);
    text("markup_filter", prefs.markup_filter);
    return prefs;
}

// The keys must match those from_json reads, as the record comes back through it from the settings
// and the account.
Json InventoryPrefs::to_json() const {
    Json record = Json::object();
    record["view_mode"] = view_mode;
    record["planet"] = planet;
    record["category"] = category;
    record["markup_filter"] = markup_filter;
    return record;
}

}  // namespace vardant::ui
