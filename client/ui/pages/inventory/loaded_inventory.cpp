/*
 * Turns a load reply into valued records and the arrays derived from them, and keeps both in step
 * after a markup edit. value_reply makes the lookups, values each row with them and then calls
 * describe_rows; value_item later redoes only the entries of one item. Index i means the same
 * record in enriched, names, name_order, list_rows and summary_parts, so these must change
 * together.
 */
#include "client/ui/pages/inventory/loaded_inventory.h"

#include <utility>

namespace vardant::ui {

void LoadedInventory::value_item(int64_t item_id) {
    for (std::size_t i = 0; i < enriched.size(); ++i) {
        // The loop runs to the end because several rows can carry the same item id.
        if (inventory_utils::item_id_of(enriched[i]) != item_id) continue;
        enriched[i] = inventory_utils::enrich_item(std::move(enriched[i]), slims, markups, kSlimMember);
        // The name's place is reused: a new value leaves names, by_name and the containers as they
        // were.
        list_rows[i] = list_row(enriched[i], name_order[i]);
        summary_parts[i] = summary_part(enriched[i]);
    }
}

void LoadedInventory::describe_rows() {
    names = lowered_names(enriched);
    name_order = name_sort_values(enriched);
    // The ui:: is needed because the member of the same name hides the function. The order matters
    // too: the rows need name_order, and by_name needs the rows.
    list_rows = ui::list_rows(enriched, name_order);
    by_name = rows_by_name(list_rows);
    summary_parts = ui::summary_parts(enriched);
    containers = container_paths(enriched);
    labels = container_labels(containers);
}

ContainerTree LoadedInventory::container_tree(const std::vector<std::size_t>& indices) const {
    return build_container_tree(containers, summary_parts, name_order, indices);
}

LoadedInventory LoadedInventory::take_rows() {
    // The lookups in the returned object stay empty.
    LoadedInventory rows;
    rows.enriched = std::exchange(enriched, {});
    rows.names = std::exchange(names, {});
    rows.name_order = std::exchange(name_order, {});
    rows.list_rows = std::exchange(list_rows, {});
    rows.by_name = std::exchange(by_name, {});
    rows.summary_parts = std::exchange(summary_parts, {});
    rows.containers = std::exchange(containers, {});
    rows.labels = std::exchange(labels, {});
    return rows;
}

ValuedReply value_reply(Json items, Json slim_items, const Json& markup_entries, log::Logger& log) {
    ValuedReply reply;
    LoadedInventory& inventory = reply.inventory;
    Json rows = object_elements(std::move(items), "inventory", log);
    inventory.slims = slim_lookup(std::move(slim_items));
    inventory.markups = markup_lookup(markup_entries);
    inventory.enriched.reserve(rows.size());
    // Each service row becomes its record: the load holds no second copy.
    for (Json& row : rows)
        inventory.enriched.push_back(
            inventory_utils::enrich_item(std::move(row), inventory.slims, inventory.markups, kSlimMember));
    inventory.describe_rows();
    reply.planets = planet_entries(inventory.enriched);
    return reply;
}

}  // namespace vardant::ui
