#include "client/overlay/item_card/detail_entity_tabs.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

#include "client/api/call_failure.h"
#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_mobs.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/ui/gui_post.h"
#include "client/ui/outside_text.h"
#include "client/ui/utf8_text.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/mob_areas.h"
#include "client/ui/widgets/planet_image_cache.h"

namespace vardant::overlay::item_card {

using data::deep_get;
using data::fmt_int;
using data::fv;

namespace {

double number_or_zero(const Json& value) { return data::number_value(value).value_or(0.0); }
std::string name_or_unknown(const Json& value) {
    const std::string name = string_or_number_text(value);
    return name.empty() ? "?" : name;
}
std::string type_or_material(const Json& value) {
    const std::string type = string_or_number_text(value);
    return type.empty() ? "Material" : type;
}
Json ref(const std::string& name, const std::string& type) { return Json{{"Name", name}, {"Type", type}}; }

// A list row whose name links to {name, type}.
QWidget* link_row(const std::string& name, const std::string& info, const std::string& type,
                  const EntityClick& on_entity, const char* info_color = nullptr) {
    return acq_row(ui::qs(name), ui::qs(info), ref(name, type), on_entity, info_color);
}

QLabel* small_label(const QString& text, const QString& style) {
    auto* label = new QLabel();
    ui::show_plain(label, text);
    label->setStyleSheet(style + " background: transparent;");
    return label;
}

QFrame* line(const char* color) {
    auto* frame = new QFrame();
    frame->setFixedHeight(1);
    frame->setStyleSheet(QString("background: %1; border: none;").arg(color));
    return frame;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const auto& part : parts) {
        if (part.empty()) continue;
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

size_t frequency_rank(const Json& frequency) {
    const std::string text = string_or_number_text(frequency);
    for (size_t i = 0; i < std::size(FREQ_COLORS); ++i)
        if (FREQ_COLORS[i].frequency == text) return i;
    return std::size(FREQ_COLORS);
}

// The other creatures a spawn lists, in first-seen order.
std::vector<std::string> other_creatures(const Json& spawn, const std::string& creature) {
    std::vector<std::string> names;
    const Json& maturities = deep_get(spawn, "Maturities");
    if (!maturities.is_array()) return names;
    for (const Json& entry : maturities) {
        const Json& mob = deep_get(entry, "Maturity", "Mob");
        const std::string name =
            mob.is_object() ? string_or_number_text(deep_get(mob, "Name")) : string_or_number_text(mob);
        if (name.empty() || name == creature || std::find(names.begin(), names.end(), name) != names.end())
            continue;
        names.push_back(name);
    }
    return names;
}

// The card's short density words; other values as they are.
std::string density_text(const Json& density) {
    if (density.is_null()) return {};
    if (const auto value = data::number_value(density)) {
        if (*value == 1) return "Low";
        if (*value == 2) return "Med";
        if (*value == 3) return "High";
    }
    return data::plain_text(density);
}

QWidget* spawn_block(const Json& spawn, const std::string& creature) {
    auto* block = new QWidget();
    block->setObjectName("detailSpawn");
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(2);
    auto* title_row = new QWidget();
    auto* title_layout = new QHBoxLayout(title_row);
    title_layout->setContentsMargins(0, 0, 0, 0);
    title_layout->setSpacing(6);
    std::string title = data::spawn_maturities_for_mob(spawn, creature);
    if (title.empty()) title = "All";
    auto* title_label =
        small_label(ui::qs(title), QString("color: %1; font-size: 12px; font-weight: 500;").arg(TEXT_COLOR));
    title_label->setObjectName("detailCaption");
    title_label->setWordWrap(true);
    title_layout->addWidget(title_label, 1);
    if (const auto difficulty = ui::mob_area_difficulty(spawn))
        title_layout->addWidget(difficulty_badge(difficulty->band, difficulty->label), 0, Qt::AlignTop);
    layout->addWidget(title_row);
    const std::vector<std::string> others = other_creatures(spawn, creature);
    const std::string density = density_text(deep_get(spawn, "Properties", "Density"));
    std::vector<std::string> info;
    if (!others.empty()) info.push_back("Also: " + join(others, ", "));
    if (!density.empty()) info.push_back("Density: " + density);
    if (!info.empty()) {
        auto* info_label =
            small_label(ui::qs(join(info, " | ")), QString("color: %1; font-size: 11px;").arg(TEXT_DIM));
        info_label->setObjectName("detailSpawnInfo");
        info_label->setWordWrap(true);
        layout->addWidget(info_label);
    }
    const Json& coordinates = deep_get(spawn, "Properties", "Coordinates");
    if (!deep_get(coordinates, "Longitude").is_null() && !deep_get(coordinates, "Latitude").is_null()) {
        const std::string planet = string_or_number_text(deep_get(spawn, "Planet", "Name"));
        auto* buttons = new QWidget();
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(4);
        row->addWidget(overlay_waypoint_btn(planet, coordinates, name_or_unknown(deep_get(spawn, "Name"))));
        row->addWidget(overlay_map_btn(planet, deep_get(spawn, "Id")));
        row->addStretch(1);
        layout->addWidget(buttons);
    }
    return block;
}

}  // namespace

QWidget* build_locations_content(const Json& record) {
    const Json& spawns = deep_get(record, "Spawns");
    if (!non_empty_list(spawns)) return make_centered_label("No location data");
    auto [page, layout] = details_container();
    const std::string creature = string_or_number_text(deep_get(record, "Name"));
    for (const Json& spawn : spawns) {
        layout->addWidget(spawn_block(spawn, creature));
        layout->addWidget(line("rgba(100, 100, 120, 40)"));
    }
    return finish(page, layout);
}

QWidget* build_maturities_content(const Json& record) {
    const Json& maturities = deep_get(record, "Maturities");
    if (!non_empty_list(maturities)) return make_centered_label("No maturity data");
    std::vector<const Json*> sorted;
    for (const Json& maturity : maturities) sorted.push_back(&maturity);
    auto key = [](const Json* m) {
        return std::make_tuple(deep_get(*m, "Properties", "Boss") == true,
                               number_or_zero(deep_get(*m, "Properties", "Level")),
                               number_or_zero(deep_get(*m, "Properties", "Health")));
    };
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const Json* a, const Json* b) { return key(a) < key(b); });
    auto [page, layout] = details_container();
    constexpr int widths[] = {80, 35, 45, 38, 40, 40};
    auto add_cells = [&](const std::vector<QString>& cells, const std::vector<QString>& styles) {
        auto* row = new QWidget();
        row->setObjectName(ROW_NAME);
        auto* cells_layout = new QHBoxLayout(row);
        cells_layout->setContentsMargins(0, 0, 0, 0);
        cells_layout->setSpacing(0);
        for (size_t i = 0; i < cells.size(); ++i) {
            auto* cell = small_label(cells[i], styles[i]);
            cell->setObjectName(i == 0 ? ROW_LABEL_NAME : ROW_VALUE_NAME);
            cell->setFixedWidth(widths[i]);
            cells_layout->addWidget(cell);
        }
        cells_layout->addStretch(1);
        layout->addWidget(row);
    };
    const QString head = QString("color: %1; font-size: 9px; font-weight: 600;").arg(TEXT_DIM);
    add_cells({"Name", "Lvl", "HP", "HP/L", "Dmg", "Def"}, std::vector<QString>(6, head));
    layout->addWidget(line("rgba(100, 100, 120, 80)"));
    const QString dim = QString("color: %1; font-size: 10px;").arg(TEXT_DIM);
    for (const Json* maturity : sorted) {
        const Json& level = deep_get(*maturity, "Properties", "Level");
        const Json& health = deep_get(*maturity, "Properties", "Health");
        const double lvl = number_or_zero(level);
        const double hp = number_or_zero(health);
        const std::string hp_per_level = lvl > 0 && hp != 0 ? fv(Json(hp / lvl), 1) : "-";
        double damage = 0;
        const Json& attacks = deep_get(*maturity, "Attacks");
        if (attacks.is_array()) {
            for (const Json& attack : attacks) {
                if (deep_get(attack, "Name") != "Primary") continue;
                damage = number_or_zero(deep_get(attack, "TotalDamage"));
                break;
            }
        }
        double defense = 0;
        for (std::string_view type : data::DAMAGE_TYPES)
            defense += number_or_zero(deep_get(*maturity, "Properties", "Defense", type));
        const bool boss = deep_get(*maturity, "Properties", "Boss") == true;
        add_cells(
            {ui::qs(name_or_unknown(deep_get(*maturity, "Name"))), ui::qs(fmt_int(level)),
             ui::qs(fmt_int(health)), ui::qs(hp_per_level), ui::qs(damage != 0 ? fv(Json(damage), 1) : "-"),
             ui::qs(defense != 0 ? fv(Json(defense), 1) : "-")},
            {QString("color: %1; font-size: 10px;").arg(boss ? BOSS_COLOR : TEXT_COLOR), dim, dim, dim, dim,
             dim});
    }
    return finish(page, layout);
}

QWidget* build_loots_content(const Json& record, const EntityClick& on_entity) {
    const Json& loots = deep_get(record, "Loots");
    if (!non_empty_list(loots)) return make_centered_label("No loot data");
    std::vector<const Json*> sorted;
    for (const Json& loot : loots) sorted.push_back(&loot);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
        return frequency_rank(deep_get(*a, "Frequency")) < frequency_rank(deep_get(*b, "Frequency"));
    });
    auto [page, layout] = details_container();
    for (const Json* loot : sorted) {
        const std::string frequency = string_or_number_text(deep_get(*loot, "Frequency"));
        const std::string maturity = string_or_number_text(deep_get(*loot, "Maturity", "Name"));
        const size_t rank = frequency_rank(deep_get(*loot, "Frequency"));
        const char* color = rank < std::size(FREQ_COLORS) ? FREQ_COLORS[rank].color : TEXT_DIM;
        layout->addWidget(link_row(name_or_unknown(deep_get(*loot, "Item", "Name")),
                                   join({frequency, maturity.empty() ? "" : maturity + "+"}, "  "),
                                   "Material", on_entity, color));
    }
    return finish(page, layout);
}

QWidget* build_steps_content(const Json& record) {
    const Json* steps = &deep_get(record, "Steps");
    if (!non_empty_list(*steps)) steps = &deep_get(record, "Objectives");
    if (!non_empty_list(*steps)) return make_centered_label("No step information");
    auto [page, layout] = details_container();
    int position = 0;
    for (const Json& step : *steps) {
        ++position;
        const Json& index = deep_get(step, "Index");
        std::string title = string_or_number_text(deep_get(step, "Title"));
        if (title.empty()) title = string_or_number_text(deep_get(step, "Objective"));
        if (title.empty()) title = string_or_number_text(deep_get(step, "Type"));
        std::string header = "#" + (index.is_null() ? std::to_string(position) : data::plain_text(index));
        if (!title.empty()) header += "  " + title;
        auto* head = small_label(ui::qs(header),
                                 QString("color: %1; font-size: 11px; font-weight: 500;").arg(TEXT_COLOR));
        head->setObjectName(SECTION_NAME);
        head->setWordWrap(true);
        layout->addWidget(head);
        const Json& objectives = deep_get(step, "Objectives");
        const QString dim = QString("color: %1; font-size: 10px;").arg(TEXT_DIM);
        auto add_line = [&](const std::string& text) {
            auto* label = small_label(ui::qs("  " + text), dim);
            label->setObjectName(ROW_LABEL_NAME);
            label->setWordWrap(true);
            layout->addWidget(label);
        };
        if (non_empty_list(objectives)) {
            for (const Json& objective : objectives) {
                std::string target = string_or_number_text(deep_get(objective, "Payload", "TargetName"));
                if (target.empty()) target = string_or_number_text(deep_get(objective, "Payload", "Target"));
                const Json* amount = &deep_get(objective, "Payload", "Amount");
                if (amount->is_null()) amount = &deep_get(objective, "Payload", "Quantity");
                const std::string text = join({string_or_number_text(deep_get(objective, "Type")), target,
                                               string_or_number_text(*amount)},
                                              " - ");
                if (!text.empty()) add_line(text);
            }
        } else {
            const std::string description = string_or_number_text(deep_get(step, "Description"));
            if (!description.empty()) add_line(description);
        }
    }
    return finish(page, layout);
}

QWidget* build_rewards_content(const Json& record, const EntityClick& on_entity) {
    const Json& rewards = deep_get(record, "Rewards");
    std::vector<const Json*> packages;
    if (rewards.is_array()) {
        for (const Json& package : rewards)
            if (package.is_object()) packages.push_back(&package);
    } else if (rewards.is_object() && !rewards.empty()) {
        packages.push_back(&rewards);
    }
    if (packages.empty()) return make_centered_label("No reward information");
    auto [page, layout] = details_container();
    int number = 0;
    for (const Json* package : packages) {
        ++number;
        if (packages.size() > 1) layout->addWidget(section_label(QString("Choice %1").arg(number)));
        const Json& items = deep_get(*package, "Items");
        if (items.is_array()) {
            for (const Json& item : items) {
                std::string name = string_or_number_text(deep_get(item, "itemName"));
                if (name.empty()) name = string_or_number_text(deep_get(item, "Name"));
                const Json* quantity = &deep_get(item, "quantity");
                if (quantity->is_null()) quantity = &deep_get(item, "Amount");
                std::string info = string_or_number_text(*quantity);
                const std::string rarity = string_or_number_text(deep_get(item, "rarity"));
                if (!rarity.empty() && rarity != "guaranteed") info = join({info, "(" + rarity + ")"}, " ");
                layout->addWidget(link_row(name.empty() ? "?" : name, info, "Material", on_entity));
            }
        }
        const Json& skills = deep_get(*package, "Skills");
        if (skills.is_array()) {
            for (const Json& skill : skills) {
                std::string name = string_or_number_text(deep_get(skill, "skillName"));
                if (name.empty()) name = string_or_number_text(deep_get(skill, "Name"));
                const Json& ped = deep_get(skill, "pedValue");
                layout->addWidget(link_row(name.empty() ? "?" : name,
                                           number_or_zero(ped) != 0 ? fv(ped, 2) + " PED" : "", "Skill",
                                           on_entity));
            }
        }
        const Json& unlocks = deep_get(*package, "Unlocks");
        if (unlocks.is_array())
            for (const Json& unlock : unlocks)
                layout->addWidget(acq_row(ui::qs(data::plain_text(unlock)), "Unlock"));
    }
    return finish(page, layout);
}

QWidget* build_offers_content(const Json& record, const EntityClick& on_entity) {
    const Json& offers = deep_get(record, "Offers");
    if (!non_empty_list(offers)) return make_centered_label("No offers available");
    auto [page, layout] = details_container();
    for (const Json& offer : offers) {
        std::vector<std::string> prices;
        const Json& listed = deep_get(offer, "Prices");
        if (listed.is_array()) {
            for (const Json& price : listed) {
                const std::string name = name_or_unknown(deep_get(price, "Item", "Name"));
                const Json& amount = deep_get(price, "Amount");
                prices.push_back(amount.is_null() ? name : data::plain_text(amount) + " " + name);
            }
        }
        std::string info = join(prices, ", ");
        if (truthy(deep_get(offer, "IsLimited"))) info = info.empty() ? "[Limited]" : "[L] " + info;
        layout->addWidget(link_row(name_or_unknown(deep_get(offer, "Item", "Name")), info,
                                   type_or_material(deep_get(offer, "Item", "Properties", "Type")),
                                   on_entity));
    }
    return finish(page, layout);
}

QWidget* build_unlocks_content(const Json& record, std::string_view page_type_id,
                               const EntityClick& on_entity) {
    const Json& unlocks = deep_get(record, "Unlocks");
    if (!non_empty_list(unlocks)) return make_centered_label("No unlock data");
    std::vector<const Json*> sorted;
    for (const Json& unlock : unlocks) sorted.push_back(&unlock);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Json* a, const Json* b) {
        return number_or_zero(deep_get(*a, "Level")) < number_or_zero(deep_get(*b, "Level"));
    });
    const bool skill = page_type_id == "skills";
    auto [page, layout] = details_container();
    layout->addWidget(section_label(skill ? "Unlocked By" : "Skill Unlocks"));
    for (const Json* unlock : sorted) {
        std::string name = string_or_number_text(deep_get(*unlock, skill ? "Profession" : "Skill", "Name"));
        if (name.empty()) name = name_or_unknown(deep_get(*unlock, "Name"));
        const Json& level = deep_get(*unlock, "Level");
        layout->addWidget(stat_row(ui::qs(name),
                                   ui::qs(level.is_null() ? "-" : "Level " + data::plain_text(level)),
                                   nullptr, false, ref(name, skill ? "Profession" : "Skill"), on_entity));
    }
    return finish(page, layout);
}

namespace {

struct ListSection {
    const char* key;
    const char* label;
    const char* pill;
};

// The sections of a reply that hold rows, each a widget headed by its label.
QWidget* sectioned_list(const std::vector<std::pair<const ListSection*, std::vector<QWidget*>>>& sections,
                        const ListTabContext& context, const char* empty_text, const char* exchange_text) {
    std::vector<std::pair<const ListSection*, const std::vector<QWidget*>*>> present;
    for (const auto& [section, rows] : sections)
        if (!rows.empty()) present.emplace_back(section, &rows);
    if (present.empty()) {
        for (const auto& [section, rows] : sections)
            for (QWidget* row : rows) delete row;
        QWidget* page = make_centered_label(empty_text);
        if (context.exchange_url && context.opener != nullptr && ui::is_web_link(*context.exchange_url)) {
            auto* layout = static_cast<QVBoxLayout*>(page->layout());
            layout->insertWidget(1, make_exchange_link(exchange_text, *context.exchange_url, *context.opener),
                                 0, Qt::AlignHCenter);
        }
        return page;
    }
    auto* page = new QWidget();
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    std::vector<std::pair<QString, QWidget*>> pills;
    QWidget* bar_slot = nullptr;
    if (present.size() >= 2) {
        bar_slot = new QWidget();
        layout->addWidget(bar_slot);
    }
    for (const auto& [section, rows] : present) {
        QLabel* heading = section_label(section->label);
        layout->addWidget(heading);
        for (QWidget* row : *rows) layout->addWidget(row);
        pills.emplace_back(section->pill, heading);
    }
    if (bar_slot != nullptr) {
        auto* bar_layout = new QVBoxLayout(bar_slot);
        bar_layout->setContentsMargins(0, 0, 0, 0);
        bar_layout->addWidget(sub_nav_bar(pills, context.page));
    }
    layout->addStretch(1);
    return page;
}

std::string level_text(const Json& entry) {
    const Json& level = deep_get(entry, "Properties", "Level");
    return level.is_null() ? "" : "L" + data::plain_text(level);
}
std::string amount_text(const Json& entry) {
    const Json& amount = deep_get(entry, "Amount");
    return amount.is_null() ? "" : "x" + data::plain_text(amount);
}
std::string planet_suffix(const Json& entry, const char* owner, const char* separator) {
    const std::string planet = string_or_number_text(deep_get(entry, owner, "Planet", "Name"));
    return planet.empty() ? "" : separator + planet;
}

constexpr ListSection ACQ_VENDORS{"VendorOffers", "Vendors", "Vendors"};
constexpr ListSection ACQ_LOOTS{"Loots", "Loot Sources", "Loot"};
constexpr ListSection ACQ_MARKET{"ShopListings", "Market", "Market"};
constexpr ListSection ACQ_CRAFTED{"Blueprints", "Crafted By", "Crafted"};
constexpr ListSection ACQ_DROPS{"BlueprintDrops", "BP Discovery", "BP Disc."};
constexpr ListSection ACQ_REFINED{"RefiningRecipes", "Refined From", "Refined"};
constexpr ListSection USE_BLUEPRINTS{"Blueprints", "Blueprints", "Blueprints"};
constexpr ListSection USE_MISSIONS{"Missions", "Missions", "Missions"};
constexpr ListSection USE_VENDORS{"VendorOffers", "Vendor Currency", "Vendor"};
constexpr ListSection USE_REFINING{"RefiningRecipes", "Refining", "Refined"};

}  // namespace

QWidget* build_acquisition_tab(const Json& reply, const ListTabContext& context) {
    const EntityClick& click = context.on_entity;
    std::vector<std::pair<const ListSection*, std::vector<QWidget*>>> sections;
    auto& vendors = sections.emplace_back(&ACQ_VENDORS, std::vector<QWidget*>{}).second;
    for (const Json& offer : list_member(reply, ACQ_VENDORS.key)) {
        std::string info = truthy(deep_get(offer, "IsLimited")) ? " (Ltd)" : "";
        info += planet_suffix(offer, "Vendor", " \u2014 ");
        vendors.push_back(
            link_row(name_or_unknown(deep_get(offer, "Vendor", "Name")), info, "Vendor", click));
    }
    auto& loots = sections.emplace_back(&ACQ_LOOTS, std::vector<QWidget*>{}).second;
    for (const Json& loot : list_member(reply, ACQ_LOOTS.key)) {
        const std::string frequency = string_or_number_text(deep_get(loot, "Frequency"));
        loots.push_back(link_row(name_or_unknown(deep_get(loot, "Mob", "Name")),
                                 join({string_or_number_text(deep_get(loot, "Maturity", "Name")),
                                       frequency.empty() ? "" : "(" + frequency + ")"},
                                      " "),
                                 "Mob", click));
    }
    auto& market = sections.emplace_back(&ACQ_MARKET, std::vector<QWidget*>{}).second;
    for (const Json& listing : list_member(reply, ACQ_MARKET.key)) {
        const Json& markup = deep_get(listing, "Markup");
        std::string info = number_or_zero(markup) != 0 ? " " + fv(markup, 0) + "%" : "";
        info += planet_suffix(listing, "Shop", " \u2014 ");
        market.push_back(acq_row(ui::qs(name_or_unknown(deep_get(listing, "Shop", "Name"))), ui::qs(info)));
    }
    auto& crafted = sections.emplace_back(&ACQ_CRAFTED, std::vector<QWidget*>{}).second;
    for (const Json& blueprint : list_member(reply, ACQ_CRAFTED.key)) {
        const std::string profession = string_or_number_text(deep_get(blueprint, "Profession", "Name"));
        crafted.push_back(
            link_row(name_or_unknown(deep_get(blueprint, "Name")),
                     join({level_text(blueprint), profession.empty() ? "" : "(" + profession + ")"}, " "),
                     "Blueprint", click));
    }
    auto& drops = sections.emplace_back(&ACQ_DROPS, std::vector<QWidget*>{}).second;
    for (const Json& blueprint : list_member(reply, ACQ_DROPS.key))
        drops.push_back(link_row(name_or_unknown(deep_get(blueprint, "Name")), level_text(blueprint),
                                 "Blueprint", click));
    auto& refined = sections.emplace_back(&ACQ_REFINED, std::vector<QWidget*>{}).second;
    for (const Json& recipe : list_member(reply, ACQ_REFINED.key)) {
        for (const Json& ingredient : list_member(recipe, "Ingredients"))
            refined.push_back(
                link_row(name_or_unknown(deep_get(ingredient, "Item", "Name")), amount_text(ingredient),
                         type_or_material(deep_get(ingredient, "Item", "Properties", "Type")), click));
    }
    return sectioned_list(sections, context, "No acquisition data", "Create a sell order on the Exchange");
}

QWidget* build_usage_tab(const Json& reply, const ListTabContext& context) {
    const EntityClick& click = context.on_entity;
    std::vector<std::pair<const ListSection*, std::vector<QWidget*>>> sections;
    auto& blueprints = sections.emplace_back(&USE_BLUEPRINTS, std::vector<QWidget*>{}).second;
    for (const Json& blueprint : list_member(reply, USE_BLUEPRINTS.key))
        blueprints.push_back(link_row(name_or_unknown(deep_get(blueprint, "Name")),
                                      join({level_text(blueprint), amount_text(blueprint)}, " "), "Blueprint",
                                      click));
    auto& missions = sections.emplace_back(&USE_MISSIONS, std::vector<QWidget*>{}).second;
    for (const Json& mission : list_member(reply, USE_MISSIONS.key)) {
        const std::string planet = string_or_number_text(deep_get(mission, "Planet", "Name"));
        missions.push_back(link_row(name_or_unknown(deep_get(mission, "Name")),
                                    join({string_or_number_text(deep_get(mission, "Properties", "Type")),
                                          planet.empty() ? "" : "(" + planet + ")"},
                                         " "),
                                    "Mission", click));
    }
    auto& vendors = sections.emplace_back(&USE_VENDORS, std::vector<QWidget*>{}).second;
    for (const Json& offer : list_member(reply, USE_VENDORS.key)) {
        const Json& prices = list_member(offer, "Prices");
        if (prices.empty()) continue;
        const std::string planet = string_or_number_text(deep_get(offer, "Vendor", "Planet", "Name"));
        vendors.push_back(link_row(name_or_unknown(deep_get(offer, "Vendor", "Name")),
                                   planet.empty() ? "" : "\u2014 " + planet, "Vendor", click));
        for (const Json& price : prices) {
            const std::string item = string_or_number_text(deep_get(price, "Item", "Name"));
            if (item.empty()) continue;
            vendors.push_back(
                acq_row(ui::qs("  \u2192 " + item), ui::qs(amount_text(price)),
                        ref(item, type_or_material(deep_get(price, "Item", "Properties", "Type"))), click));
        }
    }
    auto& refining = sections.emplace_back(&USE_REFINING, std::vector<QWidget*>{}).second;
    for (const Json& recipe : list_member(reply, USE_REFINING.key))
        refining.push_back(link_row(name_or_unknown(deep_get(recipe, "Product", "Name")), amount_text(recipe),
                                    type_or_material(deep_get(recipe, "Product", "Properties", "Type")),
                                    click));
    return sectioned_list(sections, context, "No usage data", "Create a buy order on the Exchange");
}

QWidget* build_description_content(const QString& text, platform::UrlOpener* opener) {
    auto [page, layout] = details_container();
    auto* label = new QLabel();
    label->setObjectName("detailDescription");
    label->setWordWrap(true);
    label->setStyleSheet(QString("color: %1; font-size: 12px; background: transparent;").arg(TEXT_COLOR));
    label->setOpenExternalLinks(false);
    if (Qt::mightBeRichText(text)) {
        label->setTextFormat(Qt::RichText);
        label->setText(ui::sanitized_rich_text(text, ui::description_rich_text_policy()));
        QObject::connect(label, &QLabel::linkActivated, label, [opener](const QString& link) {
            if (opener != nullptr) ui::open_web_link(*opener, link.toStdString());
        });
    } else {
        ui::show_plain(label, text);
    }
    layout->addWidget(label);
    return finish(page, layout);
}

namespace {

// The map tab lives with the card, which owns its fetch and arrival. Entries
// with an Id seen before replace the earlier one in its place.
Json merge_by_id(std::initializer_list<const Json*> lists) {
    Json merged = Json::array();
    std::unordered_map<int64_t, size_t> position;
    for (const Json* list : lists) {
        if (list == nullptr || !list->is_array()) continue;
        for (const Json& entry : *list) {
            const Json& id = data::deep_get(entry, "Id");
            if (id.is_number_integer()) {
                const auto [it, fresh] = position.emplace(id.get<int64_t>(), merged.size());
                if (!fresh) {
                    merged[it->second] = entry;
                    continue;
                }
            }
            merged.push_back(entry);
        }
    }
    return merged;
}

}  // namespace

QWidget* DetailOverlayWidget::build_map_content(const Json& record) {
    auto* content = new QWidget();
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const std::string planet = string_or_number_text(deep_get(record, "Planet", "Name"));
    const Json& coordinates = deep_get(record, "Properties", "Coordinates");
    const Json& lon = deep_get(coordinates, "Longitude");
    const Json& lat = deep_get(coordinates, "Latitude");
    if (!lon.is_null() && !lat.is_null()) {
        auto* header = new QWidget();
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(6, 2, 6, 2);
        row->setSpacing(4);
        row->addWidget(small_label(ui::qs(planet + "  " + fv(lon, 0) + ", " + fv(lat, 0)),
                                   QString("color: %1; font-size: 10px;").arg(TEXT_DIM)));
        row->addStretch(1);
        const std::string name = string_or_number_text(deep_get(record, "Name"));
        row->addWidget(overlay_waypoint_btn(planet, coordinates, name));
        row->addWidget(overlay_map_btn(planet, deep_get(record, "Id")));
        layout->addWidget(header);
    }
    auto* canvas = new ui::MapCanvas();
    canvas->setObjectName("detailMapCanvas");
    canvas->setMinimumHeight(200);
    canvas->hide();
    connect(canvas, &ui::MapCanvas::location_clicked, this, &DetailOverlayWidget::on_map_location_clicked);
    layout->addWidget(canvas, 1);
    auto* loading = small_label(planet.empty() ? "No planet data" : "Loading map...",
                                QString("color: %1; font-size: 11px;").arg(TEXT_DIM));
    loading->setObjectName("detailPlaceholder");
    loading->setAlignment(Qt::AlignCenter);
    layout->addWidget(loading);
    layout->addStretch(1);
    map_canvas_ = canvas;
    map_loading_ = loading;
    if (!planet.empty()) fetch_map_data(planet);
    return content;
}

void DetailOverlayWidget::fetch_map_data(const std::string& planet) {
    if (!data_client_) return;
    QPointer<DetailOverlayWidget> self(this);
    QPointer<ui::MapCanvas> canvas(map_canvas_);
    start_thread(
        "detail-overlay-map",
        [client = data_client_, planet, base = site_base_url(config_), self, canvas] {
            // A load that ends without a map says why in place of "Loading map...".
            const auto fail = [&](const std::string& message) {
                ui::post_to_gui(self,
                                [text = QString::fromStdString(message), canvas](DetailOverlayWidget& card) {
                                    if (card.map_canvas_ != canvas || !card.map_loading_) return;
                                    ui::show_plain(card.map_loading_, text);
                                });
            };
            const api::SharedJson planets = client->get_planets();
            const auto failure = client->last_failure();
            const Json* found = nullptr;
            if (planets && planets->is_array()) {
                for (const Json& record : *planets)
                    if (string_or_number_text(deep_get(record, "Name")) == planet) {
                        found = &record;
                        break;
                    }
            }
            if (found == nullptr) {
                return fail(failure ? api::failure_message("Failed to load map", *failure)
                                    : "Failed to load map: the planet is not in the planet list");
            }
            const api::SharedJson locations = client->get_locations_for_planet(planet);
            const api::SharedJson areas = client->get_areas_for_planet(planet);
            const api::SharedJson spawns = client->get_mobspawns_for_planet(planet);
            auto merged =
                std::make_shared<const Json>(merge_by_id({locations.get(), areas.get(), spawns.get()}));
            const std::filesystem::path folder = client->cache_dir() / std::string(ui::IMAGE_CACHE_DIR);
            std::error_code ignored;
            std::filesystem::create_directories(folder, ignored);
            ui::PlanetImageCache cache(folder, [base] { return base; });
            ui::PlanetImageResult result = cache.load(ui::planet_slug(planet));
            if (!result.image)
                return fail("Failed to load map: " +
                            (result.error.empty() ? std::string("no picture") : result.error));
            // The levels travel with the picture, so the canvas finds them made.
            ui::post_to_gui(self, [planet_record = *found, image = *result.image, levels = result.levels,
                                   merged, canvas](DetailOverlayWidget& card) {
                if (card.map_canvas_ != canvas) return;
                card.on_map_data_ready(planet_record, image, merged);
            });
        },
        true);
}

void DetailOverlayWidget::on_map_data_ready(const Json& planet, const QImage& image,
                                            const std::shared_ptr<const Json>& locations) {
    if (!map_canvas_) return;
    map_canvas_->set_planet(planet, image, locations);
    if (full_record_) {
        map_canvas_->center_on(*full_record_, 1.5);
        const Json& id = deep_get(*full_record_, "Id");
        if (id.is_number_integer()) map_canvas_->set_selected(id.get<int64_t>());
    }
    map_canvas_->show();
    if (map_loading_) map_loading_->hide();
}

void DetailOverlayWidget::on_map_location_clicked(const Json& location) {
    const std::string name = string_or_number_text(deep_get(location, "Name"));
    if (name.empty()) return;
    std::string type = string_or_number_text(deep_get(location, "Type"));
    if (type.empty()) type = "Location";
    entity_click_handler(ref(name, type), entity_click(), Qt::LeftButton);
}

}  // namespace vardant::overlay::item_card
