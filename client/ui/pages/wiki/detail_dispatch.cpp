#include "client/ui/pages/wiki/detail_dispatch.h"

#include <array>
#include <functional>

#include "client/ui/pages/wiki/generic_item_view.h"

namespace vardant::ui {

namespace {

using ViewMaker = WikiDetailView* (*)(DetailViewArgs, QWidget*);

WikiDetailView* generic(DetailViewArgs args, QWidget* parent) {
    return new GenericItemDetailView(std::move(args), parent);
}

struct DispatchRow {
    std::string_view page_type;
    ViewMaker make;
};

constexpr std::array<DispatchRow, 21> kViews{{
    {"weapons", generic},      {"blueprints", generic},
    {"armorsets", generic},    {"vehicles", generic},
    {"pets", generic},         {"medicaltools", generic},
    {"medicalchips", generic}, {"finders", generic},
    {"excavators", generic},   {"scanners", generic},
    {"refiners", generic},     {"teleportationchips", generic},
    {"misctools", generic},    {"weaponamplifiers", generic},
    {"mobs", generic},         {"skills", generic},
    {"professions", generic},  {"vendors", generic},
    {"missions", generic},     {"missionchains", generic},
    {"locations", generic},
}};

}  // namespace

WikiDetailView* make_detail_view(std::string_view page_type_id, DetailViewArgs args, QWidget* parent) {
    args.page_type_id = std::string(page_type_id);
    for (const auto& row : kViews) {
        if (row.page_type == page_type_id) return row.make(std::move(args), parent);
    }
    return generic(std::move(args), parent);
}

}  // namespace vardant::ui
