/*
 * Builds the page of one mob from its JSON: infobox cards first, then the Maturities, Locations
 * and Loots articles, each left out when its array is missing or empty. Maturities goes through
 * the shared article table, while the other two are made by hand because their cells hold badges
 * and buttons: build_styled_table() creates the grid, the caller fills it, finish_table() sets its
 * sizes. Badges in these tables get their look from a tone number, an index into table_tones()
 * that the table's style sheet and the badge labels must share. Table icons come from one cache.
 */
#include "client/ui/pages/wiki/mob_view.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <nlohmann/json.hpp>

#include "client/core/json_text.h"
#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_mobs.h"
#include "client/data/wiki_record.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/page_base.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/pages/wiki/section_tables.h"
#include "client/ui/theme.h"
#include "client/ui/ui_wiring.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

using data::deep_get;

constexpr int kIconButtonSize = 20;
constexpr int kIconSize = 14;
// Both the key asked of get_damage_groups() and the start of each grid's title, in the order the
// grids are added.
constexpr std::array<const char*, 3> kAttackNames{"Primary", "Secondary", "Tertiary"};

// The badge's look in colours `fg` on `bg`, as style sheet declarations.
QString badge_look(const QString& fg, const QString& bg) {
    // Declarations without a selector, so that make_badge() can wrap them in a plain QLabel rule
    // and table_badge_rules() in one rule per tone.
    return QStringLiteral(
               "color: %1; background: %2; font-size: 11px; font-weight: 500; border-radius: 4px; "
               "padding: 2px 8px; border: none;")
        .arg(fg, bg);
}

// Every colour pair the tables' badges use, once. A table states their looks
// in its one style sheet: a sheet of its own per badge would be parsed for
// each of the hundreds of badges a large mob has.
const std::vector<data::BadgeColors>& table_tones() {
    // Built on first use and constant from then on. The position of a pair is its tone number, so
    // the rules and the badges agree because both look it up in this list.
    static const std::vector<data::BadgeColors> tones = [] {
        std::vector<data::BadgeColors> all;
        const auto add = [&all](const data::BadgeColors& colors) {
            const bool known = std::any_of(all.begin(), all.end(), [&](const data::BadgeColors& tone) {
                return tone.fg == colors.fg && tone.bg == colors.bg;
            });
            // Styles that share both colours share one entry: pairs A, B, A give two tones, 0 for
            // A and 1 for B.
            if (!known) all.push_back(colors);
        };
        for (const auto& band : data::DIFFICULTY_BANDS) add(band.colors);
        for (const auto& density : data::DENSITY_STYLES) add(density.colors);
        for (const auto& frequency : data::FREQUENCY_STYLES) add(frequency.colors);
        return all;
    }();
    return tones;
}

QString table_badge_rules() {
    QString rules;
    const auto& tones = table_tones();
    for (size_t i = 0; i < tones.size(); ++i) {
        // The first tone becomes QLabel[tone="0"] { ... }, which matches the labels whose "tone"
        // property put_badge() set to 0. The look is inserted last, so its text is not searched
        // for place markers.
        rules += QStringLiteral("QLabel[tone=\"%1\"] { %2 }")
                     .arg(i)
                     .arg(badge_look(qs(tones[i].fg), qs(tones[i].bg)));
    }
    return rules;
}

// Icons of the plain tables, rendered once per shape and colour: a table of
// fifty spawns would otherwise render a hundred of them. Dropped with the
// application, since pixmaps must not outlive it.
QIcon table_icon(const char* shape, const char* color) {
    // A pointer rather than a static map, because a static would be destroyed after main() has
    // returned, too late for pixmaps. Setting it back to null in the post routine lets a later
    // call start a new map and register its removal again. There is no lock, so callers must stay
    // on the GUI thread.
    static QHash<QString, QIcon>* cache = nullptr;
    if (!cache) {
        cache = new QHash<QString, QIcon>();
        qAddPostRoutine([] {
            delete cache;
            cache = nullptr;
        });
    }
    // The size is not part of the key, since each icon here is rendered at kIconSize; a second
    // size would have to join the key or it would get the wrong icon.
    const QString key = QString::fromUtf8(shape) + QString::fromUtf8(color);
    auto found = cache->find(key);
    if (found == cache->end())
        found = cache->insert(key,
                              icons::svg_icon(QString::fromUtf8(shape), QString::fromUtf8(color), kIconSize));
    return *found;
}

void style_icon_button(QToolButton* button) {
    button->setFixedSize(kIconButtonSize, kIconButtonSize);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setCursor(Qt::PointingHandCursor);
}

// A cell widget holding a badge at the left or an icon button in the middle.
QWidget* cell_holder(QWidget* content, QWidget* parent, bool centred = false) {
    auto* holder = new QWidget(parent);
    // Lets the row's own background, alternating colour included, show around the badge or button.
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(holder);
    // The 10 pixels equal the side padding that build_styled_table() gives its items, which keeps
    // badges roughly in line with the text of other cells.
    layout->setContentsMargins(centred ? 0 : 10, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content, 0, centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (!centred) layout->addStretch(1);
    return holder;
}

QTableWidgetItem* text_cell(const QString& text) {
    auto* cell = new QTableWidgetItem(text);
    // Leaves out the selectable and editable flags. Enabled has to stay, because a disabled cell
    // would not report the double click that the Loots table listens for.
    cell->setFlags(Qt::ItemIsEnabled);
    return cell;
}

// A badge whose look comes from the table's style sheet.
void put_badge(QTableWidget* table, int row, int column, const data::BadgeColors& colors,
               std::string_view label) {
    // The colours must be one of the pairs in table_tones(). For a pair that is not there the
    // search ends at the list's size, a number no rule matches, so a new source of badge colours
    // has to be added to that list as well.
    const auto& tones = table_tones();
    const auto tone = std::find_if(tones.begin(), tones.end(), [&](const data::BadgeColors& known) {
        return known.fg == colors.fg && known.bg == colors.bg;
    });
    auto* badge = new QLabel();
    show_plain(badge, qs(label));
    badge->setAlignment(Qt::AlignCenter);
    // Set before the badge joins the table, so the property is already there when the table's
    // style sheet is first applied to it. Changing it later would need the style to be polished
    // again.
    badge->setProperty("tone", static_cast<int>(tone - tones.begin()));
    table->setCellWidget(row, column, cell_holder(badge, table));
}

// Only null counts as absent; 0 is formatted like other numbers, unlike in fixed_nonzero().
QString fixed_or(const Json& value, int decimals, const QString& absent) {
    return value.is_null() ? absent : QString::fromStdString(data::fv(value, decimals));
}

// "-" for nothing and for 0, else the value with `decimals` places.
Json fixed_nonzero(const Json& value, int decimals) {
    // A value that number_value() cannot read as a number is treated like a missing one.
    const auto number = data::number_value(value);
    if (!number || *number == 0.0) return "-";
    return data::fv(value, decimals);
}

}  // namespace

// Carries a style sheet of its own and so depends on no parent's rules, at the cost of one parse
// per badge. For the many badges inside tables, put_badge() is the cheaper way.
QLabel* make_badge(const QString& text, const QString& fg, const QString& bg, QWidget* parent) {
    auto* badge = new QLabel(parent);
    show_plain(badge, text);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel { %1 }").arg(badge_look(fg, bg)));
    return badge;
}

WaypointIconButton::WaypointIconButton(const QString& waypoint, std::chrono::milliseconds restore,
                                       QWidget* parent)
    : QToolButton(parent), waypoint_(waypoint), restore_(restore) {
    setObjectName(QStringLiteral("copyWaypoint"));
    style_icon_button(this);
    setToolTip(plain_tooltip(waypoint));
    set_icon(false);
    // A click copies the waypoint, shows the check and arms a single-shot timer that brings the
    // copy icon back after restore_.
    connect(this, &QToolButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(waypoint_);
        set_icon(true);
        // The button is the timer's context: a button gone by then is never touched.
        QTimer::singleShot(restore_, this, [this] { set_icon(false); });
    });
}

void WaypointIconButton::set_icon(bool check) {
    // The flag and the icon are changed together here, so that showing_check_ tells which of the
    // two is on display.
    showing_check_ = check;
    setIcon(table_icon(check ? icons::CHECK : icons::COPY, check ? theme::SUCCESS : theme::TEXT_MUTED));
}

QToolButton* make_copy_button(const QString& waypoint, std::chrono::milliseconds restore, QWidget* parent) {
    return new WaypointIconButton(waypoint, restore, parent);
}

QToolButton* make_map_button(const Json& spawn_id, const QString& planet_name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("openOnMap"));
    style_icon_button(button);
    button->setIcon(table_icon(icons::MAPS, theme::TEXT_MUTED));
    button->setToolTip(QStringLiteral("Open on map"));
    // The id and the planet are captured by value because the click comes long after the loop that
    // made the button has ended. The navigation is looked up from the button at click time, when
    // the button already sits in the finished page; without one the click does nothing.
    QObject::connect(button, &QToolButton::clicked, button, [button, spawn_id, planet_name] {
        if (Navigation* door = find_navigation(button)) door->open_maps_page_at(planet_name, spawn_id);
    });
    return button;
}

// Returns a table with its rows in place but empty. The caller fills the cells and then calls
// finish_table(), which sets the column widths and the height.
QTableWidget* build_styled_table(const QStringList& headers, int row_count, QWidget* parent) {
    auto* table = new QTableWidget(row_count, static_cast<int>(headers.size()), parent);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setMouseTracking(true);
    // One sheet serves the table, its header and the widgets inside its cells, since style sheets
    // reach down to child widgets; hence the QToolButton rules and the badge rules appended at the
    // end. The transparent left border on items holds the 2 pixels that the accent border takes on
    // hover, so the text does not jump.
    table->setStyleSheet(
        QStringLiteral(
            "QTableWidget { background: %1; alternate-background-color: %2; border: 1px solid %3; "
            "border-radius: 6px; font-size: 13px; color: %4; }"
            "QTableWidget::item { padding: 4px 10px; border-bottom: 1px solid %3; "
            "border-left: 2px solid transparent; }"
            "QTableWidget::item:hover { background: rgba(96, 176, 255, 0.15); border-left: 2px solid %5; }"
            "QHeaderView::section { background: %6; color: %7; font-size: 11px; font-weight: 600; "
            "padding: 6px 10px; border: none; border-right: 1px solid %3; border-bottom: 1px solid %3; }"
            "QToolButton { color: %7; background: transparent; border: 1px solid %3; border-radius: 3px; "
            "padding: 0; } QToolButton:hover { background: %6; }")
            .arg(theme::SECONDARY, theme::PRIMARY, theme::BORDER, theme::TEXT, theme::ACCENT, theme::HOVER,
                 theme::TEXT_MUTED) +
        table_badge_rules());
    return table;
}

// A column listed in fixed_cols keeps its given width, even if it is also stretch_col; stretch_col
// takes the space left over, and the others fit their contents. With four columns, stretch_col 0
// and the entry {2, 90}, column 0 stretches, column 2 is 90 pixels wide, and columns 1 and 3
// follow their contents.
void finish_table(QTableWidget* table, int row_count, int stretch_col,
                  const std::vector<std::pair<int, int>>& fixed_cols) {
    QHeaderView* header = table->horizontalHeader();
    // Leaves the last column to the mode the loop gives it instead of letting it fill the spare
    // width.
    header->setStretchLastSection(false);
    for (int column = 0; column < table->columnCount(); ++column) {
        const auto fixed = std::find_if(fixed_cols.begin(), fixed_cols.end(),
                                        [column](const auto& entry) { return entry.first == column; });
        if (fixed != fixed_cols.end()) {
            header->setSectionResizeMode(column, QHeaderView::Fixed);
            header->resizeSection(column, fixed->second);
        } else {
            header->setSectionResizeMode(
                column, column == stretch_col ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
        }
    }
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(TABLE_ROW_HEIGHT);
    for (int row = 0; row < row_count; ++row) table->setRowHeight(row, TABLE_ROW_HEIGHT);
    // One row height for the header, one per row and 4 spare pixels: three rows ask for four row
    // heights plus 4. Beyond TABLE_MAX_HEIGHT the table stops growing and scrolls inside itself.
    table->setFixedHeight(std::min(TABLE_ROW_HEIGHT + TABLE_ROW_HEIGHT * row_count + 4, TABLE_MAX_HEIGHT));
}

MobDetailView::MobDetailView(DetailViewArgs args, QWidget* parent) : InfoDetailView(std::move(args), parent) {
    build();
}

void MobDetailView::build() {
    const Json& mob = item();
    const Json& type_value = deep_get(mob, "Type");
    add_picture_and_title(
        "mob", badge_and_subtitle(type_value.is_null() ? QStringLiteral("-")
                                                       : QString::fromStdString(data::plain_text(type_value)),
                                  name_text(deep_get(mob, "Planet"))));

    const data::MaturityStats stats = data::maturity_stats(mob);
    auto* headline = new InfoboxSection({}, true, infobox());
    // An average that is missing and one that is exactly 0 both read "N/A".
    const bool ratio = stats.hp_per_level && *stats.hp_per_level != 0.0;
    headline->add_row(new Tier1StatRow(
        QStringLiteral("Avg HP/Lvl"),
        ratio ? QString::fromStdString(data::fv(*stats.hp_per_level, 2)) : QStringLiteral("N/A"), headline));
    // Adds nothing for an absent range. Equal ends collapse into one figure under the singular
    // label: 5 and 5 give "Level" with 5, while 5 and 12 give "Level Range" with 5 - 12. Both ends
    // must hold numbers, since get<double>() throws on other JSON types.
    const auto add_range = [headline](const std::optional<data::ValueRange>& range, const QString& one,
                                      const QString& many) {
        if (!range) return;
        const QString low = QString::fromStdString(data::fmt_int(range->lowest));
        const QString high = QString::fromStdString(data::fmt_int(range->highest));
        if (range->lowest.get<double>() == range->highest.get<double>()) {
            headline->add_row(new Tier1StatRow(one, low, headline));
        } else {
            headline->add_row(new Tier1StatRow(many, low + QStringLiteral(" - ") + high, headline));
        }
    };
    add_range(stats.level, QStringLiteral("Level"), QStringLiteral("Level Range"));
    add_range(stats.health, QStringLiteral("HP"), QStringLiteral("HP Range"));
    add_section(headline);

    const QString type = name_text(deep_get(mob, "Type"));
    // An asteroid skips the attack rate, the ranges, the aggro timer, the skills and the damage
    // card. Sweatable, the codex card, the description and the three articles are handled as for
    // other mobs.
    const bool asteroid = type == QStringLiteral("Asteroid");
    auto* general = new InfoboxSection(QStringLiteral("General"), false, infobox());
    const QString species = name_text(deep_get(mob, "Species"));
    const QString planet = name_text(deep_get(mob, "Planet"));
    if (!species.isEmpty()) general->add_stat_row(QStringLiteral("Species"), species);
    if (!planet.isEmpty()) general->add_stat_row(QStringLiteral("Planet"), planet);
    general->add_stat_row(QStringLiteral("Type"), type.isEmpty() ? QStringLiteral("-") : type);
    const Json& properties = deep_get(mob, "Properties");
    if (!asteroid) {
        const Json& apm = deep_get(properties, "AttacksPerMinute");
        // Null alone hides this row and the two ranges, so a rate of 0 is still shown, whereas the
        // timer below is dropped for every falsy value. As null is ruled out first, the empty text
        // given to fixed_or() is not used.
        if (!apm.is_null()) general->add_stat_row(QStringLiteral("Attacks/Min"), fixed_or(apm, 1, {}));
        for (const auto& [key, label] :
             {std::pair{"AttackRange", "Attack Range"}, {"AggressionRange", "Aggro Range"}}) {
            const Json& range = deep_get(properties, key);
            if (!range.is_null())
                general->add_stat_row(QString::fromUtf8(label), fixed_or(range, 1, {}) + QStringLiteral("m"));
        }
        const Json& timer = deep_get(properties, "AggressionTimer");
        if (!data::is_falsy(timer))
            general->add_stat_row(QStringLiteral("Aggro Timer"),
                                  QString::fromStdString(data::plain_text(timer)));
    }
    const Json& sweatable = deep_get(properties, "IsSweatable");
    StatRowOptions sweat_options;
    // Taken from the same formatted word the row shows, so the highlight and the text cannot
    // disagree.
    sweat_options.highlight = data::fmt_bool(sweatable) == "Yes";
    general->add_stat_row(QStringLiteral("Sweatable"), QString::fromStdString(data::fmt_bool(sweatable)),
                          sweat_options);
    add_section(general);

    if (!asteroid) {
        const std::vector<std::pair<QString, QString>> professions{
            {QStringLiteral("Defense"), name_text(deep_get(mob, "DefensiveProfession"))},
            {QStringLiteral("Scanning"),
             name_text(deep_get(mob, "Species", "Properties", "ScanningProfession"))},
            {QStringLiteral("Looting"),
             name_text(deep_get(mob, "Species", "Properties", "LootingProfession"))}};
        // Checked before the card is made, so that a mob without a named profession does not get
        // an empty Skills card.
        if (std::any_of(professions.begin(), professions.end(),
                        [](const auto& p) { return !p.second.isEmpty(); })) {
            auto* skills = new InfoboxSection(QStringLiteral("Skills"), false, infobox());
            for (const auto& [label, profession] : professions) {
                if (!profession.isEmpty())
                    skills->add_row(linked_stat_row(label, profession, "Profession", {}, skills));
            }
            add_section(skills);
        }
        add_damage_card();
    }
    const Json& codex = deep_get(mob, "Species", "Properties", "CodexType");
    if (!codex.is_null()) {
        auto* card = new InfoboxSection(QStringLiteral("Codex"), false, infobox());
        card->add_stat_row(QStringLiteral("Type"), QString::fromStdString(data::plain_text(codex)));
        add_section(card);
    }
    add_description();

    add_maturities_section();
    add_locations_section();
    add_loots_section();
}

// Adds one card for the three attacks, with one grid per group of maturities that
// get_damage_groups() returns.
void MobDetailView::add_damage_card() {
    const Json& maturities = deep_get(item(), "Maturities");
    if (!maturities.is_array() || maturities.empty()) return;
    InfoboxSection* card = nullptr;
    for (const char* attack : kAttackNames) {
        const auto groups = data::get_damage_groups(maturities, attack);
        if (!groups) continue;
        // Created by the first attack that has groups and reused by the next ones. If none has,
        // card stays null and no section is added.
        if (!card) card = new InfoboxSection(QStringLiteral("Damage Breakdown"), false, infobox());
        for (const auto& group : *groups) {
            // The total number of maturities goes along with the group's own, so the label can
            // depend on how much of the mob the group covers. An empty label leaves the bare
            // attack name; a label "A" gives "Primary (A)".
            const std::string label = data::format_maturity_label(group.maturities, maturities.size());
            QString title = QString::fromUtf8(attack);
            if (!label.empty())
                title += QStringLiteral(" (") + QString::fromStdString(label) + QStringLiteral(")");
            auto* grid = new MobDamageGridWidget(group.spread, title);
            grid->setAccessibleName(title);
            card->add_widget(grid);
        }
    }
    if (card) add_section(card);
}

void MobDetailView::add_maturities_section() {
    const Json& maturities = deep_get(item(), "Maturities");
    if (!maturities.is_array() || maturities.empty()) return;
    const std::string mob_name = name().toStdString();
    Json rows = Json::array();
    for (const Json& maturity : maturities) {
        const Json row = data::maturity_row(item(), mob_name, maturity);
        // Level and HP keep their JSON type, while HP/Lvl, Damage and Defense become formatted
        // text. Null turns into a dash in these five columns, but 0 does so only in Damage and
        // Defense.
        rows.push_back(
            {{"Name", row["MaturityName"]},
             {"Level", row["Level"].is_null() ? Json("-") : row["Level"]},
             {"HP", row["HP"].is_null() ? Json("-") : row["HP"]},
             {"HP/Lvl", row["HpPerLevel"].is_null() ? Json("-") : Json(data::fv(row["HpPerLevel"], 2))},
             {"Damage", fixed_nonzero(row["PrimaryDamage"], 1)},
             {"Defense", fixed_nonzero(row["Defense"], 1)}});
    }
    // Read now, because rows is moved away in the call below.
    const size_t count = rows.size();
    add_table_article(QStringLiteral("Maturities"), QString::number(count) + " maturities",
                      ArticleTable{{"Name", "Level", "HP", "HP/Lvl", "Damage", "Defense"},
                                   std::move(rows),
                                   true,
                                   std::pair{std::string("Level"), std::string("ASC")}},
                      {});
}

void MobDetailView::add_locations_section() {
    const Json& spawns = deep_get(item(), "Spawns");
    if (!spawns.is_array() || spawns.empty()) return;
    const int count = static_cast<int>(spawns.size());
    auto* section =
        new DataSection(QStringLiteral("Locations"), QString::number(count) + " locations", true, this);
    QTableWidget* table =
        build_styled_table({QStringLiteral("Location"), QStringLiteral("Maturities"),
                            QStringLiteral("Density"), QStringLiteral("Difficulty"), QString(), QString()},
                           count, section->body());
    table->setObjectName(QStringLiteral("Locations"));
    const std::string mob_name = name().toStdString();
    for (int row = 0; row < count; ++row) {
        const Json& spawn = spawns[static_cast<size_t>(row)];
        const Json& location = deep_get(spawn, "Location", "Name");
        // The location's name comes first, then the spawn's own name, and a dash when neither is a
        // string.
        const Json& raw_name = location.is_string() ? location : deep_get(spawn, "Name");
        const std::string raw = raw_name.is_string() ? raw_name.get<std::string>() : std::string("-");
        // An area name may list several mobs, which are joined again with commas: "A" and "B" give
        // "A, B". If the parser finds none, the raw name is shown as it stands.
        std::string mobs;
        for (const auto& name : data::parse_mob_area_name(raw)) mobs += (mobs.empty() ? "" : ", ") + name;
        table->setItem(row, 0, text_cell(QString::fromStdString(mobs.empty() ? raw : mobs)));
        // Asked for by mob name, since a spawn can belong to more than one mob and this page is
        // about one of them.
        table->setItem(row, 1,
                       text_cell(QString::fromStdString(data::spawn_maturities_for_mob(spawn, mob_name))));
        const Json& given_density = deep_get(spawn, "Properties", "Density");
        // The density under Properties takes precedence, and the spawn's own Density is used when
        // that one is null. A null style means the value is not a known density, so the cell gets
        // plain text instead of a badge.
        if (const auto* density =
                data::density_style(given_density.is_null() ? deep_get(spawn, "Density") : given_density)) {
            put_badge(table, row, 2, density->colors, density->label);
        } else {
            table->setItem(row, 2, text_cell(QStringLiteral("N/A")));
        }
        // The pair holds an index into DIFFICULTY_BANDS, used for the colours, and the label to
        // show. Colours from that table are among the tones, so the badge finds its rule.
        if (const auto difficulty = data::spawn_difficulty(spawn)) {
            put_badge(table, row, 3, data::DIFFICULTY_BANDS[static_cast<size_t>(difficulty->first)].colors,
                      difficulty->second);
        } else {
            table->setItem(row, 3, text_cell(QStringLiteral("N/A")));
        }
        // The waypoint text is built while the table is filled, so the button keeps a finished
        // string and needs nothing from the spawn when clicked.
        table->setCellWidget(
            row, 4,
            cell_holder(make_copy_button(QString::fromStdString(data::build_waypoint(spawn, mob_name)),
                                         args().timing.copy_icon_restore),
                        table, true));
        table->setCellWidget(
            row, 5,
            cell_holder(make_map_button(deep_get(spawn, "Id"), name_text(deep_get(spawn, "Planet"))), table,
                        true));
    }
    // Location takes the spare width and Maturities fits its text; the badge and button columns
    // have set widths.
    finish_table(
        table, count, 0,
        {{2, BADGE_COL_WIDTH}, {3, BADGE_COL_WIDTH}, {4, ICON_BUTTON_COL_WIDTH}, {5, ICON_BUTTON_COL_WIDTH}});
    section->set_content(table);
    add_article_section(section);
}

void MobDetailView::add_loots_section() {
    const Json& loots = deep_get(item(), "Loots");
    if (!loots.is_array() || loots.empty()) return;
    // Pointers into the item's own array, so sorting moves no JSON. They hold because the array is
    // not changed while this method runs.
    std::vector<const Json*> ordered;
    for (const Json& loot : loots) ordered.push_back(&loot);
    const auto rank = [](const Json* loot) {
        const Json& frequency = deep_get(*loot, "Frequency");
        // A frequency that is missing or not a string gets the rank kept for unlisted ones instead
        // of being looked up.
        return frequency.is_string() ? data::frequency_rank(frequency.get<std::string>())
                                     : data::UNLISTED_FREQUENCY_RANK;
    };
    // Lower ranks come first, and the stable sort keeps the record's order among equals: A, B, C
    // with ranks 2, 1, 2 become B, A, C.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const Json* a, const Json* b) { return rank(a) < rank(b); });

    const int count = static_cast<int>(ordered.size());
    auto* section = new DataSection(QStringLiteral("Loots"), QString::number(count) + " items", true, this);
    QTableWidget* table =
        build_styled_table({QStringLiteral("Item"), QStringLiteral("Frequency")}, count, section->body());
    table->setObjectName(QStringLiteral("Loots"));
    for (int row = 0; row < count; ++row) {
        const Json& loot = *ordered[static_cast<size_t>(row)];
        QString name = name_text(deep_get(loot, "Item"));
        // The linked item's name is preferred, then the loot entry's own, then a dash.
        if (name.isEmpty()) name = name_text(deep_get(loot, "Name"));
        auto* cell = text_cell(name.isEmpty() ? QStringLiteral("-") : name);
        cell->setForeground(QColor(QString::fromUtf8(theme::ACCENT)));
        const QString type = name_text(deep_get(loot, "Item", "Type"));
        // The type travels with the name cell, where the double-click handler below picks it up;
        // an entry without a type is taken for a Material.
        cell->setData(Qt::UserRole, type.isEmpty() ? QStringLiteral("Material") : type);
        table->setItem(row, 0, cell);
        const Json& frequency = deep_get(loot, "Frequency");
        // Null becomes an empty text and ends up as a dash. A frequency without a style of its own
        // is still shown, as plain text without a badge.
        const std::string text = frequency.is_null() ? std::string() : data::plain_text(frequency);
        if (const auto* style = data::frequency_style(text)) {
            put_badge(table, row, 1, style->colors, style->frequency);
        } else {
            table->setItem(row, 1,
                           text_cell(text.empty() ? QStringLiteral("-") : QString::fromStdString(text)));
        }
    }
    // The handler reads column 0 whichever column was hit, so a double click on the frequency
    // opens the same item. Name and type come from the cell, not from the JSON or the sorted
    // pointers, which are gone by then.
    connect(table, &QTableWidget::cellDoubleClicked, this, [this, table](int row, int) {
        const QTableWidgetItem* cell = table->item(row, 0);
        if (!cell) return;
        QString type = cell->data(Qt::UserRole).toString();
        if (type.isEmpty()) type = QStringLiteral("Material");
        emit entity_navigate(Json{{"Name", cell->text().toStdString()}, {"Type", type.toStdString()}});
    });
    finish_table(table, count, 0, {{1, BADGE_COL_WIDTH}});
    section->set_content(table);
    add_article_section(section);
}

}  // namespace vardant::ui
