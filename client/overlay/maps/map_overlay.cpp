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

QString title_bar_style(bool all_corners) {
    return QStringLiteral(
               "#mapTitleBar { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px;"
               " border-bottom-left-radius: %2px; border-bottom-right-radius: %2px; }")
        .arg(TITLE_BG)
        .arg(all_corners ? 8 : 0);
}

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

InfoPanelWrapper::InfoPanelWrapper(double opacity, std::chrono::milliseconds copied_feedback)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
    setWindowTitle(QStringLiteral("Vardant Map Info"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowOpacity(opacity);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _panel = new ui::maps::LocationInfoPanel(this, copied_feedback);
    layout->addWidget(_panel);
}

void InfoPanelWrapper::wheelEvent(QWheelEvent* event) { event->accept(); }

MapOverlay::MapOverlay(const MapOverlayArgs& args, ui::maps::MapsTiming timing,
                       std::optional<ui::maps::PlanetSource> source)
    : OverlayWidget({args.config, args.config_path, "map_overlay_position", args.manager, args.file_ops}),
      _url_opener(args.url_opener),
      _navigation(args.navigation) {
    setWindowTitle(QStringLiteral("Vardant Map"));
    _size_idx = std::clamp(static_cast<int>(_config.map_overlay_size()), 0, 2);
    _container->setStyleSheet(QStringLiteral("background: transparent; padding: 0;"));
    auto* layout = new QVBoxLayout(_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    build_title_bar(layout);
    build_body(layout);
    _info_wrapper = std::make_unique<InfoPanelWrapper>(_config.overlay_opacity(), timing.copied_feedback);

    ui::maps::MapViewHooks hooks;
    hooks.place_floating = [this] { place_floating(); };
    hooks.raise_floating = [this] {
        _top_box->raise();
        _dropdown->raise();
    };
    hooks.show_panel = [this](const Json& record, const Json& planet) { show_panel(record, planet); };
    hooks.panel_hidden = [this] { panel_hidden(); };
    hooks.planet_accepted = [this](const Json& planet) {
        ui::show_plain(_planet_label, QString::fromStdString(ui::json_text(planet, "Name").value_or("")));
    };
    hooks.mob_clicked = [this](const QString& mob) { on_mob_clicked(mob); };
    hooks.style_layer = [](QPushButton* button, bool on) {
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 8px; font-weight: bold;"
                                             " background: rgba(0,0,0,128); border: 1px solid %2;"
                                             " border-radius: 3px; padding: 0; }"
                                             "QPushButton:hover { background: rgba(0,0,0,190); }")
                                  .arg(button->property("layerColor").toString(),
                                       on ? QString(ACCENT) : QStringLiteral("transparent")));
    };
    hooks.style_search_row = [this](bool joined) { _search->setStyleSheet(field_style(joined)); };

    std::unique_ptr<ui::maps::PlanetLoader> loader;
    if (args.data_client != nullptr) {
        const auto folder = args.data_client->cache_dir() / std::string(ui::IMAGE_CACHE_DIR);
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            log::get_logger("MapOverlay")
                .warning("Cannot create the map cache folder {}: {}", folder.string(), error.message());
        _images = std::make_shared<ui::PlanetImageCache>(
            folder, [&config = _config] { return site_base_url(config); });
        loader = std::make_unique<ui::maps::PlanetLoader>(args.data_client, _images, "mapoverlay",
                                                          "MapOverlay", std::move(source));
    }
    _logic =
        new ui::maps::MapViewLogic(ui::maps::MapViewParts{_canvas, _picker, _search, _clear, _dropdown,
                                                          _info_wrapper->panel(), _loading, _layer_buttons},
                                   std::move(hooks), std::move(loader), timing, this);
    // The panel lives in its own window; the logic's hide is only half of hiding it.
    _info_wrapper->panel()->show();
    _info_wrapper->hide();
    fix_window_size(false);
}

MapOverlay::~MapOverlay() = default;

void MapOverlay::build_title_bar(QVBoxLayout* layout) {
    _title_bar = new QWidget(_container);
    _title_bar->setObjectName(QStringLiteral("mapTitleBar"));
    _title_bar->setAttribute(Qt::WA_StyledBackground);
    _title_bar->setFixedHeight(MAP_TITLE_H);
    _title_bar->setStyleSheet(title_bar_style(false));
    auto* row = new QHBoxLayout(_title_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    auto* icon = new QLabel(_title_bar);
    icon->setPixmap(ui::icons::svg_icon(MAP_FOLDED_MAP, ACCENT, 14).pixmap(14, 14));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(icon);
    _title = new QLabel(_title_bar);
    _title->setObjectName(QStringLiteral("mapTitle"));
    ui::show_plain(_title, QStringLiteral("Map"));
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    _title->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: bold; color: %1; background: transparent;")
            .arg(TEXT_COLOR));
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(_title, 1);
    for (int step = 0; step < 3; ++step) {
        auto* button = new QPushButton(QString::fromUtf8(MAP_SIZE_PRESETS[step].label), _title_bar);
        button->setFixedSize(18, 18);
        button->setToolTip(QString::fromUtf8(MAP_SIZE_PRESETS[step].tooltip));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, step] { _set_size(step); });
        row->addWidget(button);
        _size_buttons.push_back(button);
    }
    style_size_buttons();
    auto* close = new QPushButton(_title_bar);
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
    connect(close, &QPushButton::clicked, this, &MapOverlay::toggle_visibility);
    row->addWidget(close);
    layout->addWidget(_title_bar);
}

void MapOverlay::build_body(QVBoxLayout* layout) {
    _body = new QWidget(_container);
    auto* body_layout = new QVBoxLayout(_body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    auto* sidebar = new QWidget(_body);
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
        button->setProperty("layerColor", QString::fromUtf8(layer.color));
        side_layout->addWidget(button);
        _layer_buttons.push_back(button);
    }
    side_layout->addStretch(1);
    row->addWidget(sidebar);

    _map_area = new QWidget(_body);
    _map_area->setObjectName(QStringLiteral("mapArea"));
    _map_area->setAttribute(Qt::WA_StyledBackground);
    _map_area->setStyleSheet(QStringLiteral("#mapArea { background: %1; }").arg(MAP_BG));
    auto* area_layout = new QVBoxLayout(_map_area);
    area_layout->setContentsMargins(0, 0, 0, 0);
    _canvas = new ui::MapCanvas(_map_area);
    area_layout->addWidget(_canvas);
    _map_area->installEventFilter(this);
    row->addWidget(_map_area, 1);
    body_layout->addLayout(row, 1);

    _top_box = new QFrame(_map_area);
    _top_box->setObjectName(QStringLiteral("mapTopBox"));
    _top_box->setAttribute(Qt::WA_StyledBackground);
    _top_box->setStyleSheet(
        QStringLiteral("#mapTopBox { background: %1; border: 1px solid #555555; border-radius: 6px; }")
            .arg(MAP_PANEL_BG));
    auto* box_layout = new QVBoxLayout(_top_box);
    box_layout->setContentsMargins(6, 4, 6, 4);
    box_layout->setSpacing(4);
    _picker = new QComboBox(_top_box);
    _picker->setMinimumWidth(220);
    _picker->setView(new QListView(_picker));
    _picker->setStyleSheet(
        QStringLiteral("QComboBox { background: rgba(15,15,20,200); color: %1; border: 1px solid #555555;"
                       " border-radius: 4px; font-size: 11px; padding: 3px 5px; }"
                       "QComboBox QAbstractItemView { background: rgba(15,15,20,240); color: %1; }")
            .arg(TEXT_COLOR));
    box_layout->addWidget(_picker);
    auto* search_row = new QHBoxLayout;
    search_row->setSpacing(0);
    _search = new QLineEdit(_top_box);
    _search->setPlaceholderText(QStringLiteral("Search locations..."));
    _search->setStyleSheet(field_style(false));
    _clear = new QPushButton(QStringLiteral("✕"), _top_box);
    _clear->setFixedWidth(24);
    _clear->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    _clear->setCursor(Qt::PointingHandCursor);
    _clear->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(15,15,20,200); color: %1; border: 1px solid #555555;"
                       " border-left: none; border-top-right-radius: 4px;"
                       " border-bottom-right-radius: 4px; padding: 0; }"
                       "QPushButton:hover { background: %2; color: %3; }")
            .arg(TEXT_DIM, MAP_HOVER_BG, TEXT_COLOR));
    search_row->addWidget(_search, 1);
    search_row->addWidget(_clear);
    box_layout->addLayout(search_row);
    _dropdown = new ui::maps::SearchResultsList(_map_area);
    _loading = new QLabel(_map_area);
    ui::show_plain(_loading, QStringLiteral("Loading map..."));
    _loading->setAlignment(Qt::AlignCenter);
    _loading->setAttribute(Qt::WA_TransparentForMouseEvents);
    _loading->setStyleSheet(
        QStringLiteral("font-size: 14px; color: %1; background: transparent;").arg(TEXT_DIM));

    auto* footer = new QWidget(_body);
    footer->setObjectName(QStringLiteral("mapFooter"));
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setFixedHeight(MAP_FOOTER_H);
    footer->setStyleSheet(QStringLiteral("#mapFooter { background: %1; border-bottom-left-radius: 8px;"
                                         " border-bottom-right-radius: 8px; }")
                              .arg(FOOTER_BG));
    auto* footer_layout = new QHBoxLayout(footer);
    footer_layout->setContentsMargins(32, 2, 4, 3);
    _open_in_maps = new QPushButton(QStringLiteral("Open in Maps tab"), footer);
    _open_in_maps->setFlat(true);
    _open_in_maps->setCursor(Qt::PointingHandCursor);
    _open_in_maps->setFocusPolicy(Qt::NoFocus);
    _open_in_maps->setIcon(ui::icons::svg_icon(MAP_FOLDED_MAP, ACCENT, 12));
    _open_in_maps->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 11px; background: transparent;"
                       " border: none; padding: 0 4px; }"
                       "QPushButton:hover { background: %2; }")
            .arg(TEXT_COLOR, MAP_HOVER_BG));
    connect(_open_in_maps, &QPushButton::clicked, this, &MapOverlay::_open_in_maps_tab);
    footer_layout->addWidget(_open_in_maps);
    footer_layout->addStretch(1);
    _planet_label = new QLabel(footer);
    _planet_label->setStyleSheet(
        QStringLiteral("font-size: 12px; color: %1; background: transparent;").arg(TEXT_DIM));
    footer_layout->addWidget(_planet_label);
    body_layout->addWidget(footer);
    layout->addWidget(_body, 1);
    // Takes the room of a hidden body, so the title bar stays on top.
    layout->addStretch(0);
}

void MapOverlay::style_size_buttons() {
    for (int step = 0; step < static_cast<int>(_size_buttons.size()); ++step) {
        const bool active = step == _size_idx;
        _size_buttons[static_cast<size_t>(step)]->setStyleSheet(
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

void MapOverlay::fix_window_size(bool bar_only) {
    const MapSizePreset& preset = MAP_SIZE_PRESETS[_size_idx];
    if (bar_only)
        setFixedSize(preset.map_width, MAP_TITLE_H);
    else
        setFixedSize(preset.map_width, preset.map_height + MAP_TITLE_H + MAP_FOOTER_H);
}

void MapOverlay::_set_size(int step) {
    step = std::clamp(step, 0, 2);
    if (step == _size_idx) return;
    _size_idx = step;
    _config.set_map_overlay_size(step);
    save_config(_config, _config_path, *_file_ops);
    style_size_buttons();
    // The chosen size shows at once, also while minified; the body stays
    // hidden until the next title-bar click.
    fix_window_size(false);
    if (_info_showing) _position_info_wrapper();
}

void MapOverlay::_toggle_minify() {
    if (_minified) {
        _ensure_expanded();
        return;
    }
    _minified = true;
    _body->hide();
    _title_bar->setStyleSheet(title_bar_style(true));
    fix_window_size(true);
    _info_wrapper->hide();
}

void MapOverlay::_ensure_expanded() {
    if (!_minified) return;
    _minified = false;
    _body->show();
    _title_bar->setStyleSheet(title_bar_style(false));
    fix_window_size(false);
    if (_info_showing) {
        _info_wrapper->show();
        place_info_later();
    }
}

void MapOverlay::place_info_later() {
    QTimer::singleShot(0, this, [overlay = QPointer<MapOverlay>(this)] {
        if (overlay) overlay->_position_info_wrapper();
    });
}

void MapOverlay::place_floating() {
    _top_box->adjustSize();
    _top_box->move(8, 8);
    _dropdown->setFixedWidth(_top_box->width());
    _dropdown->move(8, 8 + _top_box->height() + 2);
    _loading->setGeometry(_map_area->rect());
    _position_info_wrapper();
}

void MapOverlay::_position_info_wrapper() {
    if (!_info_wrapper->isVisible()) return;
    ui::maps::LocationInfoPanel* panel = _info_wrapper->panel();
    // Inside the map at its top right in every size, beside the search box:
    // on the small map it narrows rather than cover the box or leave the frame.
    const int width =
        std::max(1, std::min(_top_box->width(), _map_area->width() - _top_box->width() - 3 * PANEL_GAP));
    panel->setFixedWidth(width);
    _info_wrapper->setFixedWidth(width);
    panel->setMinimumHeight(0);
    panel->setMaximumHeight(QWIDGETSIZE_MAX);
    QWidget* content = panel->content();
    int content_height = 1;
    if (content != nullptr) {
        panel->content_layout()->activate();
        const int inner = width - 2;
        content_height =
            (content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height()) +
            2;
    }
    const int height = std::min(content_height, std::max(1, _map_area->height() - 2 * PANEL_GAP));
    const QPoint top_left =
        _map_area->mapToGlobal(QPoint(0, 0)) + QPoint(_map_area->width() - width - PANEL_GAP, PANEL_GAP);
    panel->setFixedHeight(height);
    _info_wrapper->setFixedHeight(height);
    _info_wrapper->move(top_left);
    _info_wrapper->raise();
}

void MapOverlay::show_panel(const Json& record, const Json& planet) {
    const QString name = ui::maps::location_display_name(record, QString());
    ui::show_plain(_title, name.isEmpty() ? QStringLiteral("Map") : QStringLiteral("Map - ") + name);
    ui::maps::LocationInfoPanel* panel = _info_wrapper->panel();
    panel->setFixedWidth(_top_box->width());
    _info_wrapper->setFixedWidth(_top_box->width());
    const auto locations = _canvas->_locations();
    panel->set_location(record, planet, locations ? *locations : Json::array());
    panel->content_layout()->setContentsMargins(10, 4, 10, 8);
    _info_showing = true;
    if (!_minified && isVisible()) {
        _info_wrapper->show();
        _info_wrapper->raise();
    }
    place_info_later();
}

void MapOverlay::panel_hidden() {
    _info_showing = false;
    _info_wrapper->hide();
    ui::show_plain(_title, QStringLiteral("Map"));
}

void MapOverlay::on_mob_clicked(const QString& mob) {
    if (_navigation) {
        _navigation->open_entity_overlay(Json{{"Name", mob.toStdString()}, {"Type", "Mob"}});
        return;
    }
    ui::open_web_link(_url_opener, ui::maps::mob_page_url(site_base_url(_config), mob));
}

void MapOverlay::set_wants_visible(bool visible) {
    OverlayWidget::set_wants_visible(visible);
    if (!visible) {
        _info_wrapper->hide();
        return;
    }
    if (_info_showing && isVisible() && !_minified) {
        _info_wrapper->show();
        place_info_later();
    }
}

void MapOverlay::toggle_visibility() {
    if (isVisible() && _wants_visible) {
        set_wants_visible(false);
        return;
    }
    _ensure_expanded();
    set_wants_visible(true);
    raise();
    if (_info_showing && isVisible()) {
        _info_wrapper->show();
        _position_info_wrapper();
    }
}

void MapOverlay::open_at_location(const std::string& planet_name, int64_t location_id) {
    _ensure_expanded();
    set_wants_visible(true);
    raise();
    navigate_to_location(planet_name, location_id);
}

void MapOverlay::navigate_to_location(const std::string& planet_name, int64_t location_id) {
    _logic->navigate_to_location(QString::fromStdString(planet_name), location_id);
}

void MapOverlay::_open_in_maps_tab() {
    const auto& selected = _logic->selected_location();
    const Json* planet = _logic->current_planet();
    if (_navigation == nullptr || !selected || planet == nullptr) return;
    const auto id = ui::location_id(*selected);
    const auto name = ui::json_text(*planet, "Name");
    if (!id || !name) return;
    _navigation->open_maps_page_at(QString::fromStdString(*name), Json(*id));
}

void MapOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _click_origin = event->globalPosition().toPoint();
    _press_in_title = event->position().y() <= MAP_TITLE_H;
    if (_press_in_title) OverlayWidget::mousePressEvent(event);
}

void MapOverlay::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<QPoint> origin = _click_origin;
    _click_origin.reset();
    OverlayWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !origin || !_press_in_title) return;
    _press_in_title = false;
    if ((event->globalPosition().toPoint() - *origin).manhattanLength() < CLICK_SLOP) _toggle_minify();
}

void MapOverlay::resizeEvent(QResizeEvent* event) {
    OverlayWidget::resizeEvent(event);
    place_floating();
}

bool MapOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _map_area && event->type() == QEvent::Resize) place_floating();
    return OverlayWidget::eventFilter(watched, event);
}

void MapOverlay::showEvent(QShowEvent* event) {
    OverlayWidget::showEvent(event);
    place_floating();
    _top_box->raise();
    _dropdown->raise();
    if (_info_showing && !_minified) {
        _info_wrapper->show();
        place_info_later();
    }
}

void MapOverlay::hideEvent(QHideEvent* event) {
    OverlayWidget::hideEvent(event);
    _info_wrapper->hide();
}

void MapOverlay::moveEvent(QMoveEvent* event) {
    OverlayWidget::moveEvent(event);
    _position_info_wrapper();
}

void MapOverlay::wheelEvent(QWheelEvent* event) {
    OverlayWidget::wheelEvent(event);
    if (_info_wrapper->isVisible()) _info_wrapper->raise();
}

void MapOverlay::closeEvent(QCloseEvent* event) {
    _wants_visible = false;
    _info_wrapper->hide();
    _info_wrapper->close();
    OverlayWidget::closeEvent(event);
}

}  // namespace vardant::overlay
