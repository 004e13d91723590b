// The weapon calculator tab against the fake public data: the form for each
// weapon class, the loadout record it builds, the pet effects and the
// clothing slots, and its background evaluation (with doubles that record,
// block or throw, and with the real calculator on the contract scripts).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>

#include "client/api/data_client.h"
#include "client/core/app_paths.h"
#include "client/core/config.h"
#include "client/core/logger.h"
#include "client/loadout/loadout_bridge.h"
#include "client/loadout/loadout_calculator.h"
#include "client/overlay/item_card/calc_stats_panel.h"
#include "client/overlay/item_card/calc_tab.h"
#include "client/overlay/item_card/detail_calculators.h"
#include "tests/fake_service/fake_service.h"
#include "tests/overlay/overlay_waits.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::overlay::item_card {
namespace {

// Answers the record's damage enhancer as its DPS, so each result names the
// record it came from. Records every record; can hold each evaluation until
// released, or throw.
class DoubleEvaluator : public loadout::LoadoutEvaluator {
public:
    // The lock is held from recording to the result, except while waiting: wait() gives up the
    // mutex, so a test can call started(), records() and release() during a held evaluation.
    // Without a hold the wait ends at once. The evaluation has to run away from the test's thread,
    // or a held one would block the very thread that is to release it.
    loadout::LoadoutStats evaluate(const Json& loadout, const loadout::LoadoutEntities& entities) override {
        std::unique_lock lock(mutex_);
        records_.push_back(loadout);
        // Cleared first, so the keys are those of the latest call, in the map's iteration order,
        // while records_ grows with each call.
        entity_keys_.clear();
        for (const auto& [key, list] : entities) entity_keys_.push_back(key);
        ++started_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !hold_; });
        // Thrown after the recording, so a failing evaluation still counts in started() and
        // records().
        if (throws_) throw std::runtime_error("script failure");
        loadout::LoadoutStats stats;
        stats.dps = loadout["Gear"]["Weapon"]["Enhancers"]["Damage"].get<double>();
        // Keeps the result different from a default LoadoutStats even when the damage enhancer is
        // 0, so a test can tell a real result from the default figures.
        stats.total_damage = 1;
        return stats;
    }

    // Takes effect on evaluations that have not yet passed their wait, so a test calls it before
    // open().
    void hold() {
        const std::lock_guard lock(mutex_);
        hold_ = true;
    }
    void release() {
        {
            // The inner scope drops the lock before the notification, so the woken evaluation can
            // take the mutex at once. Calling this with nothing held is harmless, and the
            // fixture's destructor relies on that.
            const std::lock_guard lock(mutex_);
            hold_ = false;
        }
        changed_.notify_all();
    }
    void set_throws() { throws_ = true; }
    int started() {
        const std::lock_guard lock(mutex_);
        return started_;
    }
    std::vector<Json> records() {
        const std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so the caller can inspect it while another
        // evaluation adds to the original.
        return records_;
    }
    std::vector<std::string> entity_keys() {
        const std::lock_guard lock(mutex_);
        return entity_keys_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool hold_ = false;
    // Atomic because set_throws() writes it without taking the mutex.
    std::atomic<bool> throws_ = false;
    int started_ = 0;
    std::vector<Json> records_;
    std::vector<std::string> entity_keys_;
};

std::vector<std::string> names_of(const std::vector<Json>& records) {
    std::vector<std::string> names;
    for (const Json& record : records) names.push_back(record.value("Name", ""));
    return names;
}

class CalcTabTest : public ::testing::Test {
protected:
    // The order matters: the service must be running before its address goes into the config, and
    // the config must hold that address before the client is built on it. The folder is a
    // parameter so that a derived fixture can serve other data.
    explicit CalcTabTest(std::filesystem::path fixtures = test::fixture_path("itemoverlay/calculator")) {
        log::init(true);
        fake = std::make_unique<fake::FakeService>(fake::FakeServiceOptions{std::move(fixtures), true});
        fake->start();
        config.set_api_base_url(fake->public_base());
        api::DataClientOptions options;
        // A cache inside the test's own temporary folder keeps data fetched by one test out of the
        // next.
        options.cache_dir = dir.path() / "data";
        data = std::make_shared<api::DataClient>(config, options);
    }
    ~CalcTabTest() override {
        // The tab goes first, so that nothing is delivered to it during teardown. The release then
        // lets an evaluation that a test left on hold run to its end instead of waiting forever,
        // and the service stops last.
        tab.reset();
        evaluator->release();
        fake->stop();
    }

    // Opens the tab of `weapon` and waits until its form stands (or failed).
    void open(const std::string& weapon,
              CalcTiming timing = {std::chrono::milliseconds(1),
                                   {std::chrono::milliseconds(1), std::chrono::milliseconds(150)}}) {
        // An empty make_evaluator selects the double. The same double is handed out at each
        // open(), so its records and start count carry on when a test opens a second tab. A test
        // that wants another evaluator must set make_evaluator before calling open().
        CalcTabArgs args{data, Json{{"Name", weapon}, {"Type", "Weapon"}},
                         make_evaluator
                             ? make_evaluator
                             : [this] { return std::shared_ptr<loadout::LoadoutEvaluator>(evaluator); },
                         timing};
        // Replaces and destroys the tab of an earlier open(), so pointers to its fields must not
        // be used afterwards.
        tab = std::make_unique<CalcTab>(std::move(args));
        // Attached before the wait below runs the event loop, so a result that arrives while the
        // form is loading is counted too.
        stats = std::make_unique<QSignalSpy>(tab.get(), &CalcTab::stats_updated);
        tab->resize(312, 280);
        tab->show();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !tab->is_loading(); }, test::kWaitMs));
    }

    // Chooses the record named `name` in `field` as a user would: types, then clicks its row.
    static void choose(CalcSearchInput* field, const QString& name) {
        ASSERT_NE(field, nullptr);
        // setText replaces whatever the field held, unlike typed keys, so the query is exactly the
        // name wanted. As in the other helpers, a failed ASSERT returns from here and the test
        // goes on.
        field->line_edit()->setText(name);
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->popup()->isVisible(); }, test::kWaitMs))
            << name.toStdString();
        for (QLabel* row : field->popup()->rows()) {
            // Similar names can match the same query, so the row is found by its full text and not
            // by its position. Returning right after the press means no row pointer is used once
            // the choice has been made.
            if (row->text() != name) continue;
            QTest::mousePress(row, Qt::LeftButton);
            return;
        }
        FAIL() << "no row " << name.toStdString();
    }

    std::vector<std::string> candidates(const QString& label) const {
        const CalcSearchInput* field = tab->search_field(label);
        // A missing field and a field without candidates both give an empty list; tests that need
        // to tell them apart check search_field() for null.
        return field ? names_of(field->items()) : std::vector<std::string>{};
    }

    loadout::LoadoutStats stats_at(int index) const {
        // `index` must be below stats->count(), so tests wait for a result before reading one.
        return (*stats)[index][0].value<loadout::LoadoutStats>();
    }

    // Declared first and so destroyed last: the folder is removed after the fixture has let go of
    // the client that caches in it.
    test::TempDir dir{"itemoverlay-calc"};
    std::unique_ptr<fake::FakeService> fake;
    AppConfig config;
    std::shared_ptr<api::DataClient> data;
    std::shared_ptr<DoubleEvaluator> evaluator = std::make_shared<DoubleEvaluator>();
    std::function<std::shared_ptr<loadout::LoadoutEvaluator>()> make_evaluator;
    std::unique_ptr<CalcTab> tab;
    std::unique_ptr<QSignalSpy> stats;
};

TEST_F(CalcTabTest, TheFormFollowsTheWeaponClass) {
    struct Case {
        const char* weapon;
        std::vector<std::string> amplifiers;
        std::vector<const char*> shown;
        std::vector<const char*> absent;
    };
    // The expected list for the last weapon below: it holds the amplifiers of all the other cases
    // together, because no weapon class narrows the choice. "Core Matrix X1" is missing since it
    // belongs to the Matrix field, as the end of this test checks.
    const std::vector<std::string> all_but_matrix = {"Pulse Amp B1", "Ember Amp E1", "Edge Amp M1",
                                                     "Mind Amp F1", "Pulse Amp B2"};
    const Case cases[] = {
        {"Harbor Scout Rifle",
         {"Pulse Amp B1", "Pulse Amp B2"},
         {"Scope", "Sight", "Absorber"},
         {"Matrix", "Implant"}},
        {"Lumen Laser Pistol", {"Ember Amp E1"}, {"Scope", "Sight"}, {"Matrix", "Implant"}},
        {"Long Blade", {"Edge Amp M1"}, {"Matrix", "Absorber"}, {"Scope", "Sight", "Implant"}},
        {"Spark Chip (Mindforce)", {"Mind Amp F1"}, {"Implant"}, {"Scope", "Matrix"}},
        {"Odd Contraption", {}, {"Absorber"}, {"Scope", "Sight", "Matrix", "Implant"}},
        {"<i>Weapon Nobody Lists</i>", all_but_matrix, {"Absorber"}, {"Scope", "Sight", "Matrix", "Implant"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.weapon);
        open(c.weapon);
        // An empty status means the form was built; after a failed load it holds the failure text
        // instead.
        EXPECT_EQ(tab->status_text(), QString());
        EXPECT_EQ(candidates(QStringLiteral("Amplifier")), c.amplifiers);
        for (const char* label : c.shown)
            EXPECT_NE(tab->search_field(QLatin1String(label)), nullptr) << label;
        for (const char* label : c.absent)
            EXPECT_EQ(tab->search_field(QLatin1String(label)), nullptr) << label;
    }
    // Looks at the tab left open by the loop, so the weapon with markup in its name has to stay
    // the last case.
    const QList<QLabel*> labels = tab->widget()->findChildren<QLabel*>();
    const auto title = std::find_if(labels.begin(), labels.end(), [](const QLabel* label) {
        return label->text() == QStringLiteral("<i>Weapon Nobody Lists</i>");
    });
    ASSERT_NE(title, labels.end()) << "the weapon's name shows literally";
    EXPECT_EQ((*title)->textFormat(), Qt::PlainText);

    // Opened again because the tab of the earlier case was destroyed when the next one opened.
    open("Long Blade");
    EXPECT_EQ(candidates(QStringLiteral("Matrix")), std::vector<std::string>{"Core Matrix X1"});
    EXPECT_EQ(tab->search_field(QStringLiteral("Armor Set"))->line_edit()->placeholderText(),
              QStringLiteral("Search armor set..."));
}

TEST_F(CalcTabTest, RingsAreOfferedOnlyAsRings) {
    open("Harbor Scout Rifle");
    // Both ring fields offer the same list; the side comes from the field a ring is chosen in, not
    // from the ring.
    const std::vector<std::string> rings = {"Quick Ring", "Plain Band"};
    EXPECT_EQ(candidates(QStringLiteral("Left Ring")), rings);
    EXPECT_EQ(candidates(QStringLiteral("Right Ring")), rings);
    EXPECT_EQ(
        names_of(tab->clothing_slots()->slots_fields()[0]->items()),
        (std::vector<std::string>{"Ranger Coat", "Hunter Vest", "Loose Scarf", "<b>x</b>", "Guide Gloves"}))
        << "clothing with effects of its own or of its set, never a ring";
    EXPECT_EQ(names_of(tab->consumable_slots()->slots_fields()[0]->items()),
              (std::vector<std::string>{"Focus Pill", "Vigor Pill"}));
}

TEST_F(CalcTabTest, TheRecordDescribesTheForm) {
    // The hour is the delay between a change and its evaluation. It keeps the evaluator idle for
    // the whole test, so the check at the end can show that creating a loadout needs no result.
    open("Harbor Scout Rifle",
         {std::chrono::hours(1), {std::chrono::milliseconds(1), std::chrono::milliseconds(150)}});
    choose(tab->search_field(QStringLiteral("Amplifier")), QStringLiteral("Pulse Amp B2"));
    choose(tab->search_field(QStringLiteral("Scope")), QStringLiteral("Clear Scope S1"));
    choose(tab->search_field(QStringLiteral("Armor Set")), QStringLiteral("Ridge Set"));
    // The right ring is chosen before the left one on purpose: the record must list the left ring
    // first whatever the order of the choices.
    choose(tab->search_field(QStringLiteral("Right Ring")), QStringLiteral("Plain Band"));
    choose(tab->search_field(QStringLiteral("Left Ring")), QStringLiteral("Quick Ring"));
    MultiSlotWidget* clothing = tab->clothing_slots();
    choose(clothing->slots_fields()[0], QStringLiteral("Ranger Coat"));
    // The form starts with one clothing slot, so a further slot has to be added before each later
    // choice.
    clothing->add_button()->click();
    choose(clothing->slots_fields()[1], QStringLiteral("Loose Scarf"));
    clothing->add_button()->click();
    choose(clothing->slots_fields()[2], QStringLiteral("Hunter Vest"));
    clothing->add_button()->click();
    choose(clothing->slots_fields()[3], QStringLiteral("<b>x</b>"));
    choose(tab->consumable_slots()->slots_fields()[0], QStringLiteral("Vigor Pill"));
    tab->damage_spin()->setValue(3);
    tab->bonus_spin(QStringLiteral("% Damage"))->setValue(2.5);
    tab->bonus_spin(QStringLiteral("% Reload"))->setValue(10);

    const Json record = tab->build_loadout();
    EXPECT_EQ(record["Name"], "New Loadout");
    EXPECT_TRUE(record["Id"].is_null());
    const Json& weapon = record["Gear"]["Weapon"];
    EXPECT_EQ(weapon["Name"], "Harbor Scout Rifle");
    EXPECT_EQ(weapon["Amplifier"]["Name"], "Pulse Amp B2");
    EXPECT_EQ(weapon["Scope"]["Name"], "Clear Scope S1");
    EXPECT_TRUE(weapon["Sight"]["Name"].is_null()) << "no choice, no name";
    EXPECT_EQ(weapon["Enhancers"]["Damage"], 3);
    EXPECT_EQ(record["Gear"]["Armor"]["SetName"], "Ridge Set");
    // The four clothing choices were Ranger Coat, Loose Scarf, Hunter Vest and <b>x</b>. Hunter
    // Vest displaces Ranger Coat as the later Body item and stands where it stood, ahead of the
    // Feet item. Loose Scarf was chosen second but has no slot, so it becomes "Unknown" and moves
    // to the end.
    const Json clothing_expected = Json::parse(R"([
        {"Name": "Quick Ring", "Slot": "Ring", "Side": "Left"},
        {"Name": "Plain Band", "Slot": "Ring", "Side": "Right"},
        {"Name": "Hunter Vest", "Slot": "Body"},
        {"Name": "<b>x</b>", "Slot": "Feet"},
        {"Name": "Loose Scarf", "Slot": "Unknown"}])");
    EXPECT_EQ(record["Gear"]["Clothing"], clothing_expected)
        << "rings first; a second Body item takes the first one's place; no slot comes last";
    EXPECT_EQ(record["Gear"]["Consumables"], Json::parse(R"([{"Name": "Vigor Pill"}])"));
    EXPECT_TRUE(record["Gear"]["Pet"]["Effect"].is_null());
    EXPECT_DOUBLE_EQ(record["Properties"]["BonusDamage"].get<double>(), 2.5);
    EXPECT_DOUBLE_EQ(record["Properties"]["BonusReload"].get<double>(), 10);
    EXPECT_DOUBLE_EQ(record["Properties"]["BonusCritChance"].get<double>(), 0);
    EXPECT_EQ(record["Skill"], Json::parse(R"({"Hit": 200, "Dmg": 200, "Heal": 200})"));
    for (const char* key : {"Markup", "Sets"}) EXPECT_TRUE(record.contains(key)) << key;

    // The signal must carry the same record that build_loadout() returned, so the button and the
    // evaluation cannot describe the form differently.
    QSignalSpy created(tab.get(), &CalcTab::create_loadout);
    tab->create_button()->click();
    ASSERT_EQ(created.count(), 1) << "without any evaluation";
    EXPECT_EQ(created[0][0].value<Json>(), record);
    EXPECT_EQ(evaluator->started(), 0);
}

TEST_F(CalcTabTest, PetEffectsFollowThePetAndResetOnAnyFieldChange) {
    open("Harbor Scout Rifle");
    QComboBox* effects = tab->pet_effect_list();
    EXPECT_TRUE(effects->isHidden());
    choose(tab->search_field(QStringLiteral("Pet")), QStringLiteral("Fennec"));
    ASSERT_FALSE(effects->isHidden());
    // The stored value joins name and strength with "::". An effect without a strength stores 0
    // and shows no brackets, so "Calm Mind" becomes "Calm Mind::0". The first entry has no value
    // at all, which turns into a null Effect in the record.
    const std::vector<std::pair<QString, QVariant>> entries = {
        {QStringLiteral("(no effect)"), QVariant()},
        {QStringLiteral("Swift Strike (5)"), QStringLiteral("Swift Strike::5")},
        {QStringLiteral("Keen Eye (2.5)"), QStringLiteral("Keen Eye::2.5")},
        {QStringLiteral("Calm Mind"), QStringLiteral("Calm Mind::0")},
    };
    ASSERT_EQ(effects->count(), static_cast<int>(entries.size()));
    for (int i = 0; i < effects->count(); ++i) {
        EXPECT_EQ(effects->itemText(i), entries[static_cast<size_t>(i)].first);
        EXPECT_EQ(effects->itemData(i), entries[static_cast<size_t>(i)].second) << i;
    }
    EXPECT_EQ(effects->currentIndex(), 0);
    EXPECT_TRUE(tab->build_loadout()["Gear"]["Pet"]["Effect"].is_null());

    effects->setCurrentIndex(2);
    Json record = tab->build_loadout();
    EXPECT_EQ(record["Gear"]["Pet"]["Name"], "Fennec");
    EXPECT_EQ(record["Gear"]["Pet"]["Effect"], "Keen Eye::2.5");

    // The absorber has nothing to do with the pet, which stays chosen; the effect still goes back
    // to "(no effect)".
    choose(tab->search_field(QStringLiteral("Absorber")), QStringLiteral("Sponge A1"));
    EXPECT_EQ(effects->currentIndex(), 0) << "any single field's change resets the effect";
    EXPECT_TRUE(tab->build_loadout()["Gear"]["Pet"]["Effect"].is_null());

    choose(tab->search_field(QStringLiteral("Pet")), QStringLiteral("Rock Turtle"));
    EXPECT_TRUE(effects->isHidden()) << "a pet without effects";
    // Even the "(no effect)" entry is gone, so code that reads the list must cope with an empty
    // one.
    EXPECT_EQ(effects->count(), 0);
}

TEST_F(CalcTabTest, SlotsClearTheLastAndStopAtFive) {
    open("Harbor Scout Rifle");
    MultiSlotWidget* clothing = tab->clothing_slots();
    // Counts the widget's own signal: choosing an item and clearing it must each report exactly
    // one change.
    QSignalSpy changed(clothing, &MultiSlotWidget::changed);
    choose(clothing->slots_fields()[0], QStringLiteral("Ranger Coat"));
    EXPECT_EQ(changed.count(), 1);
    clothing->remove_button(0)->click();
    EXPECT_EQ(changed.count(), 2);
    ASSERT_EQ(clothing->slots_fields().size(), 1U) << "the only slot is cleared, not removed";
    EXPECT_FALSE(clothing->slots_fields()[0]->selected_item().has_value());
    EXPECT_TRUE(clothing->get_selected_names().empty());

    // Four additions to the remaining slot make five, the limit, where the add button disappears.
    // Removing a slot brings it back.
    for (int i = 0; i < 4; ++i) clothing->add_button()->click();
    EXPECT_EQ(clothing->slots_fields().size(), 5U);
    EXPECT_TRUE(clothing->add_button()->isHidden()) << "no sixth slot";
    choose(clothing->slots_fields()[2], QStringLiteral("Hunter Vest"));
    choose(clothing->slots_fields()[4], QStringLiteral("Loose Scarf"));
    // Removes the slot holding "Hunter Vest" and moves "Loose Scarf" from index 4 to 3. The three
    // slots left without a choice add no names to the result.
    clothing->remove_button(2)->click();
    EXPECT_EQ(clothing->slots_fields().size(), 4U);
    EXPECT_FALSE(clothing->add_button()->isHidden());
    EXPECT_EQ(clothing->get_selected_names(), std::vector<std::string>{"Loose Scarf"});
}

TEST_F(CalcTabTest, ABurstOfChangesDuringAnEvaluationLeadsToOneMoreOfTheNewestRecord) {
    // Set before the tab opens, so that its very first evaluation, with damage 0, is the one that
    // blocks.
    evaluator->hold();
    open("Harbor Scout Rifle");
    ASSERT_TRUE(QTest::qWaitFor([this] { return evaluator->started() == 1; }, test::kWaitMs));
    for (int damage = 1; damage <= 3; ++damage) {
        tab->damage_spin()->setValue(damage);
        // Read straight after the change, before the event loop runs the delayed request. Waiting
        // for the number to rise makes each of the three changes a request of its own; otherwise
        // the delay could merge them and the test would not see a burst.
        const auto asked = tab->requested_generation();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tab->requested_generation() > asked; }, test::kWaitMs));
    }
    // The blocked evaluation now returns the figures for damage 0, which three newer requests have
    // made stale, so they are dropped. One more evaluation follows, for damage 3; damages 1 and 2
    // are not evaluated.
    evaluator->release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return stats->count() == 1; }, test::kWaitMs));
    const auto records = evaluator->records();
    ASSERT_EQ(records.size(), 2U) << "the first, then only the newest";
    EXPECT_EQ(records[1]["Gear"]["Weapon"]["Enhancers"]["Damage"], 3);
    EXPECT_DOUBLE_EQ(stats_at(0).dps, 3) << "the stale first result never reaches the panel";
    EXPECT_EQ(evaluator->entity_keys(),
              (std::vector<std::string>{"absorbers", "amplifiers", "armor_platings", "armor_sets", "armors",
                                        "clothing", "effects", "implants", "medical_tools", "pets",
                                        "scopes_sights", "stimulants", "weapons"}));
}

TEST_F(CalcTabTest, FailuresGiveDefaultFiguresOrTheFailureText) {
    evaluator->set_throws();
    open("Harbor Scout Rifle");
    ASSERT_TRUE(QTest::qWaitFor([this] { return stats->count() == 1; }, test::kWaitMs));
    // A failing evaluation still emits a result. The double would have set total_damage to 1, so
    // equality with a default record shows that these figures are the tab's replacement.
    EXPECT_EQ(stats_at(0), loadout::LoadoutStats{});

    // The return type must be written out: a lambda that only throws would be deduced to return
    // void and could not be stored in make_evaluator. Here the failure comes while the evaluator
    // is being created, so it ends in a status text and no form, not in default figures.
    make_evaluator = []() -> std::shared_ptr<loadout::LoadoutEvaluator> {
        throw loadout::ScriptEngineUnavailable("no helper");
    };
    open("Harbor Scout Rifle");
    EXPECT_EQ(tab->status_text(), QStringLiteral("Failed to load data"));
    EXPECT_EQ(tab->search_field(QStringLiteral("Amplifier")), nullptr);
    tab->build_loadout();  // no form: still a record
}

TEST_F(CalcTabTest, ATabGoneDuringAnEvaluationReceivesNothing) {
    evaluator->hold();
    open("Harbor Scout Rifle");
    ASSERT_TRUE(QTest::qWaitFor([this] { return evaluator->started() == 1; }, test::kWaitMs));
    int delivered = 0;
    // A receiver that outlives the tab, so a delivery after the tab's destruction would still be
    // counted.
    QObject receiver;
    QObject::connect(tab.get(), &CalcTab::stats_updated, &receiver, [&] { ++delivered; });
    // Has to return while the evaluation is still blocked, because the release comes only on the
    // next line; a destructor that waited for the worker would hang here.
    tab.reset();
    evaluator->release();
    // The worker lets go of the evaluator once its evaluation has ended.
    ASSERT_TRUE(QTest::qWaitFor([this] { return evaluator.use_count() == 1; }, test::kWaitMs));
    // Runs anything the worker may have queued for this thread, so a late delivery would be
    // counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

TEST_F(CalcTabTest, StatsReachThePanel) {
    open("Harbor Scout Rifle");
    CalcStatsPanel panel(config);
    QObject::connect(tab.get(), &CalcTab::stats_updated, &panel, &CalcStatsPanel::update_stats);
    tab->damage_spin()->setValue(7);
    // Waits for the text and not for the first result, since the evaluation of the untouched form
    // may arrive earlier and show 0.00. The double returns damage 7 as the DPS.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.value_label(QStringLiteral("DPS"))->text() == "7.00"; },
                                test::kWaitMs));
}

// The real calculator on the loadout fixtures and the contract scripts in the
// default script folder of a package laid out as the build folder: the
// program file "vardant" beside it.
class CalcTabRealCalculatorTest : public CalcTabTest {
protected:
    CalcTabRealCalculatorTest() : CalcTabTest(test::fixture_path("loadout/service")) {
        std::ofstream(package.path() / "vardant") << "program";
        // copy_file does not create folders, so the whole path has to exist first.
        std::filesystem::create_directories(utils);
        for (const auto file : loadout::JS_FILES)
            std::filesystem::copy_file(test::fixture_path("loadout/scripts/contract") / std::string(file),
                                       utils / std::string(file));
        make_evaluator = [] {
            loadout::ScriptEngineOptions options;
            options.host_program = test::env_path("VARDANT_JS_HOST");
            // No script folder is passed, so the calculator has to find the default one through
            // the paths set below. The helper program comes from the test environment.
            return loadout::make_loadout_calculator(std::nullopt, options);
        };
    }

    // Declared in order of use: the paths and the script folder are both built from the package
    // folder, and all three exist before the constructor's body writes into them.
    test::TempDir package{"itemoverlay-package"};
    ScopedAppPaths paths{AppPaths{package.path(), std::nullopt}};
    const std::filesystem::path utils = package.path() / "vardant-site/src/lib/utils";
};

TEST_F(CalcTabRealCalculatorTest, ThePanelShowsTheScriptsFigures) {
    open("Calder BLP Carbine (L)");
    ASSERT_EQ(tab->status_text(), QString());
    CalcStatsPanel panel(config);
    ASSERT_TRUE(QTest::qWaitFor([this] { return stats->count() >= 1; }, test::kWaitMs));
    // Takes the newest result, in case more than one arrived during the wait.
    panel.update_stats(stats_at(stats->count() - 1));
    // The figures fit together: 27.80 HP over a reload of 1.50 s gives 18.53 DPS, and 27.80 HP
    // over a cost of 4.0000 PEC gives a DPP of 6.9500.
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Total Damage", "40.00 HP"},
        {"Effective Dmg", "27.80 HP"},
        {"DPS", "18.53"},
        {"DPP", "6.9500"},
        {"Crit Chance", "2.0%"},
        {"Crit Damage", "1.00x"},
        {"Range", "48.5m"},
        {"Reload", "1.50s"},
        {"Efficiency", "66.7%"},
        {"Decay", "3.2000 PEC"},
        {"Ammo Burn", "80"},
        {"Cost / use", "4.0000 PEC"},
        {"Total Uses", "375"},
    };
    for (const auto& [row, text] : expected)
        EXPECT_EQ(panel.value_label(QLatin1String(row))->text().toStdString(), text) << row;
    const QList<QLabel*> effects = panel.effects_block()->findChildren<QLabel*>();
    ASSERT_EQ(effects.size(), 1);
    EXPECT_EQ(effects[0]->text(), QStringLiteral("None"));
}

TEST_F(CalcTabRealCalculatorTest, MissingScriptsAreNamedWithTheirFolder) {
    // One missing script is enough to prevent the form. The message has to name that file and the
    // folder searched, so that the user knows which setting to change.
    std::filesystem::remove(utils / "loadoutEvaluator.js");
    open("Calder BLP Carbine (L)");
    EXPECT_EQ(
        tab->status_text().toStdString(),
        "Loadout scripts not found in " + utils.string() +
            " (loadoutEvaluator.js). Name their folder under Settings \u203a Advanced \u203a JS utils path.");
    EXPECT_EQ(tab->search_field(QStringLiteral("Amplifier")), nullptr);
}

// The card's calculator slot as the program fills it: the tab and its panel
// wired together, the scripts taken from the js_utils_path setting and the
// helper from the package folder.
TEST_F(CalcTabRealCalculatorTest, TheProgramsSlotWiresTabAndPanelOnTheSetScripts) {
    std::filesystem::copy_file(test::env_path("VARDANT_JS_HOST"), package.path() / "vardant-js-host");
    std::filesystem::remove_all(package.path() / "vardant");  // the package's own scripts are not used
    // Must be set before the calculator is made, since the config is handed over in that call.
    config.set_js_utils_path(test::fixture_path("loadout/scripts/contract").string());
    const DetailCalculators calculators = default_detail_calculators();
    ASSERT_TRUE(calculators.calculator);
    const CalculatorWidgets made =
        calculators.calculator(data, Json{{"Name", "Calder BLP Carbine (L)"}, {"Type", "Weapon"}}, config);
    // The slot returns plain pointers, so the test takes ownership here. The panel's owner is
    // declared second and therefore destroyed first, before the tab that feeds it.
    std::unique_ptr<CalcTabBase> made_tab(made.tab);
    std::unique_ptr<CalcStatsPanelBase> made_panel(made.panel);
    auto* panel = dynamic_cast<CalcStatsPanel*>(made.panel);
    ASSERT_NE(dynamic_cast<CalcTab*>(made.tab), nullptr);
    ASSERT_NE(panel, nullptr);
    // The test makes no connection of its own, so the DPS of 18.53, the same figure as in the test
    // above, can reach the panel only through the slot's wiring.
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->value_label(QStringLiteral("DPS"))->text() == "18.53"; },
                                test::kWaitMs))
        << panel->value_label(QStringLiteral("DPS"))->text().toStdString();
}

}  // namespace
}  // namespace vardant::overlay::item_card
