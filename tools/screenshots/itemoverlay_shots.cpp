#include "tools/screenshots/itemoverlay_shots.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <iostream>
#include <memory>

#include "client/api/data_client.h"
#include "client/api/vardant_client.h"
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/data/markup_stores.h"
#include "client/loadout/loadout_calculator.h"
#include "client/overlay/item_card/calc_palette.h"
#include "client/overlay/item_card/calc_stats_panel.h"
#include "client/overlay/item_card/calc_tab.h"
#include "client/overlay/item_card/overlay_construction.h"
#include "client/overlay/item_card/overlay_tiers.h"
#include "client/ui/outside_text.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/ui/event_waits.h"
#include "tests/support/ui/shell_services.h"
#include "tools/screenshots/loadout_shots.h"
#include "tools/screenshots/overlay_shot.h"
#include "tools/screenshots/shot_table.h"

namespace vardant::tools {
namespace {

constexpr char LOADOUT_FIXTURES[] = VARDANT_SOURCE_DIR "/tests/fixtures/loadout/service";
constexpr char CALC_FIXTURES[] = VARDANT_SOURCE_DIR "/tests/fixtures/itemoverlay/calculator";
// The card's place and width fix where the panel goes: 400 + 340 + a gap of 4 puts its left edge
// at 744.
constexpr int CARD_X = 400;
constexpr int CARD_Y = 50;
constexpr int CARD_W = 340;

// The figures shown when no helper can run the scripts.
class FixedEvaluator : public loadout::LoadoutEvaluator {
public:
    // Ignores the loadout and gives the same figures for any weapon. They agree with one another:
    // 27.8 effective damage over a reload of 1.5 is 18.53 dps, and over a cost of 4 it is 6.95
    // dpp.
    loadout::LoadoutStats evaluate(const Json&, const loadout::LoadoutEntities&) override {
        loadout::LoadoutStats stats;
        stats.total_damage = 40;
        stats.effective_damage = 27.8;
        stats.dps = 18.53;
        stats.dpp = 6.95;
        stats.crit_chance = 0.02;
        stats.range = 48.5;
        stats.reload = 1.5;
        stats.efficiency = 66.7;
        stats.decay = 3.2;
        stats.ammo_burn = 80;
        stats.cost = 4;
        stats.lowest_total_uses = 375;
        return stats;
    }
};

// Returns a factory, not an evaluator; the calculator tab makes its own from it. Whether the
// helper exists is checked here, once for each factory, and not when the factory runs.
std::function<std::shared_ptr<loadout::LoadoutEvaluator>()> shot_evaluator() {
    const std::filesystem::path host = shot_js_host();
    if (!std::filesystem::exists(host)) {
        // Static, so a run with several calculator shots prints the note once.
        static bool noted = false;
        if (!noted) {
            noted = true;
            std::cerr << "note: no usable vardant-js-host at " << host.string()
                      << "; the calculator shots show fixed figures\n";
        }
        return [] { return std::make_shared<FixedEvaluator>(); };
    }
    // The path is captured by value because the factory outlives this function. Each call builds a
    // new calculator.
    return [host]() -> std::shared_ptr<loadout::LoadoutEvaluator> {
        loadout::ScriptEngineOptions options;
        options.host_program = host;
        return std::make_shared<loadout::LoadoutCalculator>(std::filesystem::path(CONTRACT_SCRIPTS), options);
    };
}

// The card around the tab: its title bar, its tab strip and the tab, at the card's size.
std::unique_ptr<QWidget> card_stand_in(const AppConfig& config, const QString& title, QWidget* tab) {
    // The caller owns the card, and the card owns all the rest, the tab included, through Qt's
    // parent links. Deleting the card therefore deletes the tab.
    auto card = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    card->setAttribute(Qt::WA_TranslucentBackground);
    card->setWindowOpacity(config.overlay_opacity());
    card->setStyleSheet(QLatin1String(overlay::item_card::CLEAR_BACKGROUND_STYLE));
    card->setFixedWidth(CARD_W);
    auto* outer = new QVBoxLayout(card.get());
    outer->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QWidget(card.get());
    frame->setObjectName(QStringLiteral("card"));
    frame->setAttribute(Qt::WA_StyledBackground);
    // The #card selector limits the style to this frame; a bare rule would be inherited by the
    // widgets inside, the tab among them.
    frame->setStyleSheet(QStringLiteral("#card { background: %1; border-radius: 8px; }")
                             .arg(QLatin1String(overlay::BG_COLOR)));
    outer->addWidget(frame);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QLabel(frame);
    ui::show_plain(bar, title);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setFixedHeight(overlay::TITLE_HEIGHT);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->setStyleSheet(QStringLiteral("#bar { background: %1; color: %2; font-size: 13px; font-weight: bold;"
                                      " border-top-left-radius: 8px; border-top-right-radius: 8px; }")
                           .arg(QLatin1String(overlay::TITLE_BG), QLatin1String(overlay::TEXT_COLOR)));
    column->addWidget(bar);
    auto* body = new QWidget(frame);
    body->setFixedHeight(280);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* strip = new QWidget(body);
    // With no margins or spacing, the strip's 28 leaves 340 - 28 = 312 pixels for the tab, which
    // takes the stretch.
    strip->setFixedWidth(28);
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(
        QStringLiteral("background: rgba(25, 25, 40, 180); border-bottom-left-radius: 8px;"));
    row->addWidget(strip);
    // From here the body owns the tab, which the caller created without a parent.
    tab->setParent(body);
    row->addWidget(tab, 1);
    column->addWidget(body);
    card->move(CARD_X, CARD_Y);
    return card;
}

}  // namespace

// The default view shows an empty panel alone; the others run the whole calculator. A null image
// means that the lists, the figures or the popup did not come in time, or that the tab reported a
// status.
QImage itemoverlay_calc_shot(ShotContext& context, CalcShotView view) {
    AppConfig& config = context.shell.config();
    // Default-constructed stats need neither lists nor an evaluator, so this view leaves before
    // any service is started.
    if (view == CalcShotView::stats_default) {
        overlay::item_card::CalcStatsPanel panel(config);
        panel.update_stats(loadout::LoadoutStats{});
        panel.move(CARD_X + CARD_W + 4, CARD_Y);
        panel.show();
        test::run_events_for(20);
        return compose_overlay_shot({&panel});
    }

    const bool ranged = view == CalcShotView::ranged;
    fake::FakeService fake(fake::FakeServiceOptions{ranged ? LOADOUT_FIXTURES : CALC_FIXTURES, true});
    fake.start();
    // A config of its own carries the fake service's address to the data client, so the shared one
    // keeps its address and only supplies the look. The address is asked for after start().
    AppConfig lists_config;
    lists_config.set_api_base_url(fake.public_base());
    api::DataClientOptions options;
    // Each view has its own cache folder, named by its enum number. The views use different
    // fixtures, and a shared cache could hand one the lists of another.
    options.cache_dir = context.shell.config_path().parent_path() / "itemoverlay-shots" /
                        std::to_string(static_cast<int>(view));
    auto data = std::make_shared<api::DataClient>(lists_config, options);

    const std::string weapon = ranged                        ? "Calder BLP Carbine (L)"
                               : view == CalcShotView::melee ? "Long Blade"
                                                             : "Harbor Scout Rifle";
    overlay::item_card::CalcTabArgs args{
        data, Json{{"Name", weapon}, {"Type", "Weapon"}}, shot_evaluator(), {}};
    // Delays of one millisecond, so that the recalculation and the search follow almost at once
    // instead of after the usual pause.
    args.timing.recalc = std::chrono::milliseconds(1);
    args.timing.search.search = std::chrono::milliseconds(1);
    auto* tab = new overlay::item_card::CalcTab(std::move(args));
    auto card = card_stand_in(config, QString::fromStdString(weapon), tab);
    overlay::item_card::CalcStatsPanel panel(config);
    // Connected before the card is shown and events run, so the first figures cannot be missed.
    QObject::connect(tab, &overlay::item_card::CalcTab::stats_updated, &panel,
                     &overlay::item_card::CalcStatsPanel::update_stats);
    card->show();
    // Loading can also end with a message in the status text; that counts as a failure, since the
    // card would show the message instead of the calculator.
    if (!test::run_events_until([&] { return !tab->is_loading(); }, 10000) || !tab->status_text().isEmpty()) {
        fake.stop();
        return {};
    }
    // The card has its final height only once it is shown, so the panel's limit is taken now.
    panel.set_max_height(card->height());
    panel.move(CARD_X + CARD_W + 4, CARD_Y);
    panel.show();
    // The label reads "-" until figures arrive. A timeout is only remembered here, so the teardown
    // at the end still runs before the null image is returned.
    const bool evaluated = test::run_events_until(
        [&] { return panel.value_label(QStringLiteral("Total Damage"))->text() != QStringLiteral("-"); },
        10000);

    std::vector<QWidget*> windows = {card.get(), &panel};
    if (view == CalcShotView::popup) {
        // The popup is a window of its own, so it has to join the list to appear in the composed
        // picture. Typing "amp" opens it, and the wait must come before the highlight, which needs
        // its entries.
        overlay::item_card::CalcSearchInput* field = tab->search_field(QStringLiteral("Amplifier"));
        field->line_edit()->setFocus();
        field->line_edit()->setText(QStringLiteral("amp"));
        if (!test::run_events_until([&] { return field->popup()->isVisible(); }, 10000)) return {};
        field->popup()->highlight(1);
        windows.push_back(field->popup());
    }
    test::run_events_for(20);
    QImage image = evaluated ? compose_overlay_shot(windows) : QImage();
    // The order counts: the card goes first and takes the tab that uses the data client with it,
    // then the client is closed, and the service it asks stops last.
    card.reset();
    data->close();
    fake.stop();
    return image;
}

namespace {

constexpr char MARKUP_FIXTURES[] = VARDANT_SOURCE_DIR "/tests/fixtures/itemoverlay/markups";

// Never has a token, so the client works as for a user who has not signed in.
class SignedOut final : public api::AccessTokenSource {
public:
    std::optional<std::string> get_access_token() override { return std::nullopt; }
    bool is_authenticated() const override { return false; }
};

// Finds the first entry of a public list with that exact name. Without a match the result is a
// null Json, not an empty object.
Json fixture_record(const fake::FakeService& fake, const std::string& list, const std::string& name) {
    for (const Json& entry : fake.fixture("pub/" + list)) {
        if (entry.value("Name", "") == name) return entry;
    }
    return Json();
}

}  // namespace

// Shows the construction tab of a blueprint or the tiers tab of a weapon, with prices from local
// files and the fake service. The image stays null if the market source is not ready in time.
QImage itemoverlay_cost_shot(ShotContext& context, CostShotView view) {
    QTemporaryDir package;
    if (!package.isValid()) return {};
    // Declared after the temporary folder and so destroyed before it: the paths stop pointing
    // there before the folder is removed.
    const ScopedAppPaths paths(AppPaths{std::filesystem::path(package.path().toStdString()), std::nullopt});
    // The store files are written after the paths are set and before a widget is built, so the
    // tabs find them when they look up markups.
    data::write_store_file(data::LOCAL_MARKUPS_PATH(), Json::parse(R"({"Weapon": {"1": [120, 150, 110]}})"));
    data::write_store_file(data::LOCAL_BP_MARKUPS_PATH(), Json::parse(R"({"Oil": 200})"));

    fake::FakeService fake(fake::FakeServiceOptions{MARKUP_FIXTURES, true});
    fake.start();
    // The client's workers may outlive the shot by a moment: what it refers to stays.
    static AppConfig site_config;
    static SignedOut tokens;
    // The config is static but the fake service is new for each shot, so both addresses are set
    // again every time.
    site_config.set_vardant_base_url(fake.site_base());
    site_config.set_api_base_url(fake.public_base());
    auto client = std::make_shared<api::VardantClient>(site_config, tokens);

    QImage image;
    {
        // This block ends the card's life before the service is stopped. The tiers pointer stays
        // null for the construction view, which skips the wait below.
        QWidget* content = nullptr;
        overlay::item_card::OverlayTiersWidget* tiers = nullptr;
        std::string title;
        if (view == CostShotView::construction) {
            title = "Harbor Scout Rifle Blueprint";
            content = new overlay::item_card::OverlayConstructionWidget(
                fixture_record(fake, "blueprints", title), client);
        } else {
            title = "Harbor Scout Rifle";
            tiers =
                new overlay::item_card::OverlayTiersWidget(fixture_record(fake, "weapons", title), client);
            content = tiers;
        }
        auto card = card_stand_in(context.shell.config(), QString::fromStdString(title), content);
        card->show();
        bool ready = true;
        if (tiers) {
            // The market button becomes enabled while events run. Both tiers views wait for it,
            // but only tiers_market goes on to choose that source; the other keeps the one the tab
            // starts with.
            ready = test::run_events_until(
                [&] { return tiers->source_button(data::MarkupSource::market)->isEnabled(); }, 10000);
            if (view == CostShotView::tiers_market) tiers->choose_source(data::MarkupSource::market);
        }
        test::run_events_for(20);
        // As the card shows in the game, without the activation that focuses a first box.
        if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
        if (ready) image = compose_overlay_shot({card.get()});
    }
    fake.stop();
    return image;
}

}  // namespace vardant::tools
