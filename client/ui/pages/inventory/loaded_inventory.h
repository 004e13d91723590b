#pragma once
// The inventory as the page holds it: the service's rows, each valued with
// the catalogue and the user's markups, and the lower-cased names the search
// reads. A load reply is made into one whole on the loading thread, which
// owns everything it reads; the result is then moved to the GUI thread, which
// alone changes it afterwards (a markup edit values the rows again there).
#include "client/core/inventory_utils.h"
#include "client/core/json.h"
#include "client/core/logger.h"
#include "client/ui/pages/inventory/inventory_view_logic.h"
#include "client/ui/pages/inventory/inventory_views.h"

#include <string>
#include <vector>

namespace vardant::ui {

// The records leave their catalogue entry out: it is found in `slims`.
inline constexpr auto kSlimMember = inventory_utils::SlimMember::left_out;

struct LoadedInventory {
    std::vector<Json> enriched;              // the service's rows, valued (kSlimMember)
    std::vector<std::string> names;          // lowered_names(enriched)
    std::vector<double> name_order;          // name_sort_values(enriched): the list sorts names by these
    std::vector<ListRow> list_rows;          // list_rows(enriched, name_order)
    std::vector<SummaryPart> summary_parts;  // summary_parts(enriched)
    ContainerPaths containers;               // container_paths(enriched): the tree's groups
    ContainerLabels labels;                  // container_labels(containers): the tree's names
    std::vector<std::size_t> by_name;        // rows_by_name(list_rows): the list's first order
    inventory_utils::SlimLookup slims;
    inventory_utils::MarkupLookup markups;

    // Values again the rows of `item_id` (a markup edit: the markup is found
    // under the row's item id, so no other row's value changes), with their
    // list rows and summary parts. Valuing a valued row gives what valuing
    // the service's row gives (enrich_item overwrites the keys it computed),
    // so the service's rows need not be kept beside them. Views that read the
    // rows read them on their thread: call it there.
    void value_item(int64_t item_id);
    // The names, their order, the list rows and their name order, the
    // summary's parts and the containers with their labels, from `enriched`.
    void describe_rows();
    // The container tree of the records at `indices`.
    ContainerTree container_tree(const std::vector<std::size_t>& indices) const;
    // Moves out the rows and all made from them, leaving the lookups.
    LoadedInventory take_rows();
};

// A load reply made ready to show: the rows of `items` (elements that are no
// object are logged on `log` and left out), the lookups of the catalogue and
// of the markups, every row valued, the names' sort values and the planet
// box's entries.
struct ValuedReply {
    LoadedInventory inventory;
    std::vector<PlanetEntry> planets;
};
ValuedReply value_reply(Json items, Json slim_items, const Json& markup_entries, log::Logger& log);

}  // namespace vardant::ui
