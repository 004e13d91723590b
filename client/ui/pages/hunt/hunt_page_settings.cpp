// The hunt page's Settings tab: the hunt settings and the loot blacklists.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <string>
#include <vector>

#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/constants.h"
#include "client/core/event_bus.h"
#include "client/ui/pages/hunt/hunt_page.h"
#include "client/ui/pages/hunt/hunt_page_cells.h"

namespace vardant::ui {

using namespace hunt_cells;

namespace {

// A spin box showing `stored / divisor` (rounded down), clamped to its range
// without a change signal, so a clamped value is not written back.
QSpinBox* make_spin(int min, int max, const QString& suffix, int64_t stored, int64_t divisor,
                    QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(min, max);
    spin->setSuffix(suffix);
    // Clamped as 64-bit before the cast, so a huge stored number cannot overflow int. Example:
    // 90000 ms with a divisor of 60000 is 1, which a range of 5 to 480 raises to 5.
    const int64_t shown = std::clamp<int64_t>(stored / divisor, min, max);
    const QSignalBlocker blocker(spin);
    spin->setValue(static_cast<int>(shown));
    return spin;
}

// The trimmed, non-empty lines of an editor.
std::vector<std::string> lines_of(const QPlainTextEdit* editor) {
    std::vector<std::string> lines;
    // The reverse of the join used to fill the editors: one entry per line, in the order typed,
    // duplicates kept.
    for (const auto& line : editor->toPlainText().split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) lines.push_back(trimmed.toStdString());
    }
    return lines;
}

// The form in which per-mob entries are stored and looked up, so "  Big Mob " and "big mob" share
// one list. Reading and saving must both go through it, or a saved list would not be found again.
QString mob_key(const QString& text) { return text.trimmed().toLower(); }

}  // namespace

// Fills the widgets from the settings and connects the spin boxes at the end, so that opening the
// page does not write the settings file.
void HuntPage::build_settings_tab(QWidget* tab) {
    AppConfig& config = services_.settings();
    auto* layout = new QVBoxLayout(tab);

    auto* timeout_group = new QGroupBox(QStringLiteral("Session Auto-Timeout"), tab);
    auto* timeout_layout = new QVBoxLayout(timeout_group);
    timeout_layout->addWidget(
        new QLabel(QStringLiteral("End session after inactivity (minutes):"), timeout_group));
    // The settings keep milliseconds and the box shows whole minutes; on_timeout_changed
    // multiplies by the same 60000. The two factors have to stay equal, as do the factors of 1000
    // for the boxes in seconds below.
    timeout_spin_ =
        make_spin(5, 480, QStringLiteral(" min"), config.session_auto_timeout_ms(), 60000, timeout_group);
    timeout_layout->addWidget(timeout_spin_);
    layout->addWidget(timeout_group);

    auto* detection = new QGroupBox(QStringLiteral("Hunt Detection"), tab);
    auto* detection_layout = new QVBoxLayout(detection);
    detection_layout->addWidget(new QLabel(QStringLiteral("Mob type change threshold (kills):"), detection));
    // Kill counts are stored as they are shown, hence the divisor of 1.
    mob_threshold_spin_ = make_spin(3, 50, QString(), config.hunt_split_mob_threshold(), 1, detection);
    mob_threshold_spin_->setToolTip(
        QStringLiteral("Number of consecutive kills of a new mob type before a hunt split.\n"
                       "Mixed spawns (multiple mobs interleaving) never trigger splits."));
    detection_layout->addWidget(mob_threshold_spin_);
    detection_layout->addWidget(new QLabel(QStringLiteral("Min kills at new location:"), detection));
    location_kills_spin_ = make_spin(2, 30, QString(), config.hunt_split_min_remote_kills(), 1, detection);
    location_kills_spin_->setToolTip(
        QStringLiteral("Minimum kills at a new location before confirming a location-based split."));
    detection_layout->addWidget(location_kills_spin_);
    layout->addWidget(detection);

    auto* timing = new QGroupBox(QStringLiteral("Encounter Timing"), tab);
    auto* timing_layout = new QVBoxLayout(timing);
    timing_layout->addWidget(new QLabel(QStringLiteral("Encounter close timeout (seconds):"), timing));
    // Any part of a second is dropped for display: 7500 ms shows as 7 s. The stored value keeps
    // its fraction until the user changes the box.
    close_timeout_spin_ =
        make_spin(3, 120, QStringLiteral(" s"), config.encounter_close_timeout_ms(), 1000, timing);
    timing_layout->addWidget(close_timeout_spin_);
    timing_layout->addWidget(new QLabel(QStringLiteral("Attribution window (seconds):"), timing));
    attr_window_spin_ = make_spin(1, 30, QStringLiteral(" s"), config.attribution_window_ms(), 1000, timing);
    timing_layout->addWidget(attr_window_spin_);
    layout->addWidget(timing);

    auto* blacklist = new QGroupBox(QStringLiteral("Loot Blacklist"), tab);
    auto* blacklist_layout = new QVBoxLayout(blacklist);
    blacklist_layout->addWidget(
        new QLabel(QStringLiteral("Items listed here are never counted as loot (one per "
                                  "line).\nBuilt-in exclusions (e.g. Universal Ammo) are "
                                  "always applied."),
                   blacklist));
    blacklist_layout->addWidget(new QLabel(QStringLiteral("Global (all mobs):"), blacklist));
    blacklist_edit_ = new QPlainTextEdit(blacklist);
    blacklist_edit_->setMaximumHeight(80);
    QStringList global;
    for (const auto& item : config.loot_blacklist()) global << qs(item);
    // One item per line, the format lines_of reads back on save.
    blacklist_edit_->setPlainText(global.join(QLatin1Char('\n')));
    blacklist_layout->addWidget(blacklist_edit_);
    blacklist_layout->addWidget(new QLabel(QStringLiteral("Per-mob (select mob):"), blacklist));
    mob_selector_ = new QComboBox(blacklist);
    // Editable so that a list can be started for a mob that has none yet and is therefore missing
    // from the selector.
    mob_selector_->setEditable(true);
    mob_selector_->setMinimumWidth(200);
    mob_selector_->lineEdit()->setPlaceholderText(QStringLiteral("Type mob name..."));
    blacklist_layout->addWidget(mob_selector_);
    mob_blacklist_edit_ = new QPlainTextEdit(blacklist);
    mob_blacklist_edit_->setPlaceholderText(
        QStringLiteral("Items blacklisted only for this mob (one per line)"));
    mob_blacklist_edit_->setMaximumHeight(80);
    blacklist_layout->addWidget(mob_blacklist_edit_);
    save_blacklist_btn_ = new QPushButton(QStringLiteral("Save Blacklist"), blacklist);
    blacklist_layout->addWidget(save_blacklist_btn_);
    layout->addWidget(blacklist);
    layout->addStretch(1);

    // Filled before the connection, then the first mob shown once.
    const Json per_mob = config.loot_blacklist_per_mob();
    // Anything other than an object is treated as having no per-mob lists, and the selector stays
    // empty.
    if (per_mob.is_object()) {
        // The settings keep their keys in file order; the selector lists them sorted.
        std::vector<std::string> mobs;
        for (const auto& [mob, items] : per_mob.items()) mobs.push_back(mob);
        std::sort(mobs.begin(), mobs.end());
        for (const auto& mob : mobs) mob_selector_->addItem(qs(mob));
    }
    // Follows the text rather than the index, so typing a name loads its list just as picking one
    // does.
    connect(mob_selector_, &QComboBox::editTextChanged, this, &HuntPage::on_blacklist_mob_changed);
    if (mob_selector_->count() > 0) {
        mob_selector_->setCurrentIndex(0);
        // Qt makes the first item added to an empty selector current by itself, which happened
        // before the connection. Setting index 0 then changes nothing and sends no signal, so the
        // editor is filled by this direct call.
        on_blacklist_mob_changed(mob_selector_->currentText());
    }

    // Each change of a value is stored and saved at once; the blacklists wait for their button.
    connect(timeout_spin_, &QSpinBox::valueChanged, this, &HuntPage::on_timeout_changed);
    connect(mob_threshold_spin_, &QSpinBox::valueChanged, this, &HuntPage::on_mob_threshold_changed);
    connect(location_kills_spin_, &QSpinBox::valueChanged, this, &HuntPage::on_location_kills_changed);
    connect(close_timeout_spin_, &QSpinBox::valueChanged, this, &HuntPage::on_close_timeout_changed);
    connect(attr_window_spin_, &QSpinBox::valueChanged, this, &HuntPage::on_attr_window_changed);
    connect(save_blacklist_btn_, &QPushButton::clicked, this, &HuntPage::on_save_blacklist);
}

// Writes the whole settings object to the page's config path, so a setter has to run before this
// is called.
void HuntPage::save_settings() { save_config(services_.settings(), config_path_); }

void HuntPage::on_timeout_changed(int minutes) {
    // Widened to 64 bits before multiplying, to match the stored milliseconds: 30 minutes become
    // 1800000.
    services_.settings().set_session_auto_timeout_ms(int64_t{minutes} * 60000);
    save_settings();
}

void HuntPage::on_mob_threshold_changed(int kills) {
    // Stored without conversion, like the location kills below; the spin box has already kept the
    // number within its range.
    services_.settings().set_hunt_split_mob_threshold(kills);
    save_settings();
}

void HuntPage::on_location_kills_changed(int kills) {
    services_.settings().set_hunt_split_min_remote_kills(kills);
    save_settings();
}

void HuntPage::on_close_timeout_changed(int seconds) {
    // The reverse of the division in make_spin: 15 s are stored as 15000 ms. The attribution
    // window uses the same factor.
    services_.settings().set_encounter_close_timeout_ms(int64_t{seconds} * 1000);
    save_settings();
}

void HuntPage::on_attr_window_changed(int seconds) {
    services_.settings().set_attribution_window_ms(int64_t{seconds} * 1000);
    save_settings();
}

// Loads the stored list for the mob now named in the selector. It runs for each change of the text
// while typing, and a name without an entry leaves the editor empty. What the editor held before
// is replaced, so edits count only once they are saved.
void HuntPage::on_blacklist_mob_changed(const QString& text) {
    const QString key = mob_key(text);
    if (key.isEmpty()) {
        mob_blacklist_edit_->clear();
        return;
    }
    const Json per_mob = services_.settings().loot_blacklist_per_mob();
    QStringList items;
    if (per_mob.is_object()) {
        const auto found = per_mob.find(key.toStdString());
        // The settings are checked at each level: an entry that is not an array is ignored, and so
        // are items that are not strings, since get would throw on them.
        if (found != per_mob.end() && found->is_array()) {
            for (const auto& item : *found) {
                if (item.is_string()) items << qs(item.get<std::string>());
            }
        }
    }
    mob_blacklist_edit_->setPlainText(items.join(QLatin1Char('\n')));
}

// Saves the global list, plus the per-mob list of the mob named in the selector. Lists of other
// mobs are carried over unchanged, because the stored object is copied, edited and set again.
void HuntPage::on_save_blacklist() {
    AppConfig& config = services_.settings();
    config.set_loot_blacklist(lines_of(blacklist_edit_));
    const QString key = mob_key(mob_selector_->currentText());
    // Without a mob name there is no key to store under, so the per-mob editor is left out and the
    // global list is still saved.
    if (!key.isEmpty()) {
        Json per_mob = config.loot_blacklist_per_mob();
        // Erasing and assigning by key need an object, so any other stored type is replaced by an
        // empty one.
        if (!per_mob.is_object()) per_mob = Json::object();
        const auto lines = lines_of(mob_blacklist_edit_);
        if (lines.empty()) {
            // An emptied editor removes the mob's entry instead of storing an empty array. Its
            // name stays in the selector until the page is built again.
            per_mob.erase(key.toStdString());
        } else {
            per_mob[key.toStdString()] = lines;
            // Compares the whole name exactly, so a key already listed is not added twice.
            if (mob_selector_->findText(key, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0) {
                // Adding to an empty selector makes the item current and changes its text, which
                // would run on_blacklist_mob_changed in the middle of the save.
                const QSignalBlocker blocker(mob_selector_);
                mob_selector_->addItem(key);
            }
        }
        config.set_loot_blacklist_per_mob(per_mob);
    }
    save_settings();
    // Published last, after both lists are set and the file is written, so a listener that reads
    // the settings gets the new lists.
    event_bus_.publish(loot_blacklist_changed_event);
}

}  // namespace vardant::ui
