/*
 * Builds the Maps page from a canvas that fills it and hand-placed boxes that float above it, then
 * gives all of them to a MapViewLogic, which drives the loads and the search. The constructor
 * creates the widgets first and the logic last, because the logic starts the planet-list load as
 * soon as it exists. Control comes back through the hooks: they place, raise and restyle the
 * boxes, fill the info panel and open creature pages. The boxes are outside the layout, so each
 * resize, show or change of content has to run place_floating again.
 */
#include "client/ui/pages/maps/maps_page.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "client/api/data_client.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/planet_image_cache.h"

namespace vardant::ui::maps {
namespace {

// Joined, the field loses its right border and right corners, so that it meets the clear button,
// which has no left border, as one control. Alone, it keeps the full border and all four rounded
// corners.
QString field_style(bool joined) {
    const QString right = joined ? QStringLiteral(
                                       "border-right: none; border-top-right-radius: 0;"
                                       " border-bottom-right-radius: 0;")
                                 : QString();
    return QStringLiteral(
               "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " font-size: 12px; padding: 4px 6px; %4 }")
        .arg(theme::MAIN_DARK, theme::TEXT, theme::BORDER, right);
}

}  // namespace

MapsPage::MapsPage(MapsPageArgs args, QWidget* parent)
    : QWidget(parent), config_(args.config), url_opener_(args.url_opener) {
    // Has to come before cache_dir() below, the first use of the client.
    if (args.data_client == nullptr) throw std::invalid_argument("the Maps page needs a data client");
    const std::filesystem::path folder = args.data_client->cache_dir() / std::string(IMAGE_CACHE_DIR);
    std::error_code error;
    // The error_code overload reports a failure instead of throwing, so a folder that cannot be
    // made costs a warning and the page is still built.
    std::filesystem::create_directories(folder, error);
    if (error)
        log::get_logger("MapsPage")
            .warning("Cannot create the map cache folder {}: {}", folder.string(), error.message());
    // The capture binds to the AppConfig itself, not to this page. The loader shares the cache,
    // and a load still running can keep it after the page is gone, so the config must outlive such
    // loads. The site base is worked out at each call, not fixed here.
    images_ =
        std::make_shared<PlanetImageCache>(folder, [&config = config_] { return site_base_url(config); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The canvas is the only widget in the layout; the other children float over it and get their
    // geometry from place_floating.
    canvas_ = new MapCanvas(this);
    layout->addWidget(canvas_);

    top_box_ = new QFrame(this);
    top_box_->setObjectName(QStringLiteral("mapsTopBox"));
    top_box_->setAttribute(Qt::WA_StyledBackground);
    top_box_->setStyleSheet(
        QStringLiteral("#mapsTopBox { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(OVERLAY_BG, theme::BORDER));
    auto* box_layout = new QVBoxLayout(top_box_);
    box_layout->setContentsMargins(8, 6, 8, 6);
    box_layout->setSpacing(6);
    picker_ = new QComboBox(top_box_);
    picker_->setObjectName(QStringLiteral("planetPicker"));
    picker_->setMinimumWidth(290);
    picker_->setView(new QListView(picker_));
    picker_->setStyleSheet(
        QStringLiteral(
            "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
            " font-size: 12px; padding: 4px 6px; }"
            "QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %4; }")
            .arg(theme::MAIN_DARK, theme::TEXT, theme::BORDER, theme::HOVER));
    box_layout->addWidget(picker_);
    auto* search_row = new QHBoxLayout;
    // Without spacing the field and the clear button touch, which the joined style relies on.
    search_row->setSpacing(0);
    search_ = new QLineEdit(top_box_);
    search_->setObjectName(QStringLiteral("mapSearch"));
    search_->setPlaceholderText(QStringLiteral("Search locations..."));
    search_->setStyleSheet(field_style(false));
    clear_ = new QPushButton(QStringLiteral("✕"), top_box_);
    clear_->setObjectName(QStringLiteral("mapSearchClear"));
    clear_->setFixedWidth(28);
    clear_->setCursor(Qt::PointingHandCursor);
    // The width stays at 28 while the height may grow to that of the search row.
    clear_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    clear_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                       " border-left: none; border-top-right-radius: 4px;"
                       " border-bottom-right-radius: 4px; }"
                       "QPushButton:hover { background: %4; color: %5; }")
            .arg(theme::MAIN_DARK, theme::TEXT_MUTED, theme::BORDER, theme::HOVER, theme::TEXT));
    search_row->addWidget(search_, 1);
    search_row->addWidget(clear_);
    box_layout->addLayout(search_row);

    dropdown_ = new SearchResultsList(this);
    panel_ = new LocationInfoPanel(this, args.timing.copied_feedback);

    layer_column_ = new QWidget(this);
    layer_column_->setStyleSheet(QStringLiteral("QWidget { background: transparent; }"));
    auto* layer_layout = new QVBoxLayout(layer_column_);
    layer_layout->setContentsMargins(0, 0, 0, 0);
    layer_layout->setSpacing(6);
    // The buttons are collected in LAYER_DEFS order, which MapViewParts::layers requires: a
    // button's index is what ties it to its location types.
    for (const LayerDef& layer : LAYER_DEFS) {
        auto* button = new QPushButton(QString::fromUtf8(layer.label), layer_column_);
        button->setFixedSize(44, 32);
        button->setCursor(Qt::PointingHandCursor);
        // Kept on the button so that the style_layer hook can read the colour back without knowing
        // which layer it is styling.
        button->setProperty("layerColor", QString::fromUtf8(layer.color));
        layer_layout->addWidget(button);
        layer_buttons_.push_back(button);
    }
    layer_column_->adjustSize();

    loading_ = new QLabel(this);
    show_plain(loading_, QStringLiteral("Loading map..."));
    loading_->setAlignment(Qt::AlignCenter);
    loading_->setStyleSheet(
        QStringLiteral("font-size: 16px; color: %1; background: transparent;").arg(theme::TEXT_MUTED));
    // The label covers the whole page, so without this it would take the clicks and drags meant
    // for the canvas and the boxes.
    loading_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // panel_hidden and planet_accepted stay unset, since this page has nothing to do then. Calling
    // an empty std::function throws, so a caller has to test these two first.
    MapViewHooks hooks;
    hooks.place_floating = [this] { place_floating(); };
    hooks.raise_floating = [this] { raise_floating(); };
    hooks.show_panel = [this](const Json& record, const Json& planet) {
        // Holding the shared pointer keeps the list alive during the call; with no list on the
        // canvas yet, the panel gets an empty array.
        const SharedRecords locations = canvas_->locations();
        panel_->set_location(record, planet, locations ? *locations : Json::array());
        place_floating();
        panel_->raise();
    };
    hooks.mob_clicked = [this](const QString& mob) {
        open_web_link(url_opener_, mob_page_url(site_base_url(config_), mob));
    };
    // Only the border tells on from off; the text keeps the layer's own colour in both states.
    hooks.style_layer = [](QPushButton* button, bool on) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-size: 11px; font-weight: bold;"
                           " background: rgba(0,0,0,0.75); border: 1px solid %2;"
                           " border-radius: 4px; padding: 0; min-height: 30px; max-height: 30px; }"
                           "QPushButton:hover { background: rgba(0,0,0,0.9); }")
                .arg(button->property("layerColor").toString(), on ? theme::ACCENT : theme::BORDER));
    };
    hooks.style_search_row = [this](bool joined) { style_search_row(joined); };
    auto loader =
        std::make_unique<PlanetLoader>(args.data_client, images_, "maps", "MapsPage", std::move(args.source));
    // Comes last because the parts must all exist by now. As a child of the page, the logic is
    // deleted with it.
    logic_ = new MapViewLogic(
        MapViewParts{canvas_, picker_, search_, clear_, dropdown_, panel_, loading_, layer_buttons_},
        std::move(hooks), std::move(loader), args.timing, this);
}

MapsPage::~MapsPage() = default;

void MapsPage::style_search_row(bool joined) { search_->setStyleSheet(field_style(joined)); }

void MapsPage::navigate_to_location(const QString& planet_name, const Json& location_id) {
    // A string such as "12", a fraction or null leaves the id empty, but the planet name is still
    // passed on.
    std::optional<int64_t> id;
    if (location_id.is_number_integer()) id = location_id.get<int64_t>();
    logic_->navigate_to_location(planet_name, id);
}

// Takes its measures from the top box, so that box is sized first. For example, a box 310 wide and
// 80 high on a page 1000 wide puts the dropdown at y = 16 + 80 + 4 = 100 and the panel at x = 1000
// - 310 - 16 = 674.
void MapsPage::place_floating() {
    top_box_->adjustSize();
    top_box_->move(MARGIN, MARGIN);
    const int box_width = top_box_->width();
    dropdown_->setFixedWidth(box_width);
    dropdown_->move(MARGIN, MARGIN + top_box_->height() + 4);
    layer_column_->adjustSize();
    layer_column_->move(MARGIN, height() - layer_column_->height() - MARGIN);
    panel_->setFixedWidth(box_width);
    panel_->move(width() - box_width - MARGIN, MARGIN);
    // Covering the whole page is what centres the loading text on it.
    loading_->setGeometry(rect());
}

// Each raise() puts its widget above those raised before, so the info panel ends on top.
void MapsPage::raise_floating() {
    top_box_->raise();
    dropdown_->raise();
    layer_column_->raise();
    panel_->raise();
}

void MapsPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place_floating();
    // The panel's height is fitted again only while it shows, after place_floating has given it
    // its width.
    if (panel_->isVisible()) panel_->fit_height();
}

void MapsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    place_floating();
    top_box_->raise();
    layer_column_->raise();
    dropdown_->raise();
    panel_->raise();
    // Raised after the boxes, so that a load still running shows its text above them.
    if (logic_->loading()) loading_->raise();
}

}  // namespace vardant::ui::maps
