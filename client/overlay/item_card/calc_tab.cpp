/*
 * Lets the user fit out a weapon in a form and keeps its computed stats up to date. A background
 * thread loads the item lists and creates the evaluator, then posts both to the GUI thread, which
 * builds the form. An edit starts a short timer; when it fires, the form is turned into a loadout
 * record and submitted to an evaluation worker. The answer comes back through the GUI thread and
 * is emitted if no newer request has replaced it. The loaded lists are not changed after that
 * hand-over, so form and worker share them without copying or locking.
 */
#include "client/overlay/item_card/calc_tab.h"

#include <optional>
#include <utility>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "client/api/data_client.h"
#include "client/core/gui_handoff.h"
#include "client/core/thread.h"
#include "client/data/wiki_record.h"
#include "client/loadout/evaluation_worker.h"
#include "client/loadout/loadout_record.h"
#include "client/overlay/item_card/calc_palette.h"
#include "client/ui/gui_post.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay::item_card {

using data::deep_get;

namespace {

// Null, numbers and booleans do not count as filled, whatever their value, so a field of an
// unexpected kind is treated like a missing one.
bool non_empty(const Json& value) {
    return (value.is_array() || value.is_object() || value.is_string()) && !value.empty();
}

// Copies the matching records in their original order. Input that is not an array gives an empty
// array, so callers can iterate over the result without checking it.
Json select(const Json& list, const std::function<bool(const Json&)>& keep) {
    Json kept = Json::array();
    if (!list.is_array()) return kept;
    for (const Json& record : list)
        if (keep(record)) kept.push_back(record);
    return kept;
}

// Reads Properties.Type of whatever record it gets; the scope and sight lists are split with it as
// well.
std::string amplifier_type(const Json& record) {
    return string_or_empty(deep_get(record, "Properties", "Type"));
}

// Copies the records, since the search inputs take a vector of their own. A null pointer or a
// non-array gives an empty vector, which leaves the field with nothing to offer.
std::vector<Json> records_of(const std::shared_ptr<const Json>& list) {
    if (!list || !list->is_array()) return {};
    return std::vector<Json>(list->begin(), list->end());
}

QString input_style(const char* selector) {
    return QStringLiteral("%1 { %2 }").arg(QLatin1String(selector), QLatin1String(INPUT_LOOK));
}

QLabel* small_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(label_style(11, TEXT_DIM));
    return label;
}

// The keys of the lists the calculator reads, as the tab's list map names them.
constexpr const char* EVALUATED_KEYS[] = {
    "weapons",    "amplifiers", "scopes_sights", "absorbers",  "implants",      "armors", "armor_platings",
    "armor_sets", "clothing",   "pets",          "stimulants", "medical_tools", "effects"};

}  // namespace

// Effects may sit on the item itself, for wearing or consuming, or on the set it belongs to. A
// garment with no effects of its own still counts if its set has some.
bool has_effects(const Json& record) {
    if (non_empty(deep_get(record, "EffectsOnEquip")) || non_empty(deep_get(record, "EffectsOnConsume")))
        return true;
    return non_empty(deep_get(record, "Set")) && non_empty(deep_get(record, "Set", "EffectsOnSetEquip"));
}

bool is_ring(const Json& record) {
    return loadout::is_ring_slot(string_or_empty(deep_get(record, "Properties", "Slot")));
}

// Matches the amplifier's type to the weapon's class. A Ranged weapon of type "BLP" gets "BLP"
// amplifiers and any other Ranged type gets "Energy"; Melee and Mindforce look for a type equal to
// the class name. Any other class, or none, gives an empty list.
Json filter_amplifiers(const Json& amplifiers, const Json& weapon) {
    const std::string weapon_class = string_or_empty(deep_get(weapon, "Properties", "Class"));
    const std::string weapon_type = string_or_empty(deep_get(weapon, "Properties", "Type"));
    std::string wanted;
    if (weapon_class == "Ranged")
        wanted = weapon_type == "BLP" ? "BLP" : "Energy";
    else if (weapon_class == "Melee" || weapon_class == "Mindforce")
        wanted = weapon_class;
    if (wanted.empty()) return Json::array();
    return select(amplifiers, [&](const Json& a) { return amplifier_type(a) == wanted; });
}

// Needs the full amplifier list: filter_amplifiers looks for other types, so its result holds no
// matrices.
Json filter_matrices(const Json& amplifiers) {
    return select(amplifiers, [](const Json& a) { return amplifier_type(a) == "Matrix"; });
}

// ---- MultiSlotWidget

MultiSlotWidget::MultiSlotWidget(QString placeholder, int max_slots, CalcSearchTiming timing, QWidget* parent)
    : QWidget(parent), placeholder_(std::move(placeholder)), max_slots_(max_slots), timing_(timing) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(2);
    add_ = new QPushButton(QStringLiteral("+"), this);
    add_->setFixedSize(20, 18);
    add_->setCursor(Qt::PointingHandCursor);
    add_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 14px; font-weight: bold; background: "
                       "transparent; border: 1px solid #444444; border-radius: 3px; padding: 0; }")
            .arg(QLatin1String(ACCENT)));
    connect(add_, &QPushButton::clicked, this, [this] { add_slot(); });
    column_->addWidget(add_, 0, Qt::AlignLeft);
    // The widget starts with one slot, and remove_slot keeps it from dropping below one. The slot
    // has no records yet; set_items supplies them.
    add_slot();
}

// Does not emit changed, because an empty slot adds no name to the selection. The new field starts
// from items_, so slots added after set_items offer the same records as the earlier ones.
void MultiSlotWidget::add_slot() {
    if (static_cast<int>(rows_.size()) >= max_slots_) return;
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    auto* field = new CalcSearchInput(items_, placeholder_, timing_, row);
    auto* remove = new QPushButton(QStringLiteral("\u2212"), row);
    remove->setObjectName(QStringLiteral("removeSlot"));
    remove->setFixedSize(18, 22);
    remove->setCursor(Qt::PointingHandCursor);
    remove->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }"
                                         "QPushButton:hover { color: #f87171; }")
                              .arg(QLatin1String(TEXT_DIM)));
    line->addWidget(field, 1);
    line->addWidget(remove);
    // clearing_ mutes this while remove_slot empties the last slot; remove_slot then emits changed
    // itself, so listeners hear of it once.
    connect(field, &CalcSearchInput::item_selected, this, [this] {
        if (!clearing_) emit changed();
    });
    connect(remove, &QPushButton::clicked, this, [this, row] { remove_slot(row); });
    // The "+" button is the last item in the column, so its index equals the number of rows.
    // Inserting there puts the new row just above it: with two rows the button is at index 2, and
    // moves to 3.
    column_->insertWidget(static_cast<int>(rows_.size()), row);
    rows_.push_back(row);
    fields_.push_back(field);
    add_->setVisible(static_cast<int>(rows_.size()) < max_slots_);
}

// Removes one slot, or empties it when it is the only one left, so there is still a field to type
// in. rows_ and fields_ run in parallel and must be changed together.
void MultiSlotWidget::remove_slot(QWidget* row) {
    const auto it = std::find(rows_.begin(), rows_.end(), row);
    if (it == rows_.end()) return;
    // Taken before the erase below, which invalidates the iterator; fields_ needs the same
    // position.
    const auto index = static_cast<size_t>(it - rows_.begin());
    if (rows_.size() == 1) {
        clearing_ = true;
        fields_[0]->clear_selection();
        clearing_ = false;
        emit changed();
        return;
    }
    rows_.erase(it);
    fields_.erase(fields_.begin() + static_cast<std::ptrdiff_t>(index));
    // Hiding takes the row out of the layout at once. Deletion has to wait, because this runs
    // inside the click signal of a button that is a child of the row.
    row->hide();
    row->deleteLater();
    add_->setVisible(static_cast<int>(rows_.size()) < max_slots_);
    emit changed();
}

// Keeps the records for slots added later as well as passing them to the present ones.
void MultiSlotWidget::set_items(std::vector<Json> records) {
    items_ = std::move(records);
    for (CalcSearchInput* field : fields_) field->set_items(items_);
}

// Names come in slot order. Empty slots are skipped and a name picked twice is listed twice.
std::vector<std::string> MultiSlotWidget::get_selected_names() const {
    std::vector<std::string> names;
    for (const CalcSearchInput* field : fields_)
        if (auto name = field->selected_name()) names.push_back(name->toStdString());
    return names;
}

QPushButton* MultiSlotWidget::remove_button(int slot) const {
    if (slot < 0 || slot >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<size_t>(slot)]->findChild<QPushButton*>(QStringLiteral("removeSlot"));
}

// ---- CalcTab

struct CalcTab::Lists {
    Json weapon_record;  // null when the weapon is not in the list
    // Holds the fetched lists and the ones derived from them under one set of keys. The
    // transparent comparator lets get() search with a string_view without building a string.
    std::map<std::string, std::shared_ptr<const Json>, std::less<>> by_key;
    // What the evaluator sees: the lists named in EVALUATED_KEYS, sharing the same data as by_key.
    // The derived lists serve only the form.
    loadout::LoadoutEntities entities;

    std::shared_ptr<const Json> get(std::string_view key) const {
        const auto it = by_key.find(key);
        return it == by_key.end() ? nullptr : it->second;
    }
};

CalcTab::CalcTab(CalcTabArgs args, QWidget* parent) : CalcTabBase(parent), args_(std::move(args)) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }") + CALC_SCROLLBAR_STYLE);
    viewport()->setStyleSheet(QLatin1String(CLEAR_BACKGROUND_STYLE));
    content_ = new QWidget();
    content_->setAttribute(Qt::WA_TranslucentBackground);
    content_->setStyleSheet(QLatin1String(CLEAR_BACKGROUND_STYLE));
    column_ = new QVBoxLayout(content_);
    column_->setContentsMargins(6, 4, 6, 6);
    column_->setSpacing(2);
    status_ = new QLabel(QStringLiteral("Loading data..."), content_);
    status_->setAlignment(Qt::AlignCenter);
    status_->setTextFormat(Qt::PlainText);
    status_->setWordWrap(true);
    status_->setStyleSheet(label_style(13, TEXT_DIM));
    column_->addWidget(status_);
    setWidget(content_);

    recalc_ = new QTimer(this);
    // Single shot, and started again by schedule_recalc, so a burst of edits leads to one
    // evaluation once the form has been quiet for the interval.
    recalc_->setSingleShot(true);
    recalc_->setInterval(args_.timing.recalc);
    connect(recalc_, &QTimer::timeout, this, [this] { recalculate(); });
    // Callers may supply their own evaluator factory; it runs on the loading thread, not here.
    if (!args_.make_evaluator)
        args_.make_evaluator = [] { return loadout::make_loadout_calculator(std::nullopt); };
    // Comes last because the answer touches the status label and the timer set up above.
    fetch_data();
}

// Defined here, where Lists and EvaluationWorker are complete types.
CalcTab::~CalcTab() = default;

// The thread works on copies of the client, weapon and factory, so it does not read the tab, which
// may be closed while the lists load. One exception anywhere fails the whole load; no form is
// built from part of the lists.
void CalcTab::fetch_data() {
    start_thread(
        "detail-overlay-calc",
        [tab = QPointer<CalcTab>(this), client = args_.data_client, reference = args_.weapon,
         make_evaluator = args_.make_evaluator] {
            std::shared_ptr<Lists> lists = std::make_shared<Lists>();
            std::shared_ptr<loadout::LoadoutEvaluator> evaluator;
            std::string problem;
            try {
                auto& by_key = lists->by_key;
                // A null answer is stored as an empty array, so the dereferences below and in
                // build_loadout have a list to work on.
                const auto keep = [&](const char* key, api::SharedJson list) {
                    by_key[key] = list ? std::move(list) : std::make_shared<const Json>(Json::array());
                };
                const auto derive = [&](const char* key, Json list) {
                    by_key[key] = std::make_shared<const Json>(std::move(list));
                };
                keep("weapons", client->get_weapons());
                // Name comes first, with DisplayName as the fallback. build_loadout picks the
                // weapon's name in the same way, so both refer to the same record.
                std::string wanted = string_or_empty(deep_get(reference, "Name"));
                if (wanted.empty()) wanted = string_or_empty(deep_get(reference, "DisplayName"));
                if (const Json* found = data::find_named_record(*by_key["weapons"], wanted))
                    lists->weapon_record = *found;
                keep("amplifiers", client->get_amplifiers());
                keep("scopes_sights", client->get_scopes_and_sights());
                const Json& vision = *by_key["scopes_sights"];
                derive("scopes", select(vision, [](const Json& r) { return amplifier_type(r) == "Scope"; }));
                derive("sights", select(vision, [](const Json& r) { return amplifier_type(r) == "Sight"; }));
                const Json& amplifiers = *by_key["amplifiers"];
                // With no weapon record there is no class to filter by, so the form offers all
                // amplifiers except matrices, which have a field of their own.
                derive("filtered_amplifiers",
                       lists->weapon_record.is_null()
                           ? select(amplifiers, [](const Json& a) { return amplifier_type(a) != "Matrix"; })
                           : filter_amplifiers(amplifiers, lists->weapon_record));
                derive("matrices", filter_matrices(amplifiers));
                keep("clothing", client->get_clothing());
                const Json& clothing = *by_key["clothing"];
                derive("rings", select(clothing, [](const Json& c) { return is_ring(c); }));
                // Rings are left out because they are chosen in the Left Ring and Right Ring
                // fields.
                derive("clothing_with_effects",
                       select(clothing, [](const Json& c) { return has_effects(c) && !is_ring(c); }));
                keep("absorbers", client->get_absorbers());
                keep("implants", client->get_implants());
                keep("armors", client->get_armors());
                keep("armor_platings", client->get_armor_platings());
                keep("armor_sets", client->get_armor_sets());
                keep("pets", client->get_pets());
                keep("stimulants", client->get_stimulants());
                keep("medical_tools", client->get_medical_tools());
                keep("effects", client->get_effects());
                for (const char* key : EVALUATED_KEYS) lists->entities[key] = by_key[key];
                evaluator = make_evaluator();
            } catch (const loadout::ScriptsMissing& missing) {
                // This error's text is shown to the user. Other exceptions leave problem empty,
                // which on_data_loaded turns into its general message.
                evaluator.reset();
                problem = missing.what();
            } catch (...) {
                evaluator.reset();
            }
            // The lists are passed on only together with an evaluator, so the receiver gets both
            // or neither of them.
            std::shared_ptr<const Lists> loaded = evaluator ? std::move(lists) : nullptr;
            vardant::post_to_gui(
                [tab, loaded = std::move(loaded), evaluator = std::move(evaluator), problem]() mutable {
                    // The pointer is tested here on the GUI thread, where the tab is also
                    // destroyed, so it cannot vanish between the test and the call.
                    if (tab) tab->on_data_loaded(std::move(loaded), std::move(evaluator), problem);
                });
        },
        true);
}

// Runs on the GUI thread when loading ends. On failure lists_ and evaluation_ stay null and the
// status label remains as the tab's only content. On success the order matters: build_form reads
// lists_, and the closing schedule_recalc gives stats for the bare weapon before any edit.
void CalcTab::on_data_loaded(std::shared_ptr<const Lists> lists,
                             std::shared_ptr<loadout::LoadoutEvaluator> evaluator,
                             const std::string& problem) {
    loading_ = false;
    if (!lists || !evaluator) {
        status_->setText(problem.empty() ? QStringLiteral("Failed to load data")
                                         : QString::fromStdString(problem));
        return;
    }
    status_->hide();
    lists_ = std::move(lists);
    evaluation_ = std::make_unique<loadout::EvaluationWorker>(
        "detail-overlay-eval",
        [tab = QPointer<CalcTab>(this)](loadout::EvaluationWorker::Answer answer) {
            // The answer is handed to the GUI thread before it touches the tab. recalculate
            // submits one record at a time, so the first evaluation is the one wanted; an empty
            // answer leaves the last stats in place.
            ui::post_to_gui(tab, [answer = std::move(answer)](CalcTab& shown) {
                if (!answer.evaluations.empty())
                    shown.on_stats_ready(answer.generation, answer.evaluations.front().stats);
            });
        },
        std::move(evaluator));
    build_form();
    schedule_recalc();
}

// Empty once the lists are in, though the hidden label still holds its last text.
QString CalcTab::status_text() const { return lists_ ? QString() : status_->text(); }

void CalcTab::add_section(const QString& title) {
    column_->addSpacing(2);
    auto* heading = new QLabel(title, content_);
    heading->setStyleSheet(label_style(11, ACCENT, true));
    column_->addWidget(heading);
}

// The label does three jobs: caption, placeholder ("Left Ring" gives "Search left ring...") and
// key in fields_. Labels must therefore be unique and match those build_loadout asks for.
CalcSearchInput* CalcTab::add_search(const QString& label, const std::shared_ptr<const Json>& items) {
    column_->addWidget(small_label(label, content_));
    auto* field = new CalcSearchInput(records_of(items), QStringLiteral("Search %1...").arg(label.toLower()),
                                      args_.timing.search, content_);
    column_->addWidget(field);
    fields_[label] = field;
    connect(field, &CalcSearchInput::item_selected, this, [this] { on_item_changed(); });
    return field;
}

// The weapon's class decides which attachments appear: Scope and Sight for Ranged, Matrix for
// Melee, Implant for Mindforce. A weapon missing from the list has no class and gets none of
// these. Fields left out are absent from fields_, and build_loadout skips them.
void CalcTab::build_form() {
    const Lists& lists = *lists_;
    const std::string weapon_class = string_or_empty(deep_get(lists.weapon_record, "Properties", "Class"));
    const QString control_style = input_style("QSpinBox") + input_style("QDoubleSpinBox");

    auto* title = new QLabel(content_);
    const std::string weapon_name = data::get_item_name(args_.weapon);
    ui::show_plain(title, weapon_name.empty() ? QStringLiteral("?") : QString::fromStdString(weapon_name));
    title->setStyleSheet(label_style(13, TEXT_COLOR, true));
    column_->addWidget(title);

    add_section(QStringLiteral("ATTACHMENTS"));
    add_search(QStringLiteral("Amplifier"), lists.get("filtered_amplifiers"));
    if (weapon_class == "Ranged") {
        add_search(QStringLiteral("Scope"), lists.get("scopes"));
        add_search(QStringLiteral("Sight"), lists.get("sights"));
    }
    add_search(QStringLiteral("Absorber"), lists.get("absorbers"));
    if (weapon_class == "Melee") add_search(QStringLiteral("Matrix"), lists.get("matrices"));
    if (weapon_class == "Mindforce") add_search(QStringLiteral("Implant"), lists.get("implants"));

    // Adding the control to the row's layout also makes the row its parent, although it was
    // created under content_.
    const auto labelled_row = [&](const QString& label, QWidget* control) {
        auto* row = new QWidget(content_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(small_label(label, row), 1);
        line->addWidget(control);
        column_->addWidget(row);
    };
    add_section(QStringLiteral("ENHANCERS"));
    damage_ = new QSpinBox(content_);
    damage_->setRange(0, 10);
    damage_->setFixedSize(48, 22);
    damage_->setStyleSheet(control_style);
    connect(damage_, &QSpinBox::valueChanged, this, [this] { schedule_recalc(); });
    labelled_row(QStringLiteral("Damage"), damage_);

    add_section(QStringLiteral("ARMOR SET"));
    add_search(QStringLiteral("Armor Set"), lists.get("armor_sets"));
    add_section(QStringLiteral("RINGS"));
    add_search(QStringLiteral("Left Ring"), lists.get("rings"));
    add_search(QStringLiteral("Right Ring"), lists.get("rings"));

    add_section(QStringLiteral("CLOTHING"));
    clothing_ = new MultiSlotWidget(QStringLiteral("Clothing"), 5, args_.timing.search, content_);
    clothing_->set_items(records_of(lists.get("clothing_with_effects")));
    connect(clothing_, &MultiSlotWidget::changed, this, [this] { schedule_recalc(); });
    column_->addWidget(clothing_);

    add_section(QStringLiteral("PET"));
    add_search(QStringLiteral("Pet"), lists.get("pets"));
    pet_effect_ = new QComboBox(content_);
    pet_effect_->setFixedHeight(22);
    pet_effect_->setView(new QListView(pet_effect_));
    pet_effect_->setStyleSheet(
        input_style("QComboBox") +
        QStringLiteral("QComboBox QAbstractItemView { color: %1; background: rgba(20, 20, 30, 240);"
                       " border: 1px solid #555555; selection-background-color: rgba(60, 60, 90, 180); }")
            .arg(QLatin1String(TEXT_COLOR)));
    // Stays hidden until a pet with effects is chosen.
    pet_effect_->hide();
    connect(pet_effect_, &QComboBox::currentIndexChanged, this, [this] { schedule_recalc(); });
    column_->addWidget(pet_effect_);

    add_section(QStringLiteral("CONSUMABLES"));
    consumables_ = new MultiSlotWidget(QStringLiteral("Consumable"), 5, args_.timing.search, content_);
    consumables_->set_items(records_of(lists.get("stimulants")));
    connect(consumables_, &MultiSlotWidget::changed, this, [this] { schedule_recalc(); });
    column_->addWidget(consumables_);

    add_section(QStringLiteral("BONUSES"));
    // These texts are keys as well as captions; build_loadout finds the spin boxes by them.
    for (const char* label : {"% Damage", "% Crit Chance", "% Crit Damage", "% Reload"}) {
        auto* spin = new QDoubleSpinBox(content_);
        spin->setRange(0, 100);
        spin->setSingleStep(0.5);
        spin->setDecimals(1);
        spin->setSuffix(QStringLiteral("%"));
        spin->setFixedSize(64, 22);
        spin->setStyleSheet(control_style);
        connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { schedule_recalc(); });
        labelled_row(QLatin1String(label), spin);
        bonuses_[QLatin1String(label)] = spin;
    }

    column_->addSpacing(4);
    create_ = new QPushButton(QStringLiteral("Create Loadout"), content_);
    create_->setFixedHeight(24);
    create_->setCursor(Qt::PointingHandCursor);
    create_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 13px; font-weight: bold;"
                                          " background: rgba(40, 40, 60, 200); border: 1px solid %2;"
                                          " border-radius: 4px; }"
                                          "QPushButton:hover { background: rgba(60, 60, 90, 200); }")
                               .arg(QLatin1String(TEXT_COLOR), QLatin1String(ACCENT)));
    connect(create_, &QPushButton::clicked, this, [this] { on_create_loadout(); });
    column_->addWidget(create_);
    column_->addStretch(1);
}

// Null when the form has no such field, either because it is not built yet or because the weapon's
// class does not use it.
CalcSearchInput* CalcTab::search_field(const QString& label) const {
    const auto it = fields_.find(label);
    return it == fields_.end() ? nullptr : it->second;
}

QDoubleSpinBox* CalcTab::bonus_spin(const QString& label) const {
    const auto it = bonuses_.find(label);
    return it == bonuses_.end() ? nullptr : it->second;
}

void CalcTab::rebuild_pet_effects() {
    if (!pet_effect_) return;
    // Clearing and filling the box changes its current index, and each change would start the
    // recalculation timer. The caller schedules one recalculation itself.
    const QSignalBlocker blocker(pet_effect_);
    pet_effect_->clear();
    const CalcSearchInput* pet = search_field(QStringLiteral("Pet"));
    const Json* effects = pet && pet->selected_item() ? &deep_get(*pet->selected_item(), "Effects") : nullptr;
    if (!effects || !effects->is_array() || effects->empty()) {
        pet_effect_->hide();
        return;
    }
    // The empty QVariant marks "no effect"; build_loadout tests for it and then leaves the pet's
    // Effect unset.
    pet_effect_->addItem(QStringLiteral("(no effect)"), QVariant());
    for (const Json& effect : *effects) {
        const Json& name_value = deep_get(effect, "Name");
        const QString name = name_value.is_string() ? QString::fromStdString(name_value.get<std::string>())
                                                    : QStringLiteral("?");
        const std::string strength = loadout::pet_ability_strength(effect);
        // A strength of "0" is left out of the text; a strength of "5" is shown as "Name (5)".
        const QString text =
            strength == "0" ? name : QStringLiteral("%1 (%2)").arg(name, QString::fromStdString(strength));
        // The key travels as item data, so the loadout does not depend on the displayed text.
        pet_effect_->addItem(text, QString::fromStdString(loadout::pet_ability_key(effect)));
    }
    pet_effect_->setCurrentIndex(0);
    pet_effect_->show();
}

// The effect list is rebuilt first, so the record built when the timer fires reads an effect of
// the pet now selected.
void CalcTab::on_item_changed() {
    rebuild_pet_effects();
    schedule_recalc();
}

// Starting a running timer begins its interval again, which delays the evaluation until the edits
// pause. Nothing is scheduled while the lists are loading.
void CalcTab::schedule_recalc() {
    if (loading_) return;
    recalc_->start();
}

// Turns the form's present state into a loadout record, starting from an empty one and filling in
// what was chosen. It reads widgets, so it must run on the GUI thread. Both the evaluation and the
// Create Loadout button use it, so what is created matches what is evaluated.
Json CalcTab::build_loadout() const {
    Json record = loadout::create_empty_loadout();
    Json& weapon = record["Gear"]["Weapon"];
    std::string weapon_name = string_or_empty(deep_get(args_.weapon, "Name"));
    if (weapon_name.empty()) weapon_name = string_or_empty(deep_get(args_.weapon, "DisplayName"));
    if (!weapon_name.empty()) weapon["Name"] = weapon_name;

    // Gives nothing both for a field this weapon lacks and for one with no selection; either way
    // the empty loadout's value stays.
    const auto chosen = [this](const char* label) -> std::optional<std::string> {
        const CalcSearchInput* field = search_field(QLatin1String(label));
        if (!field) return std::nullopt;
        if (auto name = field->selected_name()) return name->toStdString();
        return std::nullopt;
    };
    // The captions are also the member names under Weapon, so a new attachment needs the same word
    // in both places.
    for (const char* part : {"Amplifier", "Scope", "Sight", "Absorber", "Matrix", "Implant"})
        if (auto name = chosen(part)) weapon[part]["Name"] = *name;
    if (damage_) weapon["Enhancers"]["Damage"] = damage_->value();
    if (auto set = chosen("Armor Set")) record["Gear"]["Armor"]["SetName"] = *set;

    Json clothing = Json::array();
    for (const auto& [label, side] : {std::pair{"Left Ring", "Left"}, std::pair{"Right Ring", "Right"}})
        if (auto name = chosen(label))
            clothing.push_back(Json{{"Name", *name}, {"Slot", "Ring"}, {"Side", side}});
    if (clothing_ && lists_) {
        Json slotted = Json::array();
        Json unknown = Json::array();
        // Looks in the full clothing list, not the filtered one the slots offer. The list is
        // present whenever lists_ is, since loading stores at least an empty array.
        const Json& all = *lists_->get("clothing");
        for (const std::string& name : clothing_->get_selected_names()) {
            std::string slot = "Unknown";
            for (const Json& garment : all) {
                if (data::get_item_name(garment) != name) continue;
                const Json& value = deep_get(garment, "Properties", "Slot");
                if (value.is_string()) slot = value.get<std::string>();
                // The first garment with the name settles the slot, even if it has none; the slot
                // then stays "Unknown".
                break;
            }
            Json entry{{"Name", name}, {"Slot", slot}};
            // Garments without a known slot cannot be said to clash, so all of them are kept.
            if (slot.empty() || slot == "Unknown") {
                unknown.push_back(std::move(entry));
                continue;
            }
            auto same = std::find_if(slotted.begin(), slotted.end(),
                                     [&](const Json& e) { return e["Slot"] == slot; });
            // One garment per slot: a later pick replaces the earlier one and takes its position.
            // Choosing A (Head), B (Feet) and C (Head) leaves C, B.
            if (same != slotted.end())
                *same = std::move(entry);
            else
                slotted.push_back(std::move(entry));
        }
        // The final order is rings, then garments with a slot, then those without.
        for (Json& entry : slotted) clothing.push_back(std::move(entry));
        for (Json& entry : unknown) clothing.push_back(std::move(entry));
    }
    record["Gear"]["Clothing"] = std::move(clothing);

    if (auto pet = chosen("Pet")) {
        record["Gear"]["Pet"]["Name"] = *pet;
        // Read only when a pet is chosen, so an effect is not recorded without its pet.
        const QVariant effect = pet_effect_ ? pet_effect_->currentData() : QVariant();
        if (effect.isValid() && !effect.isNull())
            record["Gear"]["Pet"]["Effect"] = effect.toString().toStdString();
    }
    Json consumables = Json::array();
    if (consumables_)
        for (const std::string& name : consumables_->get_selected_names())
            consumables.push_back(Json{{"Name", name}});
    record["Gear"]["Consumables"] = std::move(consumables);

    const std::pair<const char*, const char*> bonus_keys[] = {{"% Damage", "BonusDamage"},
                                                              {"% Crit Chance", "BonusCritChance"},
                                                              {"% Crit Damage", "BonusCritDamage"},
                                                              {"% Reload", "BonusReload"}};
    // Values go in as shown, in percent: 2.5 in the box is stored as 2.5, not 0.025.
    for (const auto& [label, key] : bonus_keys)
        if (const QDoubleSpinBox* spin = bonus_spin(QLatin1String(label)))
            record["Properties"][key] = spin->value();
    // All three skills are set to the same fixed level; the form has no input for them.
    record["Skill"] = Json{{"Hit", SKILL_LEVEL}, {"Dmg", SKILL_LEVEL}, {"Heal", SKILL_LEVEL}};
    return record;
}

// Submits the form to the worker and returns without waiting. evaluation_ is null if loading
// failed, and then there is nothing to do.
void CalcTab::recalculate() {
    if (!evaluation_) return;
    loadout::EvaluationWorker::Request request;
    request.records.push_back(build_loadout());
    // This pointer refers to entities but shares ownership of the whole Lists object, so the lists
    // outlive the tab if a request is still being evaluated when it closes.
    request.entities = std::shared_ptr<const loadout::LoadoutEntities>(lists_, &lists_->entities);
    generation_ = evaluation_->submit(std::move(request));
}

// Drops answers to requests that have been replaced: once request 5 is submitted, a late answer to
// 4 is ignored, so older figures do not overwrite newer ones.
void CalcTab::on_stats_ready(uint64_t generation, const loadout::LoadoutStats& stats) {
    if (generation != generation_) return;
    emit stats_updated(stats);
}

// Builds the record at the click instead of using the last one evaluated, so an edit still waiting
// on the timer is included.
void CalcTab::on_create_loadout() { emit create_loadout(build_loadout()); }

}  // namespace vardant::overlay::item_card
