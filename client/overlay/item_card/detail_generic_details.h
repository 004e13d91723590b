#pragma once
// The table-driven Details builder of every page type id without a builder of
// its own: per page type id, headings with rows, the keys of the Effects
// section and whether defence bars follow. GUI thread only.
#include <string>
#include <string_view>
#include <vector>

#include "client/overlay/item_card/detail_rows.h"

namespace vardant::overlay::item_card {

// A row's text from the record; rows whose text is "" or "-" are left out.
using GenericValue = std::string (*)(const Json& record);

struct GenericRow {
    const char* label;
    GenericValue value;
};

struct GenericSection {
    const char* heading;
    std::vector<GenericRow> rows;
};

struct GenericConfig {
    std::vector<GenericSection> sections;
    std::vector<std::string> effects_keys;
    bool defense_grid = false;
};

struct GenericEntry {
    std::string_view page_type_id;
    GenericConfig config;
};

const std::vector<GenericEntry>& GENERIC_CONFIGS();
const GenericConfig& GENERIC_DEFAULT();
// The page type id's entry, else GENERIC_DEFAULT().
const GenericConfig& generic_config(std::string_view page_type_id);

QWidget* build_generic_details(const Json& record, std::string_view page_type_id,
                               const EntityClick& on_entity);

}  // namespace vardant::overlay::item_card
