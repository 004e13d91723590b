/*
 * Ties the parts of a map view together: planet picker, search field, layer buttons, canvas,
 * dropdown, info panel and loading label. Picking a planet sets current_slug_ and starts a fetch;
 * the reply is used only if its slug is still the current one, and it then fills the canvas,
 * repeats the search and carries out a waiting navigation. Typing goes through a timer to
 * apply_search, which feeds both the canvas and the dropdown. The widgets and hooks come from the
 * owner, and a hook may be empty, so it is checked before it is called.
 */
#include "client/ui/pages/maps/map_view_logic.h"

#include <nlohmann/json.hpp>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>
#include <set>

#include "client/ui/pages/maps/location_info_panel.h"
#include "client/ui/pages/maps/location_search.h"
#include "client/ui/pages/maps/map_search_results.h"
#include "client/ui/pages/maps/maps_tables.h"
#include "client/ui/widgets/load_failure_notice.h"
#include "client/ui/widgets/location_record.h"
#include "client/ui/widgets/map_canvas.h"
#include "client/ui/widgets/planet_image_cache.h"

namespace vardant::ui::maps {
namespace {

// Holds a planet's slug on its picker row; header rows carry no value, which is how they are told
// apart.
constexpr int SLUG_ROLE = Qt::UserRole + 1;

bool has_words(const QString& text) { return !text.trimmed().isEmpty(); }

}  // namespace

std::string mob_page_url(const std::string& site_base, const QString& mob) {
    return site_base + "/information/mobs/" + planet_slug(mob.toStdString());
}

MapViewLogic::MapViewLogic(MapViewParts parts, MapViewHooks hooks, std::unique_ptr<PlanetLoader> loader,
                           MapsTiming timing, QObject* parent)
    : QObject(parent), parts_(std::move(parts)), hooks_(std::move(hooks)), loader_(std::move(loader)) {
    picker_model_ = new QStandardItemModel(this);
    parts_.picker->setModel(picker_model_);
    // Connected before the picker is filled, since populate_planet_combo relies on this signal to
    // load the first planet.
    connect(parts_.picker, &QComboBox::currentIndexChanged, this, &MapViewLogic::on_planet_selected);

    search_timer_ = new QTimer(this);
    // Each start() begins the wait anew, so a run of quick key presses leads to one search after
    // the last.
    search_timer_->setSingleShot(true);
    search_timer_->setInterval(timing.search_debounce);
    connect(search_timer_, &QTimer::timeout, this, &MapViewLogic::apply_search);
    connect(parts_.search, &QLineEdit::textChanged, this, &MapViewLogic::on_search_text_changed);
    parts_.search->installEventFilter(this);
    parts_.clear->hide();
    connect(parts_.clear, &QPushButton::clicked, this, [this] {
        parts_.search->clear();
        parts_.search->setFocus();
    });

    const std::vector<bool> start = layers_on_at_start();
    for (size_t i = 0; i < parts_.layers.size(); ++i) {
        QPushButton* button = parts_.layers[i];
        button->setCheckable(true);
        {
            // Setting the start state must not send toggled, so the styling below is done by hand,
            // and the canvas gets the layers once after the loop. A button beyond the end of start
            // begins unchecked.
            const QSignalBlocker blocker(button);
            button->setChecked(i < start.size() && start[i]);
        }
        if (hooks_.style_layer) hooks_.style_layer(button, button->isChecked());
        connect(button, &QPushButton::toggled, this, [this, button](bool on) {
            if (hooks_.style_layer) hooks_.style_layer(button, on);
            on_layer_toggled();
        });
    }
    on_layer_toggled();

    connect(parts_.dropdown, &SearchResultsList::result_clicked, this, [this](const Json& record) {
        select_and_show(record);
        parts_.search->setFocus();
    });
    connect(parts_.dropdown, &SearchResultsList::result_hovered, this, [this](const Json& record) {
        if (record.is_null()) {
            parts_.canvas->set_hovered(std::nullopt);
            return;
        }
        parts_.canvas->set_hovered(location_id(record));
        parts_.canvas->pan_to(record);
    });
    connect(parts_.canvas, &MapCanvas::location_hovered, this, [this](const Json& record) {
        // highlight_by_id sends no signal, so a hover on the canvas doesn't come back from the
        // dropdown as a pan of the map.
        if (!parts_.dropdown->isVisible()) return;
        if (record.is_null())
            parts_.dropdown->clear_highlight();
        else
            parts_.dropdown->highlight_by_id(location_id(record));
    });
    connect(parts_.canvas, &MapCanvas::location_clicked, this, [this](const Json& record) {
        if (record.is_null()) {
            hide_info_panel();
            return;
        }
        parts_.canvas->center_on_smart(record);
        show_info_panel(record);
    });
    connect(parts_.panel, &LocationInfoPanel::close_clicked, this, &MapViewLogic::hide_info_panel);
    connect(parts_.panel, &LocationInfoPanel::teleporter_hovered, this, [this](const Json& record) {
        if (!record.is_null()) {
            parts_.canvas->set_hovered(location_id(record));
            parts_.canvas->pan_to(record);
            return;
        }
        parts_.canvas->set_hovered(std::nullopt);
        if (selected_location_) parts_.canvas->pan_to(*selected_location_);
    });
    connect(parts_.panel, &LocationInfoPanel::teleporter_clicked, this,
            [this](const Json& record) { select_and_show(record); });
    connect(parts_.panel, &LocationInfoPanel::mob_clicked, this, [this](const QString& mob) {
        if (hooks_.mob_clicked) hooks_.mob_clicked(mob);
    });

    parts_.loading->hide();
    failure_host_ = parts_.loading->parentWidget();
    failure_ = new LoadFailureNotice(failure_host_);
    // Queued: a retry may end in a failure again, which shows this notice anew.
    connect(failure_, &LoadFailureNotice::retry_clicked, this, &MapViewLogic::retry, Qt::QueuedConnection);
    failure_host_->installEventFilter(this);
    if (loader_)
        loader_->fetch_planets(this,
                               [this](SharedRecords planets) { populate_planet_combo(std::move(planets)); });
}

MapViewLogic::~MapViewLogic() = default;

void MapViewLogic::select_and_show(const Json& record) {
    parts_.canvas->set_selected(location_id(record));
    parts_.canvas->center_on_smart(record);
    show_info_panel(record);
}

int MapViewLogic::picker_index_of(const std::string& slug) const {
    const QVariant wanted = QString::fromStdString(slug);
    for (int row = 0; row < picker_model_->rowCount(); ++row)
        if (picker_model_->item(row)->data(SLUG_ROLE) == wanted) return row;
    return -1;
}

void MapViewLogic::populate_planet_combo(SharedRecords planets) {
    // A null list becomes an empty array, and the picker is filled all the same, since its rows
    // come from PLANET_GROUPS.
    planets_ = planets ? std::move(planets) : std::make_shared<const Json>(Json::array());
    {
        // Clearing and filling the model can move the current index; with the signals on, that
        // could start loads of planets nobody chose.
        const QSignalBlocker blocker(parts_.picker);
        picker_model_->clear();
        for (const PlanetGroup& group : PLANET_GROUPS) {
            auto* header = new QStandardItem(QStringLiteral("── %1 ──").arg(QString::fromUtf8(group.name)));
            header->setFlags(Qt::NoItemFlags);
            picker_model_->appendRow(header);
            for (const PlanetEntry& planet : group.planets) {
                auto* item = new QStandardItem(QString::fromUtf8(planet.Name));
                item->setData(QString::fromUtf8(planet.slug), SLUG_ROLE);
                picker_model_->appendRow(item);
            }
        }
        // Starting from -1 makes the setCurrentIndex below a real change. QComboBox sends no
        // signal for an index it already has, and then nothing would load.
        parts_.picker->setCurrentIndex(-1);
    }
    int index = requested_slug_ ? picker_index_of(*requested_slug_) : -1;
    // Used once, whether or not the slug was found; an unknown one falls back to the default
    // planet.
    requested_slug_.reset();
    if (index < 0) index = picker_index_of(std::string(DEFAULT_PLANET_SLUG));
    parts_.picker->setCurrentIndex(index);
}

void MapViewLogic::on_planet_selected(int index) {
    if (index < 0 || index >= picker_model_->rowCount()) return;
    const QVariant slug_data = picker_model_->item(index)->data(SLUG_ROLE);
    if (!slug_data.isValid()) return;
    const std::string slug = slug_data.toString().toStdString();
    // Choosing the planet already shown or loading starts nothing. retry clears current_slug_ to
    // get past this check.
    if (current_slug_ == slug) return;
    current_slug_ = slug;
    loading_ = true;
    failure_->hide();
    parts_.loading->show();
    parts_.loading->raise();
    if (loader_) {
        loader_->fetch_planet_data(
            slug, this,
            [this](const QString& got, const Json& planet, const QImage& image, SharedRecords locations) {
                on_planet_data_ready(got, planet, image, std::move(locations));
            },
            [this](const QString& got, const QString& message) { on_planet_failed(got, message); });
    }
}

void MapViewLogic::on_planet_failed(const QString& slug, const QString& message) {
    // Drops a late reply. If A is picked and then B, A's failure arrives with B current, and B's
    // loading label must stay.
    if (!current_slug_ || slug.toStdString() != *current_slug_) return;
    loading_ = false;
    parts_.loading->hide();
    failure_->show_failure(message);
    // Placed after the message is set, because the notice's height can depend on its text.
    place_failure();
}

void MapViewLogic::retry() {
    if (!loader_) return;
    failure_->hide();
    // The picker is filled again with the new list and reloads this planet.
    requested_slug_ = current_slug_;
    // Without the reset, on_planet_selected would see the same slug and return. It also means that
    // replies still on their way are dropped until the picker is filled. pending_location_id_ is
    // kept, so a waiting navigation survives the retry.
    current_slug_.reset();
    loading_ = true;
    parts_.loading->show();
    parts_.loading->raise();
    loader_->fetch_planets(this,
                           [this](SharedRecords planets) { populate_planet_combo(std::move(planets)); });
}

void MapViewLogic::place_failure() {
    const QRect area = failure_host_->rect();
    const int width = std::min(area.width(), 420);
    const int height =
        std::min(area.height(), std::max(failure_->heightForWidth(width), failure_->sizeHint().height()));
    // center() rounds down here: a 1000 x 600 host has its centre at 499, 299, so a notice 420
    // wide and 100 high lands at 289, 249.
    failure_->setGeometry(area.center().x() - width / 2, area.center().y() - height / 2, width, height);
    failure_->raise();
}

void MapViewLogic::on_planet_data_ready(const QString& slug, const Json& planet, const QImage& image,
                                        SharedRecords locations) {
    if (!current_slug_ || slug.toStdString() != *current_slug_) return;
    loading_ = false;
    parts_.loading->hide();
    failure_->hide();
    // The open panel may be about a record of the planet before, so it goes before the canvas
    // changes.
    hide_info_panel();
    parts_.canvas->set_planet(planet, image, std::move(locations));
    // The new planet gets the current layers and the search text at once, without waiting for the
    // timer.
    on_layer_toggled();
    apply_search();
    if (hooks_.planet_accepted) hooks_.planet_accepted(planet);
    if (hooks_.place_floating) hooks_.place_floating();
    if (hooks_.raise_floating) hooks_.raise_floating();
    if (!pending_location_id_) return;
    const int64_t wanted = *pending_location_id_;
    // Cleared before the lookup, so an id the planet doesn't have isn't tried again on a later
    // one.
    pending_location_id_.reset();
    if (const Json* record = parts_.canvas->find_by_id(wanted)) {
        // The copy stays good whatever the calls in select_and_show set off in the canvas.
        const Json copy = *record;
        select_and_show(copy);
    }
}

void MapViewLogic::navigate_to_location(const QString& planet_name, std::optional<int64_t> location_id) {
    const std::string slug = planet_slug(planet_name.toStdString());
    if (current_slug_ == slug && !loading_) {
        if (!location_id) return;
        if (const Json* record = parts_.canvas->find_by_id(*location_id)) {
            const Json copy = *record;
            select_and_show(copy);
        }
        return;
    }
    // The id waits here until on_planet_data_ready takes it. No id clears an older one, and if
    // this planet is already loading, nothing more is needed.
    pending_location_id_ = location_id;
    if (current_slug_ == slug) return;
    if (!picker_filled()) {
        requested_slug_ = slug;
        return;
    }
    const int index = picker_index_of(slug);
    if (index >= 0) parts_.picker->setCurrentIndex(index);
}

void MapViewLogic::on_layer_toggled() {
    std::vector<bool> on;
    for (QPushButton* button : parts_.layers) on.push_back(button->isChecked());
    parts_.canvas->set_layers(visible_types(on));
}

void MapViewLogic::on_search_text_changed(const QString& text) {
    const bool joined = has_words(text);
    parts_.clear->setVisible(joined);
    if (hooks_.style_search_row) hooks_.style_search_row(joined);
    search_timer_->start();
}

void MapViewLogic::apply_search() {
    ++apply_search_count_;
    const QString text = parts_.search->text();
    // Holding the shared pointer keeps the list alive while ranking points into it.
    const SharedRecords locations = parts_.canvas->locations();
    if (!has_words(text) || locations == nullptr) {
        parts_.canvas->set_search_results({});
        parts_.dropdown->set_results({});
        return;
    }
    const LocationRanking ranking = rank_locations(*locations, text.toStdString());
    parts_.canvas->set_search_results(ranking.ids);
    std::vector<Json> records;
    records.reserve(ranking.results.size());
    for (const Json* record : ranking.results) records.push_back(*record);
    parts_.dropdown->set_results(std::move(records));
    if (hooks_.place_floating) hooks_.place_floating();
}

void MapViewLogic::move_highlight(int step) {
    if (!parts_.dropdown->isVisible()) return;
    // select_index stops at the ends. With no highlight the index is -1, so Down gives 0 and Up
    // gives -2, which is clamped to 0.
    parts_.dropdown->select_index(parts_.dropdown->selected_index() + step, true);
    if (const Json* current = parts_.dropdown->current_result()) {
        const Json record = *current;
        // A changed highlight has already done this through result_hovered; when the step stops at
        // an end no signal comes, and this brings the map back to the record.
        parts_.canvas->set_hovered(location_id(record));
        parts_.canvas->pan_to(record);
    }
}

bool MapViewLogic::eventFilter(QObject* watched, QEvent* event) {
    // Only a resize is looked at: the host's other events also come while it and the notice go.
    if (event->type() == QEvent::Resize && watched == failure_host_ && failure_->isVisible()) place_failure();
    if (watched != parts_.search || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Down:
            move_highlight(+1);
            return true;
        case Qt::Key_Up:
            move_highlight(-1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (parts_.dropdown->isVisible()) {
                if (const Json* current = parts_.dropdown->current_result()) {
                    const Json record = *current;
                    select_and_show(record);
                    parts_.search->setFocus();
                }
            }
            // Taken even with no dropdown, so Enter never reaches the field.
            return true;
        case Qt::Key_Escape:
            // The first Escape empties the text, and the dropdown closes when the timer runs
            // apply_search. With no words left, the next one hides it at once and leaves the
            // field.
            if (has_words(parts_.search->text())) {
                parts_.search->clear();
            } else {
                parts_.dropdown->hide();
                parts_.search->clearFocus();
            }
            return true;
        default:
            return QObject::eventFilter(watched, event);
    }
}

const Json* MapViewLogic::current_planet() const {
    // The planet is found by the slug of its name. The pointer goes into planets_ and is good
    // until the picker is filled again.
    if (!planets_ || !current_slug_ || !planets_->is_array()) return nullptr;
    for (const Json& planet : *planets_) {
        const auto name = optional_string_member(planet, "Name");
        if (name && planet_slug(*name) == *current_slug_) return &planet;
    }
    return nullptr;
}

void MapViewLogic::show_info_panel(const Json& record) {
    // Kept even when no planet is found and the hook isn't called; teleporter hovers pan back to
    // it.
    selected_location_ = record;
    const Json* planet = current_planet();
    if (planet == nullptr) return;
    if (hooks_.show_panel) hooks_.show_panel(*selected_location_, *planet);
}

void MapViewLogic::hide_info_panel() {
    selected_location_.reset();
    parts_.panel->hide();
    parts_.canvas->set_selected(std::nullopt);
    if (hooks_.panel_hidden) hooks_.panel_hidden();
}

}  // namespace vardant::ui::maps
