/*
 * Describes one map location in a scrollable box whose content is rebuilt whole for each
 * selection. set_location discards the old content widget, fills a new one from top to bottom
 * through the add_ helpers, which append to content_layout_, and then schedules fit_height to size
 * the box. content_, waypoint_ and copy_button_ belong to the current content, so they are reset
 * before the new rows are added. Clicks and hovers on teleporters, mobs and the close button leave
 * as signals, while copying the waypoint is handled here, with copied_timer_ restoring the
 * button's caption.
 */
#include "client/ui/pages/maps/location_info_panel.h"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <utility>

#include "client/core/numbers.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/maps/location_search.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/location_record.h"
#include "client/ui/widgets/mob_areas.h"

namespace vardant::ui::maps {
namespace {

QString whole(double value) { return QString::fromStdString(format_fixed(value, 0)); }

QString label_style(int px, const char* color, const QString& extra = {}) {
    // `color` and `extra` are filled in by one call, so a percent sign inside either is not taken
    // for a placeholder. `extra` goes last and holds further style declarations.
    return QStringLiteral("font-size: %1px; color: %2; background: transparent; %3")
        .arg(px)
        .arg(color, extra);
}

QLabel* plain_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    show_plain(label, text);
    label->setStyleSheet(style);
    return label;
}

// A teleporter row: the hover look and the signals come from its owner.
class HoverRow : public QFrame {
public:
    // Both callbacks are optional and are tested before each call. They are set by
    // add_closest_teleporters, which turns them into the panel's signals.
    std::function<void(bool)> on_hover;
    std::function<void()> on_press;

    explicit HoverRow(QWidget* parent) : QFrame(parent) {
        setObjectName(QStringLiteral("teleporterRow"));
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(30);
        set_look(false);
    }
    void set_look(bool hovered) {
        // The selector names this row's object, so the border and background stay off the labels
        // inside it. It also outranks the transparent background that set_location gives to plain
        // widgets in the content.
        setStyleSheet(
            QStringLiteral("#teleporterRow { background: %1; border: 1px solid %2; border-radius: 4px; }")
                .arg(hovered ? theme::HOVER : theme::MAIN_DARK, hovered ? theme::ACCENT : theme::BORDER));
    }

protected:
    void enterEvent(QEnterEvent* event) override {
        QFrame::enterEvent(event);
        set_look(true);
        if (on_hover) on_hover(true);
    }
    void leaveEvent(QEvent* event) override {
        QFrame::leaveEvent(event);
        set_look(false);
        if (on_hover) on_hover(false);
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepting the press ends it here, so it does not travel on to the widgets below the row.
        event->accept();
        if (on_press) on_press();
    }
};

// Turns a density of any JSON type into text. 2 and 2.0 both read "Medium", another number such as
// 5 or 2.5 is written as it is, a string is shown unchanged, and anything else appears as its JSON
// text, so true reads "true".
QString density_text(const Json& value) {
    if (value.is_number_integer()) {
        switch (value.get<int64_t>()) {
            case 1:
                return QStringLiteral("Low");
            case 2:
                return QStringLiteral("Medium");
            case 3:
                return QStringLiteral("High");
            default:
                return QString::number(value.get<int64_t>());
        }
    }
    if (value.is_number()) {
        const double number = value.get<double>();
        if (number == 1) return QStringLiteral("Low");
        if (number == 2) return QStringLiteral("Medium");
        if (number == 3) return QStringLiteral("High");
        return QString::fromStdString(format_shortest(number));
    }
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Present and not null; JSON truthiness for the yes/no rows.
std::optional<bool> flag(const Json& properties, std::string_view key) {
    const Json* value = find_member(properties, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    // Any text that is not empty counts as yes, even "0" or "false".
    if (value->is_string()) return !value->get<std::string>().empty();
    // Only arrays and objects get this far; an empty one counts as no.
    return !value->empty();
}

}  // namespace

std::optional<QString> waypoint_text(const Json& loc, const QString& planet_name) {
    const Json* properties = find_member(loc, "Properties");
    const Json* coords = properties ? find_member(*properties, "Coordinates") : nullptr;
    if (coords == nullptr) return std::nullopt;
    const auto lon = optional_number_member(*coords, "Longitude");
    const auto lat = optional_number_member(*coords, "Latitude");
    if (!lon || !lat) return std::nullopt;
    const auto alt = optional_number_member(*coords, "Altitude");
    const double altitude = (!alt || *alt == 0) ? 100 : *alt;
    // The coordinates are rounded to whole numbers: longitude 100.6, latitude 200.2 and no
    // altitude give "101, 200, 100". All five parts are filled in by one call, so a location name
    // containing something like %1 is copied literally.
    return QStringLiteral("/wp [%1, %2, %3, %4, %5]")
        .arg(planet_name, whole(*lon), whole(*lat), whole(altitude), location_display_name(loc, "Unknown"));
}

QString distance_text(double meters) {
    // The unrounded value picks the unit. 850.4 gives "850 m" and 1540 gives "1.5 km".
    if (meters < 1000) return whole(meters) + QStringLiteral(" m");
    return QString::fromStdString(format_fixed(meters / 1000, 1)) + QStringLiteral(" km");
}

LocationInfoPanel::LocationInfoPanel(QWidget* parent, std::chrono::milliseconds copied_feedback)
    : QFrame(parent) {
    scroll_ = make_map_box(this, QStringLiteral("locationInfoPanel"));
    copied_timer_ = new QTimer(this);
    copied_timer_->setSingleShot(true);
    copied_timer_->setInterval(copied_feedback);
    // The button is reached through a QPointer, since its content may have been replaced or
    // deleted by the time the feedback ends.
    connect(copied_timer_, &QTimer::timeout, this, [this] {
        if (copy_button_) copy_button_->setText(QStringLiteral("Copy Waypoint"));
    });
    // The panel stays hidden until set_location has something to show.
    hide();
}

void LocationInfoPanel::wheelEvent(QWheelEvent* event) {
    // The map under the panel must not zoom while the panel scrolls.
    event->accept();
}

void LocationInfoPanel::add_separator() {
    auto* strip = new QWidget(content_);
    // The 13 pixels are the 1 pixel line with a margin of 6 above and 6 below; change them
    // together.
    strip->setFixedHeight(13);
    auto* line = new QFrame(strip);
    line->setObjectName(QStringLiteral("separatorLine"));
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::BORDER));
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 6, 0, 6);
    line->setFixedHeight(1);
    layout->addWidget(line);
    content_layout_->addWidget(strip);
}

void LocationInfoPanel::add_section_header(const QString& text) {
    auto* header =
        plain_label(text, label_style(10, theme::TEXT_MUTED, QStringLiteral("font-weight: 600;")), content_);
    header->setContentsMargins(0, 0, 0, 4);
    content_layout_->addWidget(header);
}

// An empty `color` means the normal text colour. The label takes all the spare width, which pushes
// the value to the right edge.
void LocationInfoPanel::add_stat_row(const QString& label, const QString& value, const QString& color) {
    auto* row = new QWidget(content_);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(8);
    layout->addWidget(plain_label(label, label_style(12, theme::TEXT_MUTED), row), 1);
    auto* value_label =
        plain_label(value,
                    QStringLiteral("font-size: 12px; font-weight: 600; color: %1; background: transparent;")
                        .arg(color.isEmpty() ? QString(theme::TEXT) : color),
                    row);
    value_label->setObjectName(QStringLiteral("statValue"));
    value_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value_label);
    content_layout_->addWidget(row);
}

void LocationInfoPanel::add_muted_text(const QString& text, int top_margin) {
    auto* label = plain_label(text, label_style(12, theme::TEXT_MUTED), content_);
    label->setWordWrap(true);
    label->setContentsMargins(0, top_margin, 0, 0);
    content_layout_->addWidget(label);
}

// Adds nothing, not even a separator, unless both longitude and latitude are present. In that case
// waypoint_ stays empty and copy_button_ null, as set_location left them.
void LocationInfoPanel::add_coordinates(const Json& loc) {
    const Json* properties = find_member(loc, "Properties");
    const Json* coords = properties ? find_member(*properties, "Coordinates") : nullptr;
    if (coords == nullptr) return;
    const auto lon = optional_number_member(*coords, "Longitude");
    const auto lat = optional_number_member(*coords, "Latitude");
    if (!lon || !lat) return;
    auto* line = plain_label(QStringLiteral("Long: %1   Lat: %2").arg(whole(*lon), whole(*lat)),
                             label_style(12, theme::TEXT), content_);
    line->setObjectName(QStringLiteral("coordinates"));
    content_layout_->addWidget(line);
    // Stored now so that a click needs no access to `loc`, which is only borrowed for the duration
    // of the build. Both coordinates were checked above, so waypoint_text finds them too.
    waypoint_ = waypoint_text(loc, planet_name_).value_or(QString());
    auto* holder = new QWidget(content_);
    auto* holder_layout = new QHBoxLayout(holder);
    holder_layout->setContentsMargins(0, 6, 0, 0);
    auto* button = new QPushButton(QStringLiteral("Copy Waypoint"), holder);
    button->setObjectName(QStringLiteral("copyWaypoint"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { font-size: 11px; color: %1; background: transparent;"
                                         " border: 1px solid %2; border-radius: 4px; padding: 3px 8px; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(theme::ACCENT, theme::BORDER, theme::HOVER));
    holder_layout->addWidget(button);
    // The stretch keeps the button at its natural width instead of filling the row.
    holder_layout->addStretch(1);
    connect(button, &QPushButton::clicked, this, &LocationInfoPanel::copy_waypoint);
    copy_button_ = button;
    content_layout_->addWidget(holder);
    add_separator();
}

void LocationInfoPanel::copy_waypoint() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(waypoint_);
    if (copy_button_) copy_button_->setText(QStringLiteral("Copied!"));
    // Starting a running timer begins its interval again, so a second click shows "Copied!" for
    // the full time from that click.
    copied_timer_->start();
}

void LocationInfoPanel::add_closest_teleporters(const Json& loc, const Json& all_locations) {
    const auto closest = closest_teleporters(loc, all_locations);
    // Without any teleporter the section is left out together with its header and separator.
    if (closest.empty()) return;
    add_section_header(QStringLiteral("CLOSEST TELEPORTERS"));
    for (const auto& [teleporter, meters] : closest) {
        auto* row = new HoverRow(content_);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(8, 0, 8, 0);
        const auto name = optional_string_member(*teleporter, "Name");
        auto* name_label = plain_label(name ? QString::fromStdString(*name) : QStringLiteral("TP"),
                                       label_style(12, theme::TEXT), row);
        // A long name wraps, so the distance always shows.
        name_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name_label->setWordWrap(true);
        layout->addWidget(name_label, 1);
        auto* distance = plain_label(distance_text(meters), label_style(11, theme::TEXT_MUTED), row);
        distance->setObjectName(QStringLiteral("teleporterDistance"));
        distance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layout->addWidget(distance);
        // The callbacks live as long as the row, long after the caller's list may have changed or
        // gone, so they hold their own copy of the record.
        Json record = *teleporter;
        // Leaving the row sends a null JSON value, which tells the listener to end the highlight
        // of the record sent on entering.
        row->on_hover = [this, record](bool entered) { emit teleporter_hovered(entered ? record : Json()); };
        row->on_press = [this, record] { emit teleporter_clicked(record); };
        // The content layout has no spacing of its own, so this wrapper adds a gap of 3 pixels
        // under the row.
        auto* spacer = new QWidget(content_);
        auto* spacer_layout = new QVBoxLayout(spacer);
        spacer_layout->setContentsMargins(0, 0, 0, 3);
        spacer_layout->addWidget(row);
        content_layout_->addWidget(spacer);
    }
    add_separator();
}

// Adds the rows only a mob area has. A property that is absent or null gets no row, so a missing
// IsShared shows nothing while a false one shows "No".
void LocationInfoPanel::add_mob_area(const Json& loc) {
    add_section_header(QStringLiteral("MOB AREA"));
    const Json* difficulty = find_member(loc, "_mob_difficulty");
    // Expects a pair whose second element is the text to show. Any other shape skips the row, and
    // checking the size first keeps the index within the array.
    if (difficulty != nullptr && difficulty->is_array() && difficulty->size() == 2 &&
        (*difficulty)[1].is_string())
        add_stat_row(QStringLiteral("Difficulty"),
                     QString::fromStdString((*difficulty)[1].get<std::string>()), mob_color_css(loc));
    // Stands in for missing Properties, so the lookups below find nothing and need no null checks.
    // It is static because the reference must stay valid to the end of the function.
    static const Json no_properties = Json::object();
    const Json* properties_ptr = find_member(loc, "Properties");
    const Json& properties = properties_ptr ? *properties_ptr : no_properties;
    if (const Json* density = find_member(properties, "Density"); density != nullptr && !density->is_null())
        add_stat_row(QStringLiteral("Density"), density_text(*density));
    if (auto shared = flag(properties, "IsShared"))
        add_stat_row(QStringLiteral("Shared"), *shared ? QStringLiteral("Yes") : QStringLiteral("No"));
    if (auto event = flag(properties, "IsEvent"))
        add_stat_row(QStringLiteral("Event"), *event ? QStringLiteral("Yes") : QStringLiteral("No"));
    for (const MobMaturities& mob : format_mob_area_maturities(loc)) {
        auto* line = new QWidget(content_);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 2, 0, 2);
        layout->setSpacing(4);
        const QString mob_name = QString::fromStdString(mob.mob);
        auto* link = new QPushButton(line);
        link->setObjectName(QStringLiteral("mobLink"));
        link->setText(mob_name);  // a button's text is never rich text
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(
            QStringLiteral("QPushButton { font-size: 12px; color: %1; background: transparent;"
                           " border: none; padding: 0; text-align: left; }"
                           "QPushButton:hover { color: %2; }")
                .arg(theme::ACCENT, theme::ACCENT_HOVER));
        // The name is captured by value because `mob` belongs to a temporary list that ends with
        // the loop.
        connect(link, &QPushButton::clicked, this, [this, mob_name] { emit mob_clicked(mob_name); });
        layout->addWidget(link);
        if (!mob.display.empty()) {
            auto* display = plain_label(QStringLiteral("- ") + QString::fromStdString(mob.display),
                                        label_style(12, theme::TEXT_MUTED), line);
            display->setObjectName(QStringLiteral("mobMaturities"));
            layout->addWidget(display);
        }
        layout->addStretch(1);
        content_layout_->addWidget(line);
    }
    if (auto notes = optional_string_member(properties, "Notes"); notes && !notes->empty())
        add_muted_text(QString::fromStdString(*notes), 4);
    add_separator();
}

// The order matters here: the state of the old content is reset first, then the new content is
// filled while still detached, and only the finished widget is handed to the scroll area. The
// references are used only during the call.
void LocationInfoPanel::set_location(const Json& loc, const Json& planet, const Json& all_locations) {
    planet_name_ = QString::fromStdString(optional_string_member(planet, "Name").value_or(""));
    // fit_height fixed the height for the previous location; the limits are lifted so the new
    // content can be measured freely.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    waypoint_.clear();
    copied_timer_->stop();
    // The old button lives on until its deferred deletion, so the QPointer would not clear itself
    // yet. Without this reset copy_button() would return the old button for a location that has no
    // coordinates.
    copy_button_ = nullptr;
    // takeWidget passes ownership to the caller. Deletion is deferred because this call may come
    // from a signal of a row or link inside the old content, which must survive until its handler
    // returns.
    if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("infoContent"));
    // The box's background shows through; rows and lines keep their own looks.
    content_->setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    content_layout_ = new QVBoxLayout(content_);
    content_layout_->setContentsMargins(14, 12, 14, 14);
    content_layout_->setSpacing(0);

    const QString name = location_display_name(loc, QStringLiteral("Unknown"));
    auto* header = new QWidget(content_);
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(0, 0, 0, 0);
    header_layout->setSpacing(8);
    // Only a difficulty that is present and not null colours the title; otherwise name_color stays
    // empty and the normal text colour is used.
    const bool coloured =
        find_member(loc, "_mob_difficulty") != nullptr && !find_member(loc, "_mob_difficulty")->is_null();
    const QString name_color = coloured ? mob_color_css(loc) : QString();
    auto* title =
        plain_label(name,
                    QStringLiteral("font-size: 15px; font-weight: 600; color: %1; background: transparent;")
                        .arg(name_color.isEmpty() ? QString(theme::TEXT) : name_color),
                    header);
    title->setObjectName(QStringLiteral("infoTitle"));
    title->setWordWrap(true);
    header_layout->addWidget(title, 1, Qt::AlignTop);
    // The same flat cross as every other close button of the program.
    auto* close = new QPushButton(header);
    close->setObjectName(QStringLiteral("infoClose"));
    close->setFixedSize(24, 24);
    close->setIcon(icons::svg_icon(icons::CLOSE, theme::TEXT_MUTED, 14));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 4px; }"
                       "QPushButton:hover { background: %1; }")
            .arg(theme::HOVER));
    connect(close, &QPushButton::clicked, this, &LocationInfoPanel::close_clicked);
    header_layout->addWidget(close, 0, Qt::AlignTop);
    content_layout_->addWidget(header);

    const std::string type = location_type(loc);
    if (!type.empty()) {
        auto* type_label =
            plain_label(QString::fromStdString(type), label_style(11, theme::TEXT_MUTED), content_);
        type_label->setObjectName(QStringLiteral("infoType"));
        type_label->setContentsMargins(0, 2, 0, 0);
        content_layout_->addWidget(type_label);
    }
    add_separator();
    add_coordinates(loc);
    // The type decides the sections: a teleporter gets no list of its neighbours, and only a mob
    // area gets the mob section.
    if (type != "Teleporter") add_closest_teleporters(loc, all_locations);
    if (type == "MobArea") add_mob_area(loc);
    const Json* properties = find_member(loc, "Properties");
    if (properties != nullptr) {
        if (auto description = optional_string_member(*properties, "Description");
            description && !description->empty())
            add_muted_text(QString::fromStdString(*description), 0);
    }
    // Takes up spare height, so the rows stay at the top when the box is taller than they need.
    content_layout_->addStretch(1);
    // The scroll area takes ownership here. Qt requires the widget's layout to be set before this
    // call, or the content would not become visible.
    scroll_->setWidget(content_);
    show();
    raise();
    // Measuring waits for the event loop's next turn, because the viewport may not have its final
    // width straight after show().
    QTimer::singleShot(0, this, [panel = QPointer<LocationInfoPanel>(this)] {
        if (panel) panel->fit_height();
    });
}

// Sizes the panel to its content but keeps it 20 pixels shorter than its parent, beyond which the
// content scrolls. Content 300 high asks for 302; a parent 600 high allows that, while one 250
// high limits the panel to 230. Does nothing while the panel is hidden or has no content.
void LocationInfoPanel::fit_height() {
    if (!isVisible() || content_ == nullptr) return;
    // An earlier call left minimum and maximum equal; both are released before measuring again.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    // Applies pending layout changes now, so the heights read below are those of the current rows.
    content_layout_->activate();
    // Wrapping texts are as tall as the width they get inside the scroll area.
    const int width = scroll_->viewport()->width();
    const int content_height = content_->hasHeightForWidth() && width > 0 ? content_->heightForWidth(width)
                                                                          : content_->sizeHint().height();
    const int wanted = content_height + 2;
    // Without a parent to measure against, 800 is the limit.
    const int limit = parentWidget() != nullptr ? parentWidget()->height() - 20 : 800;
    // A parent under 20 pixels high makes the limit negative, so the height is held at 0 or more.
    setFixedHeight(std::max(0, std::min(wanted, limit)));
}

}  // namespace vardant::ui::maps
