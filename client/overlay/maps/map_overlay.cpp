/*
 * Shows the planet map in a small overlay window with a title bar, a layer sidebar, floating
 * search controls and a footer, and puts the selected location's details in a second top-level
 * window. The constructor builds the widgets first, then hands them with a set of hooks to the map
 * logic, which calls back to place, show, hide and style them. Because the details window is no
 * child of the map, the show, hide, move, resize and minify paths here each have to carry it
 * along. One flag remembers that details are open even while their window is hidden, so expanding
 * or showing the map again can bring them back.
 */
#include "client/overlay/maps/map_overlay.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/overlay/overlay_palette.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/widgets/location_record.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/planet_image_cache.h"

namespace vardant::overlay {

namespace {

// A press and release this close together is a click, not a drag.
constexpr int CLICK_SLOP = 5;
constexpr int PANEL_GAP = 8;  // between the info panel, the map edges and the search box

// The bottom corners are rounded only when the bar stands alone, that is while minified; above a
// visible body they are square, so the two join without a notch. The one value for %2 fills both
// bottom corners.
QString title_bar_style(bool all_corners) {
    return QStringLiteral(
               "#mapTitleBar { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px;"
               " border-bottom-left-radius: %2px; border-bottom-right-radius: %2px; }")
        .arg(TITLE_BG)
        .arg(all_corners ? 8 : 0);
}

// A joined field gives up its right border and right corners, so that it and the clear button,
// which has no left border, look like one control. Otherwise the extra part is empty and the field
// keeps its full frame.
QString field_style(bool joined) {
    const QString right = joined ? QStringLiteral(
                                       "border-right: none; border-top-right-radius: 0;"
                                       " border-bottom-right-radius: 0;")
                                 : QString();
    return QStringLiteral(
               "QLineEdit { background: rgba(15,15,20,200); color: %1; border: 1px solid #555555;"
               " border-radius: 4px; font-size: 11px; padding: 3px 5px; %2 }")
        .arg(TEXT_COLOR, right);
}

}  // namespace

// A window without a parent, so the map neither clips it nor moves, hides or deletes it:
// MapOverlay owns it through a unique_ptr and does the moving and hiding itself. The opacity is
// read once, at construction.
InfoPanelWrapper::InfoPanelWrapper(double opacity, std::chrono::milliseconds copied_feedback)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setWindowTitle(QStringLiteral("Vardant Map Info"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(opacity);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    panel_ = new ui::maps::LocationInfoPanel(this, copied_feedback);
    layout->addWidget(panel_);
}

// Accepting the event ends it here, so turning the wheel over the details has no further effect.
void InfoPanelWrapper::wheelEvent(QWheelEvent* event) { event->accept(); }

// The order matters: the two build calls create the canvas, fields and layer buttons, and the info
// window creates the panel, before the logic receives pointers to all of them.
MapOverlay::MapOverlay(const MapOverlayArgs& args, ui::maps::MapsTiming timing,
                       std::optional<ui::maps::PlanetSource> source)
    : OverlayWidget({args.config, args.config_path, "map_overlay_position", args.manager, args.file_ops}),
      url_opener_(args.url_opener),
      navigation_(args.navigation) {
    setWindowTitle(QStringLiteral("Vardant Map"));
    // A stored size outside the presets is pulled to the nearest one, for example 7 to 2 and -1 to
    // 0, because the index is used on MAP_SIZE_PRESETS without another check.
    size_idx_ = std::clamp(static_cast<int>(config_.map_overlay_size()), 0, 2);
    container_->setStyleSheet(QStringLiteral("background: transparent; padding: 0;"));
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build_title_bar(layout);
    build_body(layout);
    info_wrapper_ = std::make_unique<InfoPanelWrapper>(config_.overlay_opacity(), timing.copied_feedback);

    // The hooks capture this and are moved into the logic, which is created as a child of this
    // overlay.
    ui::maps::MapViewHooks hooks;
    hooks.place_floating = [this] { place_floating(); };
    hooks.raise_floating = [this] {
        top_box_->raise();
        dropdown_->raise();
    };
    // Selecting a location ends in show_panel and dropping it in panel_hidden; these two are where
    // info_showing_ changes.
    hooks.show_panel = [this](const Json& record, const Json& planet) { show_panel(record, planet); };
    hooks.panel_hidden = [this] { panel_hidden(); };
    // A planet without a name clears the footer label instead of leaving the previous planet's
    // name there.
    hooks.planet_accepted = [this](const Json& planet) {
        ui::show_plain(planet_label_,
                       QString::fromStdString(optional_string_member(planet, "Name").value_or("")));
    };
    hooks.mob_clicked = [this](const QString& mob) { on_mob_clicked(mob); };
    // The colour comes from the layerColor property that build_body stores on each button. A layer
    // that is off keeps a transparent border of the same width, so switching it does not shift the
    // label.
    hooks.style_layer = [](QPushButton* button, bool on) {
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 8px; font-weight: bold;"
                                             " background: rgba(0,0,0,128); border: 1px solid %2;"
                                             " border-radius: 3px; padding: 0; }"
                                             "QPushButton:hover { background: rgba(0,0,0,190); }")
                                  .arg(button->property("layerColor").toString(),
                                       on ? QString(ACCENT) : QStringLiteral("transparent")));
    };
    hooks.style_search_row = [this](bool joined) { search_->setStyleSheet(field_style(joined)); };

    // Without a data client the loader stays null and no image cache is made; the logic is still
    // created and gets the null loader.
    std::unique_ptr<ui::maps::PlanetLoader> loader;
    if (args.data_client != nullptr) {
        const auto folder = args.data_client->cache_dir() / std::string(ui::IMAGE_CACHE_DIR);
        // The error_code overload turns a failure into a log warning rather than an exception, and
        // the overlay goes on being built.
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            log::get_logger("MapOverlay")
                .warning("Cannot create the map cache folder {}: {}", folder.string(), error.message());
        // The cache and the loader share this object. The callback keeps a reference to the config
        // and works out the site address at each call, so the config must outlive the cache.
        images_ = std::make_shared<ui::PlanetImageCache>(
            folder, [&config = config_] { return site_base_url(config); });
        loader = std::make_unique<ui::maps::PlanetLoader>(args.data_client, images_, "mapoverlay",
                                                          "MapOverlay", std::move(source));
    }
    logic_ =
        new ui::maps::MapViewLogic(ui::maps::MapViewParts{canvas_, picker_, search_, clear_, dropdown_,
                                                          info_wrapper_->panel(), loading_, layer_buttons_},
                                   std::move(hooks), std::move(loader), timing, this);
    // The panel lives in its own window; the logic's hide is only half of hiding it.
    info_wrapper_->panel()->show();
    // Only the wrapper is hidden; the panel inside stays marked as shown, so from here on showing
    // the wrapper is enough to make the details appear.
    info_wrapper_->hide();
    fix_window_size(false);
}

MapOverlay::~MapOverlay() = default;

void MapOverlay::build_title_bar(QVBoxLayout* layout) {
    title_bar_ = new QWidget(container_);
    title_bar_->setObjectName(QStringLiteral("mapTitleBar"));
    title_bar_->setAttribute(Qt::WA_StyledBackground);
    title_bar_->setFixedHeight(MAP_TITLE_H);
    title_bar_->setStyleSheet(title_bar_style(false));
    auto* row = new QHBoxLayout(title_bar_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(title_bar_);
    icon->setPixmap(ui::icons::svg_icon(MAP_FOLDED_MAP, ACCENT, 14).pixmap(14, 14));
    // The icon and the title let mouse events through to the bar, so pressing on them counts as
    // pressing the bar for dragging and minifying.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(icon);
    title_ = new QLabel(title_bar_);
    title_->setObjectName(QStringLiteral("mapTitle"));
    ui::show_plain(title_, QStringLiteral("Map"));
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: bold; color: %1; background: transparent;")
            .arg(TEXT_COLOR));
    // With its width hint ignored, a long location name is cut off at the space left over instead
    // of pushing the size and close buttons out of the fixed-width bar.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(title_, 1);
    for (int step = 0; step < 3; ++step) {
        auto* button = new QPushButton(QString::fromUtf8(MAP_SIZE_PRESETS[step].label), title_bar_);
        button->setFixedSize(18, 18);
        button->setToolTip(QString::fromUtf8(MAP_SIZE_PRESETS[step].tooltip));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        // The step is captured by value, since each button needs its own number. The position in
        // size_buttons_ equals the step, which style_size_buttons relies on to find the active
        // one.
        connect(button, &QPushButton::clicked, this, [this, step] { set_size(step); });
        row->addWidget(button);
        size_buttons_.push_back(button);
    }
    style_size_buttons();
    auto* close = new QPushButton(title_bar_);
    close->setObjectName(QStringLiteral("mapClose"));
    close->setFixedSize(18, 18);
    close->setFlat(true);
    close->setFocusPolicy(Qt::NoFocus);
    close->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    close->setToolTip(QStringLiteral("Close (Ctrl+M)"));
    close->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; border-radius: 3px; }"
                       "QPushButton:hover { background: %1; }")
            .arg(MAP_HOVER_BG));
    // A click on a visible, wanted overlay only withdraws the wish to be visible. The widget is
    // not closed, so its map and selection are still there at the next toggle.
    connect(close, &QPushButton::clicked, this, &MapOverlay::toggle_visibility);
    row->addWidget(close);
    layout->addWidget(title_bar_);
}

// Only the canvas sits in the map area's layout. The search box, result list and loading label are
// plain children of the map area that float above the canvas, so place_floating has to set their
// positions and sizes.
void MapOverlay::build_body(QVBoxLayout* layout) {
    body_ = new QWidget(container_);
    auto* body_layout = new QVBoxLayout(body_);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* sidebar = new QWidget(body_);
    sidebar->setObjectName(QStringLiteral("mapSidebar"));
    sidebar->setAttribute(Qt::WA_StyledBackground);
    sidebar->setFixedWidth(28);
    sidebar->setStyleSheet(QStringLiteral("#mapSidebar { background: %1; }").arg(MAP_SIDEBAR_BG));
    auto* side_layout = new QVBoxLayout(sidebar);
    side_layout->setContentsMargins(3, 4, 3, 4);
    side_layout->setSpacing(3);
    for (const ui::maps::LayerDef& layer : ui::maps::LAYER_DEFS) {
        auto* button = new QPushButton(QString::fromUtf8(layer.label), sidebar);
        button->setFixedSize(22, 22);
        button->setToolTip(ui::plain_tooltip(QString::fromUtf8(layer.label)));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        // Read back by the style_layer hook, which gets nothing but the button and its state.
        button->setProperty("layerColor", QString::fromUtf8(layer.color));
        side_layout->addWidget(button);
        // The buttons are stored in the order of LAYER_DEFS, and the logic receives them in that
        // order.
        layer_buttons_.push_back(button);
    }
    side_layout->addStretch(1);
    row->addWidget(sidebar);

    map_area_ = new QWidget(body_);
    map_area_->setObjectName(QStringLiteral("mapArea"));
    map_area_->setAttribute(Qt::WA_StyledBackground);
    map_area_->setStyleSheet(QStringLiteral("#mapArea { background: %1; }").arg(MAP_BG));
    auto* area_layout = new QVBoxLayout(map_area_);
    area_layout->setContentsMargins(0, 0, 0, 0);
    canvas_ = new ui::MapCanvas(map_area_);
    area_layout->addWidget(canvas_);
    // Lets eventFilter place the floating widgets again when the map area itself changes size.
    map_area_->installEventFilter(this);
    row->addWidget(map_area_, 1);
    body_layout->addLayout(row, 1);

    top_box_ = new QFrame(map_area_);
    top_box_->setObjectName(QStringLiteral("mapTopBox"));
    top_box_->setAttribute(Qt::WA_StyledBackground);
    top_box_->setStyleSheet(
        QStringLiteral("#mapTopBox { background: %1; border: 1px solid #555555; border-radius: 6px; }")
            .arg(MAP_PANEL_BG));
    auto* box_layout = new QVBoxLayout(top_box_);
    box_layout->setContentsMargins(6, 4, 6, 4);
    box_layout->setSpacing(4);
    picker_ = new QComboBox(top_box_);
    picker_->setMinimumWidth(220);
    picker_->setView(new QListView(picker_));
    picker_->setStyleSheet(
        QStringLiteral("QComboBox { background: rgba(15,15,20,200); color: %1; border: 1px solid #555555;"
                       " border-radius: 4px; font-size: 11px; padding: 3px 5px; }"
                       "QComboBox QAbstractItemView { background: rgba(15,15,20,240); color: %1; }")
            .arg(TEXT_COLOR));
    box_layout->addWidget(picker_);
    auto* search_row = new QHBoxLayout;
    search_row->setSpacing(0);
    search_ = new QLineEdit(top_box_);
    search_->setPlaceholderText(QStringLiteral("Search locations..."));
    search_->setStyleSheet(field_style(false));
    clear_ = new QPushButton(QStringLiteral("✕"), top_box_);
    clear_->setFixedWidth(24);
    // The vertical policy stretches the button to the height of the search row, so its border
    // lines up with the field it is joined to.
    clear_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    clear_->setCursor(Qt::PointingHandCursor);
    clear_->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(15,15,20,200); color: %1; border: 1px solid #555555;"
                       " border-left: none; border-top-right-radius: 4px;"
                       " border-bottom-right-radius: 4px; padding: 0; }"
                       "QPushButton:hover { background: %2; color: %3; }")
            .arg(TEXT_DIM, MAP_HOVER_BG, TEXT_COLOR));
    search_row->addWidget(search_, 1);
    search_row->addWidget(clear_);
    box_layout->addLayout(search_row);
    dropdown_ = new ui::maps::SearchResultsList(map_area_);
    loading_ = new QLabel(map_area_);
    ui::show_plain(loading_, QStringLiteral("Loading map..."));
    loading_->setAlignment(Qt::AlignCenter);
    // place_floating spreads this label over the whole map area, so without this it would catch
    // the mouse events meant for the canvas.
    loading_->setAttribute(Qt::WA_TransparentForMouseEvents);
    loading_->setStyleSheet(
        QStringLiteral("font-size: 14px; color: %1; background: transparent;").arg(TEXT_DIM));

    auto* footer = new QWidget(body_);
    footer->setObjectName(QStringLiteral("mapFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setFixedHeight(MAP_FOOTER_H);
    footer->setStyleSheet(QStringLiteral("#mapFooter { background: %1; border-bottom-left-radius: 8px;"
                                         " border-bottom-right-radius: 8px; }")
                              .arg(FOOTER_BG));
    auto* footer_layout = new QHBoxLayout(footer);
    // The left margin of 32 is the 28 pixel sidebar plus 4, which starts the button just right of
    // the sidebar's edge.
    footer_layout->setContentsMargins(32, 2, 4, 3);
    open_in_maps_ = new QPushButton(QStringLiteral("Open in Maps tab"), footer);
    open_in_maps_->setFlat(true);
    open_in_maps_->setCursor(Qt::PointingHandCursor);
    open_in_maps_->setFocusPolicy(Qt::NoFocus);
    open_in_maps_->setIcon(ui::icons::svg_icon(MAP_FOLDED_MAP, ACCENT, 12));
    open_in_maps_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 11px; background: transparent;"
                       " border: none; padding: 0 4px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(TEXT_COLOR, MAP_HOVER_BG));
    connect(open_in_maps_, &QPushButton::clicked, this, &MapOverlay::open_in_maps_tab);
    footer_layout->addWidget(open_in_maps_);
    footer_layout->addStretch(1);
    planet_label_ = new QLabel(footer);
    planet_label_->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(TEXT_DIM));
    footer_layout->addWidget(planet_label_);
    body_layout->addWidget(footer);
    layout->addWidget(body_, 1);
    // Takes the room of a hidden body, so the title bar stays on top.
    layout->addStretch(0);
}

// Restyles every button, so the one that was active before loses its highlight. Both styles have a
// 1 pixel border, so the label does not move when the choice changes.
void MapOverlay::style_size_buttons() {
    for (int step = 0; step < static_cast<int>(size_buttons_.size()); ++step) {
        const bool active = step == size_idx_;
        size_buttons_[static_cast<size_t>(step)]->setStyleSheet(
            active
                ? QStringLiteral("QPushButton { color: %1; font-size: 10px; font-weight: 700; background: %2;"
                                 " border: 1px solid %1; border-radius: 3px; padding: 0; }")
                      .arg(ACCENT, MAP_ACTIVE_BG)
                : QStringLiteral(
                      "QPushButton { color: %1; font-size: 10px; font-weight: 600; background: transparent;"
                      " border: 1px solid transparent; border-radius: 3px; padding: 0; }"
                      "QPushButton:hover { color: %2; background: %3; }")
                      .arg(TEXT_DIM, TEXT_COLOR, MAP_HOVER_BG));
    }
}

// The width is the same in both states, so minifying only changes the height. The full height adds
// the title bar and footer to the preset's map height, leaving that height for the map.
void MapOverlay::fix_window_size(bool bar_only) {
    const MapSizePreset& preset = MAP_SIZE_PRESETS[size_idx_];
    if (bar_only)
        setFixedSize(preset.map_width, MAP_TITLE_H);
    else
        setFixedSize(preset.map_width, preset.map_height + MAP_TITLE_H + MAP_FOOTER_H);
}

void MapOverlay::set_size(int step) {
    step = std::clamp(step, 0, 2);
    // Compared after clamping, so asking for step 5 while step 2 is active neither writes the
    // config nor resizes.
    if (step == size_idx_) return;
    size_idx_ = step;
    config_.set_map_overlay_size(step);
    save_config(config_, config_path_, *file_ops_);
    style_size_buttons();
    // The chosen size shows at once, also while minified; the body stays
    // hidden until the next title-bar click.
    fix_window_size(false);
    if (info_showing_) position_info_wrapper();
}

// Hides the details window but leaves info_showing_ as it is, which is how ensure_expanded knows
// to bring the details back.
void MapOverlay::toggle_minify() {
    if (minified_) {
        ensure_expanded();
        return;
    }
    minified_ = true;
    body_->hide();
    title_bar_->setStyleSheet(title_bar_style(true));
    fix_window_size(true);
    info_wrapper_->hide();
}

// Does nothing when the body is already visible, so callers need not check first.
void MapOverlay::ensure_expanded() {
    if (!minified_) return;
    minified_ = false;
    body_->show();
    title_bar_->setStyleSheet(title_bar_style(false));
    fix_window_size(false);
    if (info_showing_) {
        info_wrapper_->show();
        place_info_later();
    }
}

// The zero timer waits until control is back in the event loop, so the placing does not run in the
// middle of the show or content change that asked for it. If the overlay is destroyed before then,
// the call is dropped. Several queued calls do no harm, as each one just places the window afresh.
void MapOverlay::place_info_later() {
    QTimer::singleShot(0, this, [overlay = QPointer<MapOverlay>(this)] {
        if (overlay) overlay->position_info_wrapper();
    });
}

void MapOverlay::place_floating() {
    // Must come first: the result list takes its width and its top edge from the box's new size,
    // and the details window derives its width from it as well.
    top_box_->adjustSize();
    top_box_->move(8, 8);
    dropdown_->setFixedWidth(top_box_->width());
    dropdown_->move(8, 8 + top_box_->height() + 2);
    loading_->setGeometry(map_area_->rect());
    position_info_wrapper();
}

// Returns at once while the window is hidden, so callers that want it placed must show it first.
void MapOverlay::position_info_wrapper() {
    if (!info_wrapper_->isVisible()) return;
    ui::maps::LocationInfoPanel* panel = info_wrapper_->panel();
    // Inside the map at its top right in every size, beside the search box:
    // on the small map it narrows rather than cover the box or leave the frame.
    const int width =
        std::max(1, std::min(top_box_->width(), map_area_->width() - top_box_->width() - 3 * PANEL_GAP));
    // The three gaps are left of the search box, between box and panel, and right of the panel.
    // With a 240 wide box, a 600 wide map leaves 336 and the panel gets 240; a 400 wide map leaves
    // 136, so the panel starts at 256, 8 past the box's end at 248. The width never drops below 1.
    panel->setFixedWidth(width);
    info_wrapper_->setFixedWidth(width);
    // The previous pass ended by fixing the height, which sets both minimum and maximum. Both
    // limits are lifted before the content is measured again.
    panel->setMinimumHeight(0);
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
    QWidget* content = panel->content();
    int content_height = 1;
    if (content != nullptr) {
        panel->content_layout()->activate();
        // Two pixels come off the width for measuring and go back on the height: at width 240 the
        // content is measured at 238, and a result of 300 becomes 302. Content whose height
        // depends on its width, such as wrapped text, is asked for exactly that width.
        const int inner = width - 2;
        content_height =
            (content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height()) +
            2;
    }
    // Content taller than the map is capped so that a gap stays above and below: a 400 high map
    // allows at most 384, while content of 302 keeps its 302.
    const int height = std::min(content_height, std::max(1, map_area_->height() - 2 * PANEL_GAP));
    // The details window is top-level, so its position has to be in screen coordinates, not
    // relative to the map area.
    const QPoint top_left =
        map_area_->mapToGlobal(QPoint(0, 0)) + QPoint(map_area_->width() - width - PANEL_GAP, PANEL_GAP);
    panel->setFixedHeight(height);
    info_wrapper_->setFixedHeight(height);
    info_wrapper_->move(top_left);
    info_wrapper_->raise();
}

// Fills the details even when the map is minified or hidden; the window then waits, with
// info_showing_ set, until the map is expanded or shown. The width set here is provisional, and
// position_info_wrapper narrows it on a small map.
void MapOverlay::show_panel(const Json& record, const Json& planet) {
    const QString name = ui::maps::location_display_name(record, QString());
    ui::show_plain(title_, name.isEmpty() ? QStringLiteral("Map") : QStringLiteral("Map - ") + name);
    ui::maps::LocationInfoPanel* panel = info_wrapper_->panel();
    panel->setFixedWidth(top_box_->width());
    info_wrapper_->setFixedWidth(top_box_->width());
    // If the canvas has no locations yet, the panel gets an empty array instead of a null pointer
    // being followed.
    const auto locations = canvas_->locations();
    panel->set_location(record, planet, locations ? *locations : Json::array());
    panel->content_layout()->setContentsMargins(10, 4, 10, 8);
    info_showing_ = true;
    if (!minified_ && isVisible()) {
        info_wrapper_->show();
        info_wrapper_->raise();
    }
    place_info_later();
}

// Unlike minifying or hiding the map, this ends the selection's display: with the flag cleared, a
// later show or expand does not bring the window back.
void MapOverlay::panel_hidden() {
    info_showing_ = false;
    info_wrapper_->hide();
    ui::show_plain(title_, QStringLiteral("Map"));
}

// With a navigation target the mob opens inside the client, looked up by name and type; without
// one its web page is opened instead.
void MapOverlay::on_mob_clicked(const QString& mob) {
    if (navigation_) {
        navigation_->open_entity_overlay(Json{{"Name", mob.toStdString()}, {"Type", "Mob"}});
        return;
    }
    ui::open_web_link(url_opener_, ui::maps::mob_page_url(site_base_url(config_), mob));
}

// The base class acts first, so the visibility test below sees the result. If the map is not on
// screen yet, the details are left to showEvent.
void MapOverlay::set_wants_visible(bool visible) {
    OverlayWidget::set_wants_visible(visible);
    if (!visible) {
        info_wrapper_->hide();
        return;
    }
    if (info_showing_ && isVisible() && !minified_) {
        info_wrapper_->show();
        place_info_later();
    }
}

void MapOverlay::toggle_visibility() {
    // Being visible and being wanted are separate states, so the toggle hides only when both hold.
    // An overlay that is wanted but currently hidden is shown by the same call, and it comes back
    // expanded.
    if (isVisible() && wants_visible_) {
        set_wants_visible(false);
        return;
    }
    ensure_expanded();
    set_wants_visible(true);
    raise();
    if (info_showing_ && isVisible()) {
        info_wrapper_->show();
        position_info_wrapper();
    }
}

// Unlike the toggle this never hides: the window is expanded and brought up first, then the logic
// is asked to select the location.
void MapOverlay::open_at_location(const std::string& planet_name, int64_t location_id) {
    ensure_expanded();
    set_wants_visible(true);
    raise();
    navigate_to_location(planet_name, location_id);
}

void MapOverlay::navigate_to_location(const std::string& planet_name, int64_t location_id) {
    logic_->navigate_to_location(QString::fromStdString(planet_name), location_id);
}

// Needs a navigation target, a selected location with an id and a current planet with a name; if
// one of them is absent the click does nothing.
void MapOverlay::open_in_maps_tab() {
    const auto& selected = logic_->selected_location();
    const Json* planet = logic_->current_planet();
    if (navigation_ == nullptr || !selected || planet == nullptr) return;
    const auto id = ui::location_id(*selected);
    const auto name = optional_string_member(*planet, "Name");
    if (!id || !name) return;
    navigation_->open_maps_page_at(QString::fromStdString(*name), Json(*id));
}

void MapOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Kept in screen coordinates because the window may follow the cursor during a drag: the
    // position inside the window would then hardly change, and a drag would look like a click.
    click_origin_ = event->globalPosition().toPoint();
    press_in_title_ = event->position().y() <= MAP_TITLE_H;
    // Only presses in the title bar reach the base class; one elsewhere on the overlay stops here.
    if (press_in_title_) OverlayWidget::mousePressEvent(event);
}

void MapOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // The origin is taken and cleared before any test, so one press can toggle at most once and a
    // release without a press is ignored.
    const std::optional<QPoint> origin = click_origin_;
    click_origin_.reset();
    OverlayWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !origin || !press_in_title_) return;
    press_in_title_ = false;
    // The distance is the sum of both axes: 3 across and 1 down gives 4 and toggles, 3 and 2 gives
    // 5 and counts as a drag.
    if ((event->globalPosition().toPoint() - *origin).manhattanLength() < CLICK_SLOP) toggle_minify();
}

void MapOverlay::resizeEvent(QResizeEvent* event) {
    OverlayWidget::resizeEvent(event);
    place_floating();
}

// Only watches the resize and passes the event on, so the map area still handles it itself.
bool MapOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == map_area_ && event->type() == QEvent::Resize) place_floating();
    return OverlayWidget::eventFilter(watched, event);
}

void MapOverlay::showEvent(QShowEvent* event) {
    OverlayWidget::showEvent(event);
    // The details window is normally still hidden at this point, so this places just the widgets
    // inside the map; the details follow once they are shown below.
    place_floating();
    top_box_->raise();
    dropdown_->raise();
    if (info_showing_ && !minified_) {
        info_wrapper_->show();
        place_info_later();
    }
}

// A separate window does not disappear with the map, so it is hidden here too. info_showing_ stays
// set for the next showEvent.
void MapOverlay::hideEvent(QHideEvent* event) {
    OverlayWidget::hideEvent(event);
    info_wrapper_->hide();
}

// Keeps the details window at the map's top right corner while the overlay is dragged.
void MapOverlay::moveEvent(QMoveEvent* event) {
    OverlayWidget::moveEvent(event);
    position_info_wrapper();
}

// The base class handles the wheel first; raising afterwards keeps the details window above the
// map.
void MapOverlay::wheelEvent(QWheelEvent* event) {
    OverlayWidget::wheelEvent(event);
    if (info_wrapper_->isVisible()) info_wrapper_->raise();
}

// Withdraws the wish to be visible and closes the details window as well, which would otherwise
// not close along with the map.
void MapOverlay::closeEvent(QCloseEvent* event) {
    wants_visible_ = false;
    info_wrapper_->hide();
    info_wrapper_->close();
    OverlayWidget::closeEvent(event);
}

}  // namespace vardant::overlay
