/*
 * Builds the small widgets that the card's pages are made of: text rows, links, pills, map and
 * waypoint buttons, damage bars, badges and whole sections drawn from a record. A page usually
 * starts with details_container, is filled with rows and sections, and ends with finish. Widgets
 * are made without a parent and get one when a layout takes them, so a caller that adds one
 * nowhere must delete it. Linked rows share one path: make_entity_link watches the label, and
 * entity_click_handler passes a copy of the entity to the card's callback.
 */
#include "client/overlay/item_card/detail_rows.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/overlay/item_card/detail_overlay.h"
#include "client/platform/url_opener.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/ui_wiring.h"
#include "client/ui/utf8_text.h"
#include "client/ui/widgets/flow_layout.h"
#include "client/ui/widgets/mob_areas.h"

namespace vardant::overlay::item_card {

using data::deep_get;

const char COPY_SVG[] =
    R"(<path d="M16 1H4c-1.1 0-2 .9-2 2v14h2V3h12V1zm3 4H8c-1.1 0-2 .9-2 2v14c0 1.1.9 2 2 2h11c1.1 0 2-.9 2-2V7c0-1.1-.9-2-2-2zm0 16H8V7h11v14z"/>)";
const char CHECK_SVG[] = R"(<path d="M9 16.2L4.8 12l-1.4 1.4L9 19 21 7l-1.4-1.4z"/>)";
const char TAB_MAP_SVG[] =
    R"(<path d="M20.5 3l-.16.03L15 5.1 9 3 3.36 4.9c-.21.07-.36.25-.36.48V20.5c0 .28.22.5.5.5l.16-.03L9 18.9l6 2.1 5.64-1.9c.21-.07.36-.25.36-.48V3.5c0-.28-.22-.5-.5-.5zM15 19l-6-2.11V5l6 2.11V19z"/>)";

namespace {

// Like BTN_STYLE of the card's palette, but with a darker, more transparent hover for buttons that
// sit among rows.
constexpr char ICON_BTN_STYLE[] =
    "QPushButton { background: transparent; border: none; border-radius: 3px; padding: 0px; }"
    " QPushButton:hover { background: rgba(50, 50, 70, 160); }";

// Text from records goes in through ui::show_plain and not the QLabel constructor: a QLabel left
// on its default Qt::AutoText draws text that looks like markup as rich text.
QLabel* plain_label(const QString& text, const QString& style) {
    auto* label = new QLabel();
    ui::show_plain(label, text);
    label->setStyleSheet(style);
    return label;
}

// Runs the entity click on every mouse press of the widget it watches.
class EntityLinkFilter : public QObject {
public:
    // Keeps its own copies of the entity and the callback, so the record the row was built from
    // may go away while the row still shows. The parent, the watched label, deletes the filter.
    EntityLinkFilter(Json entity, EntityClick on_click, QObject* parent)
        : QObject(parent), entity_(std::move(entity)), on_click_(std::move(on_click)) {}

    // Returning true eats the press, so it doesn't travel up to the card, where it would start a
    // drag or count as a title bar click. The second press of a double click arrives as a
    // different event type, so a double click runs the callback once. The cast is valid only under
    // this type test.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            entity_click_handler(entity_, on_click_, static_cast<QMouseEvent*>(event)->button());
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Json entity_;
    EntityClick on_click_;
};

// Both halves are needed: an object to open and a callback to open it with. Rows given neither
// fall back to plain text, with no hand cursor.
bool is_link(const Json& entity, const EntityClick& on_click) { return entity.is_object() && on_click; }

// The type must match an entry exactly, case included; an unknown type is drawn in the dim text
// colour instead of failing.
const char* damage_color(std::string_view type) {
    for (const auto& entry : ui::theme::DAMAGE_COLORS)
        if (entry.type == type) return entry.color;
    return TEXT_DIM;
}

}  // namespace

// Truth by content, not by type: null, false, 0, "" and empty lists or objects are false. A string
// is judged by length alone, so "0" and "false" are true.
bool truthy(const Json& value) {
    if (value.is_null()) return false;
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string() || value.is_array() || value.is_object()) return !value.empty();
    return true;
}

QLabel* section_label(const QString& text) {
    auto* label =
        plain_label(text.toUpper(), QString("color: %1; font-size: 10px; font-weight: bold;"
                                            " letter-spacing: 0.5px; margin-top: 4px; margin-bottom: 1px;"
                                            " background: transparent;")
                                        .arg(SECTION_COLOR));
    label->setObjectName(SECTION_NAME);
    return label;
}

void heading(QVBoxLayout* layout, const char* text) { layout->addWidget(section_label(text)); }

// Call it last. The stretch takes the spare height and keeps the rows at the top of the page; rows
// added after it would sink to the bottom.
QWidget* finish(QWidget* page, QVBoxLayout* layout) {
    layout->addStretch(1);
    return page;
}

bool non_empty_list(const Json& value) { return value.is_array() && !value.empty(); }

// Passes on a reference, not a copy, so `record` must stay alive while the result is used.
const Json& economy(const Json& record, const char* key) {
    return data::deep_get(record, "Properties", "Economy", key);
}

// The mark for a new card goes on a copy, so the stored entity stays unmarked and a later left
// click on the same row still browses in place. The entity should be an object or null: setting a
// key on another JSON type throws. Every button but the middle one acts as a plain click.
void entity_click_handler(const Json& entity, const EntityClick& callback, Qt::MouseButton button) {
    if (!callback) return;
    Json copy = entity;
    if (button == Qt::MiddleButton) copy["_force_new"] = true;
    callback(copy);
}

// Does not check the arguments; the row builders call it only after is_link. On a second call for
// the same label the newer link wins, since Qt runs the last installed filter first and that one
// eats the press.
void make_entity_link(QLabel* label, const Json& entity, const EntityClick& on_click) {
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(new EntityLinkFilter(entity, on_click, label));
}

// A link's accent colour beats label_color, which beats the dim default. The value gets all the
// width left over and is aligned right, so the values of stacked rows line up at the edge.
QWidget* stat_row(const QString& label, const QString& value, const char* label_color, bool highlight,
                  const Json& entity, const EntityClick& on_click) {
    auto* row = new QWidget();
    row->setObjectName(ROW_NAME);
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    const bool linked = is_link(entity, on_click);
    const char* color = linked ? ACCENT : (label_color != nullptr ? label_color : TEXT_DIM);
    auto* name =
        plain_label(label, QString("color: %1; font-size: 12px; background: transparent;").arg(color));
    name->setObjectName(ROW_LABEL_NAME);
    if (linked) make_entity_link(name, entity, on_click);
    layout->addWidget(name);
    auto* shown =
        plain_label(value, QString("color: %1; font-size: 12px; font-weight: bold; background: transparent;")
                               .arg(highlight ? HIGHLIGHT_COLOR : TEXT_BRIGHT));
    shown->setObjectName(ROW_VALUE_NAME);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(shown, 1);
    return row;
}

// Unlike stat_row, the info follows the name directly and the stretch takes the rest of the width.
// Empty info adds no second label, so no stray spacing is left behind the name.
QWidget* acq_row(const QString& name, const QString& info, const Json& entity, const EntityClick& on_click,
                 const char* info_color) {
    auto* row = new QWidget();
    row->setObjectName(ROW_NAME);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->setSpacing(4);
    const bool linked = is_link(entity, on_click);
    auto* shown = plain_label(
        name,
        QString("color: %1; font-size: 12px; background: transparent;").arg(linked ? ACCENT : TEXT_COLOR));
    shown->setObjectName(ROW_LABEL_NAME);
    if (linked) make_entity_link(shown, entity, on_click);
    layout->addWidget(shown);
    if (!info.isEmpty()) {
        auto* detail = plain_label(info, QString("color: %1; font-size: 11px; background: transparent;")
                                             .arg(info_color != nullptr ? info_color : TEXT_DIM));
        detail->setObjectName(ROW_VALUE_NAME);
        layout->addWidget(detail);
    }
    layout->addStretch(1);
    return row;
}

// Either the area or the target may be deleted while the pill lives, for example when a page is
// rebuilt, so both are held as QPointers and tested on each click. Qt scrolls only to a widget
// inside the area's content, but as this is looked up at click time the pill can be made before
// the content is put in.
QPushButton* sub_nav_pill(const QString& label, QScrollArea* scroll_area, QWidget* target) {
    auto* pill = new QPushButton(label);
    pill->setObjectName("detailPill");
    pill->setCursor(Qt::PointingHandCursor);
    pill->setStyleSheet(QString("QPushButton { background: %1; color: %2; font-size: 10px; border: none;"
                                " border-radius: 8px; padding: 2px 6px; }"
                                " QPushButton:hover { background: %3; color: %4; }")
                            .arg(BADGE_BG, TEXT_DIM, TAB_ACTIVE_BG, ACCENT));
    QPointer<QScrollArea> area(scroll_area);
    QPointer<QWidget> goal(target);
    QObject::connect(pill, &QPushButton::clicked, pill, [area, goal] {
        // Keeps 10 pixels above or below the target in view, so its heading doesn't stick to the
        // edge.
        if (area && goal) area->ensureWidgetVisible(goal, 0, 10);
    });
    return pill;
}

QWidget* sub_nav_bar(const std::vector<std::pair<QString, QWidget*>>& pills, QScrollArea* scroll_area) {
    auto* bar = new QWidget();
    // The pills wrap to a second row in a card too narrow for all of them.
    auto* layout = new ui::FlowLayout(bar, 4);
    layout->setContentsMargins(0, 2, 0, 4);
    for (const auto& [label, target] : pills) layout->addWidget(sub_nav_pill(label, scroll_area, target));
    return bar;
}

// The text is centred across the page only: the stretch below it holds it near the top, however
// tall the page is.
QWidget* make_centered_label(const QString& text) {
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* label =
        plain_label(text, QString("color: %1; font-size: 12px; background: transparent;").arg(TEXT_DIM));
    label->setObjectName("detailPlaceholder");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch(1);
    return page;
}

// The address is copied but the opener is held by reference, so the opener must outlive the
// button. Callers with a null opener can't use this function.
QPushButton* make_exchange_link(const QString& text, const std::string& url, platform::UrlOpener& opener) {
    auto* link = new QPushButton(text);
    link->setObjectName("detailExchangeLink");
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QString("QPushButton { color: %1; font-size: 11px; border: none; background: transparent; }")
            .arg(ACCENT));
    QObject::connect(link, &QPushButton::clicked, link, [&opener, url] { ui::open_web_link(opener, url); });
    return link;
}

// The layout belongs to the page; the pair only spares the caller from asking for it back. Fill
// the layout, then end with finish.
std::pair<QWidget*, QVBoxLayout*> details_container() {
    auto* page = new QWidget();
    page->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(1);
    return {page, layout};
}

// Builds the chat command in the order planet, longitude, latitude, altitude, name. A coordinate
// that is missing or not a number is replaced: 0 for longitude and latitude, 100 for altitude. So
// a place known only by longitude and latitude still gives a full command, with 100 in fourth
// place.
std::string waypoint_text(const std::string& planet, const Json& coordinates, const std::string& name) {
    const Json& lon = deep_get(coordinates, "Longitude");
    const Json& lat = deep_get(coordinates, "Latitude");
    const Json& alt = deep_get(coordinates, "Altitude");
    auto whole = [](const Json& value, double fallback) {
        return data::fv(data::number_value(value) ? value : Json(fallback), 0);
    };
    return "/wp [" + planet + ", " + whole(lon, 0) + ", " + whole(lat, 0) + ", " + whole(alt, 100) + ", " +
           name + "]";
}

namespace {
QPushButton* small_icon_button() {
    auto* button = new QPushButton();
    button->setFixedSize(20, 18);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(ICON_BTN_STYLE);
    button->setIconSize(QSize(14, 14));
    return button;
}
}  // namespace

// The command is built once, with the button, so the tooltip and the copied text are the same and
// later changes to the record don't reach it.
QPushButton* overlay_waypoint_btn(const std::string& planet, const Json& coordinates, const std::string& name,
                                  const DetailTiming& timing) {
    const QString text = QString::fromStdString(waypoint_text(planet, coordinates, name));
    auto* button = small_icon_button();
    button->setObjectName("detailWaypoint");
    button->setIcon(ui::icons::svg_icon(COPY_SVG, TEXT_DIM, 14));
    button->setToolTip(ui::plain_tooltip(text));
    // A child of the button, so a pending restore dies with it. Starting a running QTimer restarts
    // it: a second click during the feedback keeps the check mark for a full interval from that
    // click.
    auto* restore = new QTimer(button);
    restore->setSingleShot(true);
    restore->setInterval(timing.copied_feedback);
    QObject::connect(restore, &QTimer::timeout, button,
                     [button] { button->setIcon(ui::icons::svg_icon(COPY_SVG, TEXT_DIM, 14)); });
    QObject::connect(button, &QPushButton::clicked, button, [button, restore, text] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
        button->setIcon(ui::icons::svg_icon(CHECK_SVG, SUCCESS_COLOR, 14));
        // Mirrors the icon as a readable property, since an icon can't easily be compared; the
        // second timeout handler below sets it back.
        button->setProperty("copied", true);
        restore->start();
    });
    QObject::connect(restore, &QTimer::timeout, button, [button] { button->setProperty("copied", false); });
    return button;
}

// Does nothing without a planet name or a numeric, non-zero id. The door is looked up from `from`
// at click time, because a fresh button has no parent yet and could not reach its card. It may
// also be null, when the card was given no navigation.
void open_location_on_map(QWidget* from, const std::string& planet, const Json& location_id) {
    const auto id = data::number_value(location_id);
    if (planet.empty() || !id || *id == 0) return;
    if (ui::Navigation* door = ui::find_navigation(from))
        door->show_location(planet, static_cast<int64_t>(*id));
}

// The handler keeps its own copies of planet and id, so the record need not outlive the button.
QPushButton* overlay_map_btn(const std::string& planet, const Json& location_id) {
    auto* button = small_icon_button();
    button->setObjectName("detailMapButton");
    button->setIcon(ui::icons::svg_icon(TAB_MAP_SVG, TEXT_DIM, 14));
    button->setToolTip("Open on map");
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, planet, location_id] { open_location_on_map(button, planet, location_id); });
    return button;
}

// Splits a bar into 100 parts, filled and rest, for use as layout stretches. 30 of a maximum of 80
// is 37.5, floored to 37, which leaves 63. 0.2 of 80 floors to 0 but is raised to 1, so a small
// value stays visible. A value equal to the maximum gives 100 and 0. A maximum of 0 or less gives
// 1 and 99 and avoids the division.
std::pair<int, int> bar_stretch(double value, double max) {
    const int fill = max > 0 ? std::max(1, static_cast<int>(std::floor(value / max * 100.0))) : 1;
    return {fill, std::max(0, 100 - fill)};
}

// Bars are scaled to the largest value, not to the total, so the strongest type fills its track.
// Rows follow the order of DAMAGE_TYPES and skip types that are missing, not numeric, zero or
// negative. percent_mode only puts a % behind each row's number: it converts nothing and leaves
// the total row as it is.
QWidget* overlay_damage_bars(const Json& spread, const QString& label, bool percent_mode, bool show_total) {
    auto* column = new QWidget();
    column->setObjectName("detailBars");
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(3);
    if (!label.isEmpty()) {
        auto* caption = plain_label(label, QString("color: %1; font-size: 10px; font-weight: 600;"
                                                   " letter-spacing: 0.5px; background: transparent;")
                                               .arg(TEXT_DIM));
        caption->setObjectName("detailCaption");
        layout->addWidget(caption);
    }
    std::vector<std::pair<std::string_view, double>> active;
    for (std::string_view type : data::DAMAGE_TYPES) {
        const auto value = spread.is_object() ? data::number_value(deep_get(spread, type)) : std::nullopt;
        if (value && *value > 0) active.emplace_back(type, *value);
    }
    // A spread with nothing to show, or one that isn't an object, still gives a valid widget that
    // can be added: just the caption, or nothing.
    if (active.empty()) return column;
    if (show_total) {
        double total = 0;
        for (const auto& entry : active) total += entry.second;
        layout->addWidget(stat_row("Total", ui::qs(data::fv(Json(total), 1))));
        auto* line = new QFrame();
        line->setFixedHeight(1);
        line->setStyleSheet("background: rgba(100, 100, 120, 80); border: none;");
        layout->addWidget(line);
    }
    // Every entry in `active` is above 0, so the maximum is too and bar_stretch takes its dividing
    // path.
    double max = 0;
    for (const auto& entry : active) max = std::max(max, entry.second);
    for (const auto& [type, value] : active) {
        const char* color = damage_color(type);
        auto* row = new QWidget();
        row->setObjectName("detailBar");
        auto* row_layout = new QHBoxLayout(row);
        row_layout->setContentsMargins(0, 0, 0, 0);
        row_layout->setSpacing(6);
        auto* name = plain_label(ui::qs(type), QString("color: %1; font-size: 11px; font-weight: 500;"
                                                       " background: transparent;")
                                                   .arg(color));
        name->setObjectName(ROW_LABEL_NAME);
        name->setFixedWidth(TYPE_LABEL_W);
        row_layout->addWidget(name);
        auto* track = new QFrame();
        track->setObjectName("detailBarTrack");
        track->setFixedHeight(BAR_HEIGHT);
        track->setStyleSheet("#detailBarTrack { background: rgba(0, 0, 0, 0.2); border-radius: 3px; }");
        auto* track_layout = new QHBoxLayout(track);
        track_layout->setContentsMargins(0, 0, 0, 0);
        track_layout->setSpacing(0);
        const auto [fill, rest] = bar_stretch(value, max);
        auto* filled = new QFrame();
        filled->setObjectName("detailBarFill");
        filled->setStyleSheet(QString("#detailBarFill { background: %1; border-radius: 3px; }").arg(color));
        track_layout->addWidget(filled, fill);
        // The filler makes the filled part a share of the track: 37 against 63, for instance.
        // Without it the fill would take the whole width. The largest bar has no rest and gets
        // none.
        if (rest > 0) track_layout->addWidget(new QWidget(), rest);
        row_layout->addWidget(track, 1);
        QString shown = ui::qs(data::fv(Json(value), 1));
        if (percent_mode) shown += "%";
        auto* number =
            plain_label(shown, QString("color: %1; font-size: 11px; background: transparent;").arg(TEXT_DIM));
        number->setObjectName(ROW_VALUE_NAME);
        // A fixed width for the numbers, like the fixed width of the names, makes the tracks
        // equally long, so bars can be compared from row to row.
        number->setFixedWidth(38);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row_layout->addWidget(number);
        layout->addWidget(row);
    }
    return column;
}

// One colour serves twice: solid for the text and at alpha 30 of 255 for the background. Each arg
// call replaces both places of its number, so three calls fill all six.
QLabel* difficulty_badge(int band, const std::string& label) {
    const ui::Rgb c = ui::difficulty_color(band);
    auto* badge = new QLabel();
    badge->setObjectName("detailBadge");
    ui::show_plain(badge, ui::qs(label));
    badge->setStyleSheet(QString("color: rgb(%1, %2, %3); background: rgba(%1, %2, %3, 30);"
                                 " font-size: 10px; border-radius: 2px; padding: 1px 4px;")
                             .arg(c.r)
                             .arg(c.g)
                             .arg(c.b));
    return badge;
}

void add_skill_section(QVBoxLayout* layout, const Json& record) {
    const Json& sib = deep_get(record, "Properties", "Skill", "IsSiB");
    const std::string profession = string_or_number_text(deep_get(record, "Profession", "Name"));
    const std::string hit = string_or_number_text(deep_get(record, "ProfessionHit", "Name"));
    const std::string dmg = string_or_number_text(deep_get(record, "ProfessionDmg", "Name"));
    // Looks under Skill.Hit first and falls back to Skill itself. A 0 under Hit counts as not set:
    // Hit 0 and Skill 5 gives 5. Start and end are looked up separately, so they may come from
    // different places.
    auto interval = [&](const char* key) -> const Json& {
        const Json& first = deep_get(record, "Properties", "Skill", "Hit", key);
        if (!first.is_null() && !(data::number_value(first) && *data::number_value(first) == 0)) return first;
        return deep_get(record, "Properties", "Skill", key);
    };
    const Json& start = interval("LearningIntervalStart");
    const Json& end = interval("LearningIntervalEnd");
    if (sib.is_null() && profession.empty() && hit.empty()) return;
    layout->addWidget(section_label("Skill"));
    // Highlights the value for true and for the number 1. A non-numeric value gives an empty
    // optional here, which never equals 1.0.
    const bool sib_on = (sib.is_boolean() && sib.get<bool>()) || (data::number_value(sib) == 1.0);
    if (!sib.is_null()) layout->addWidget(stat_row("SiB", ui::qs(data::fmt_bool(sib)), nullptr, sib_on));
    if (!hit.empty()) layout->addWidget(stat_row("Hit Prof.", ui::qs(hit)));
    // Damage and general professions are listed only when they differ from the hit profession, so
    // a record that names one profession three times shows it once.
    if (!dmg.empty() && dmg != hit) layout->addWidget(stat_row("Dmg Prof.", ui::qs(dmg)));
    if (!profession.empty() && profession != hit)
        layout->addWidget(stat_row("Profession", ui::qs(profession)));
    // The range is shown only for a record whose SiB value is truthy, and one known end is enough;
    // the other is then whatever fmt_int makes of null.
    if (truthy(sib) && (!start.is_null() || !end.is_null()))
        layout->addWidget(stat_row("Level Range", ui::qs(data::fmt_int(start) + " - " + data::fmt_int(end))));
}

// Collects the filled lists before drawing anything, because both the heading and the captions
// depend on how many there are. The stored pointers lead into `record`, which must not change
// meanwhile.
void add_effects_section(QVBoxLayout* layout, const Json& record, const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, const Json*>> lists;
    for (const auto& key : keys) {
        const Json& list = deep_get(record, key);
        if (list.is_array() && !list.empty()) lists.emplace_back(key, &list);
    }
    if (lists.empty()) return;
    layout->addWidget(section_label("Effects"));
    for (const auto& [key, list] : lists) {
        // A single list needs no caption, as the heading says enough. With two or more, each gets
        // one; a key outside the known four is shown as it is.
        if (lists.size() > 1) {
            QString caption = ui::qs(key);
            if (key == "EffectsOnEquip")
                caption = "On Equip";
            else if (key == "EffectsOnUse")
                caption = "On Use";
            else if (key == "EffectsOnConsume")
                caption = "On Consume";
            else if (key == "Effects")
                caption = "Effects";
            auto* label =
                plain_label(caption, QString("color: %1; font-size: 10px; font-weight: 600; margin-top: 2px;"
                                             " background: transparent;")
                                         .arg(TEXT_DIM));
            label->setObjectName("detailCaption");
            layout->addWidget(label);
        }
        for (const Json& effect : *list) {
            std::string name = string_or_number_text(deep_get(effect, "Name"));
            // Only a missing or null name becomes "Unknown"; an empty string stays empty.
            if (deep_get(effect, "Name").is_null()) name = "Unknown";
            const Json& strength = deep_get(effect, "Strength");
            // The two spaces set effects in from their caption. A strength of 0, or none, leaves
            // the value blank but keeps the row, so the effect is still listed.
            layout->addWidget(stat_row(ui::qs("  " + name),
                                       truthy(strength) ? ui::qs(data::fmt_int(strength)) : QString()));
        }
    }
}

// Adds nothing at all unless both longitude and latitude are present; altitude isn't required,
// since waypoint_text has a default for it. The map button needs an id as well, so a place without
// one gets only the waypoint button.
void add_coordinate_rows(QVBoxLayout* layout, const std::string& planet, const Json& coordinates,
                         const std::string& name, const Json& map_id) {
    const Json& lon = deep_get(coordinates, "Longitude");
    const Json& lat = deep_get(coordinates, "Latitude");
    if (lon.is_null() || lat.is_null()) return;
    layout->addWidget(stat_row("Coordinates", ui::qs(data::fv(lon, 0) + ", " + data::fv(lat, 0))));
    auto* buttons = new QWidget();
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(4);
    row->addWidget(overlay_waypoint_btn(planet, coordinates, name));
    if (!map_id.is_null()) row->addWidget(overlay_map_btn(planet, map_id));
    row->addStretch(1);
    layout->addWidget(buttons);
}

}  // namespace vardant::overlay::item_card
