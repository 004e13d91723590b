/*
 * Edits a loadout's rings, pet, clothing and consumables. The state is clothing_, consumables_,
 * pet_effect_ and the text of the pet field; rings have no store of their own and live in
 * clothing_. Most edits change this state, call refresh() to rebuild the rows drawn from it, and
 * then emit changed(). show_record and show_set load the state, and write_gear writes it back out.
 * populate supplies the entities behind the suggestions and pet abilities; until then the lookups
 * fall back to empty arrays.
 */
#include "client/ui/pages/loadout/accessories_tab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "client/loadout/loadout_editing.h"
#include "client/loadout/loadout_record.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/loadout/set_bar.h"
#include "client/ui/pages/loadout/tab_parts.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {
namespace {

// Empties a layout down to its nested layouts. A layout does not own the widgets placed in it, so
// deleting the items alone would leave them on screen. Widgets go by deleteLater because refresh()
// can run inside the click of a button being removed here, and that button must live until its
// handler returns.
void clear_layout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        // For a nested layout the item is the layout itself, so it has to be emptied before the
        // delete below.
        if (QLayout* inner = item->layout()) clear_layout(inner);
        delete item;
    }
}

}  // namespace

// Builds the fixed frame once. The boxes for abilities, clothing and consumables are created empty
// and belong to refresh(), which clears and refills them; a widget added to them elsewhere would
// vanish at the next refresh.
LoadoutAccessoriesTab::LoadoutAccessoriesTab(std::chrono::milliseconds suggestion_hide, QWidget* parent)
    : QWidget(parent) {
    // The theme's background, as a plain QWidget gets it.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    // Each part is made under the widget that keeps it: moving a filled widget restyles it whole.
    set_bar_ = new LoadoutSetBar(this);
    layout->addWidget(set_bar_);
    // The doubled ampersand shows as one; a single one would mark a keyboard shortcut.
    auto* rings = new QGroupBox(QStringLiteral("Rings && Pet"), this);
    auto* grid = new QGridLayout(rings);
    grid->setColumnStretch(1, 1);
    left_ring_ = new FuzzyLineEdit(QStringLiteral("Select left ring..."), rings);
    right_ring_ = new FuzzyLineEdit(QStringLiteral("Select right ring..."), rings);
    pet_ = new FuzzyLineEdit(QStringLiteral("Select pet..."), rings);
    const std::pair<const char*, FuzzyLineEdit*> ring_rows[] = {
        {"Left Ring:", left_ring_}, {"Right Ring:", right_ring_}, {"Pet:", pet_}};
    int at_row = 0;
    for (const auto& [label, field] : ring_rows) {
        auto* name = new QLabel(QString::fromLatin1(label));
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(name, at_row, 0);
        grid->addWidget(field, at_row++, 1);
        field->set_focus_hide_delay(suggestion_hide);
    }
    layout->addWidget(rings);
    // Makes the handler for one side. The captured pointer stays valid because the sides are
    // string literals. choose_ring gives back the whole clothing array, so the other pieces pass
    // through it too.
    const auto on_ring = [this](const char* side) {
        return [this, side](const QString& name) {
            clothing_ = loadout::choose_ring(
                clothing_,
                entities_ && entities_->contains("clothing") ? *entities_->at("clothing") : Json::array(),
                side, to_utf8(name));
            refresh();
            emit changed();
        };
    };
    connect(left_ring_, &FuzzyLineEdit::item_selected, this, on_ring("Left"));
    connect(right_ring_, &FuzzyLineEdit::item_selected, this, on_ring("Right"));
    // Unlike the rings' item_selected, textChanged fires for every change of the text, set by code
    // as well as typed. The connection itself redraws nothing; forget_pet_effect() does that.
    connect(pet_, &QLineEdit::textChanged, this, &LoadoutAccessoriesTab::pet_name_edited);
    auto* abilities = new QWidget(this);
    abilities_box_ = new QVBoxLayout(abilities);
    abilities_box_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(abilities);

    auto* clothing = new QGroupBox(QStringLiteral("Clothing"), this);
    auto* clothing_layout = new QVBoxLayout(clothing);
    auto* clothing_hint =
        muted(QStringLiteral("Slots are unique. Picking a piece for an occupied slot replaces it."), 11);
    clothing_hint->setWordWrap(true);
    clothing_layout->addWidget(clothing_hint);
    clothing_search_ = new FuzzyLineEdit(QStringLiteral("Search clothing to add..."), clothing);
    clothing_layout->addWidget(clothing_search_);
    clothing_box_ = new QVBoxLayout;
    clothing_box_->setSpacing(2);
    clothing_layout->addLayout(clothing_box_);
    layout->addWidget(clothing);
    connect(clothing_search_, &FuzzyLineEdit::item_selected, this, [this](const QString& name) {
        // With a named const array both arms of the conditional below are lvalues, so choosing
        // between them copies no clothing list.
        const Json empty = Json::array();
        auto next = loadout::add_clothing(
            clothing_, entities_ && entities_->contains("clothing") ? *entities_->at("clothing") : empty,
            to_utf8(name));
        // No result means nothing was added: the search text stays and changed() is not emitted.
        if (!next) return;
        clothing_ = std::move(*next);
        clothing_search_->clear_selection();
        refresh();
        emit changed();
    });

    auto* consumables = new QGroupBox(QStringLiteral("Consumables"), this);
    auto* consumables_layout = new QVBoxLayout(consumables);
    auto* consumable_hint =
        muted(QStringLiteral("Only the strongest consumable effect per type is applied."), 11);
    consumable_hint->setWordWrap(true);
    consumables_layout->addWidget(consumable_hint);
    consumable_search_ = new FuzzyLineEdit(QStringLiteral("Search consumable to add..."), consumables);
    consumables_layout->addWidget(consumable_search_);
    consumables_box_ = new QVBoxLayout;
    consumables_box_->setSpacing(2);
    consumables_layout->addLayout(consumables_box_);
    layout->addWidget(consumables);
    connect(consumable_search_, &FuzzyLineEdit::item_selected, this, [this](const QString& name) {
        // A name already listed is not added twice, and the search text then stays as it is.
        for (const Json& entry : consumables_)
            if (qs(string_at(entry, {"Name"})) == name) return;
        consumables_.push_back(Json{{"Name", to_utf8(name)}});
        consumable_search_->clear_selection();
        refresh();
        emit changed();
    });
    layout->addStretch(1);
    // Fills the boxes once, so that the tab has its hints before a record is loaded.
    refresh();
}

// `entities` must not be null, as it is read at once. Only the suggestion lists are rebuilt here;
// abilities drawn from the new entities appear at the next refresh().
void LoadoutAccessoriesTab::populate(std::shared_ptr<const loadout::LoadoutEntities> entities) {
    entities_ = std::move(entities);
    const auto list = [this](const char* name) { return entity_list(*entities_, name); };
    pet_->set_items(entity_names(list("pets")));
    // A ring is offered to a side when its slot is a ring slot and its text contains that side in
    // any case, so "LEFT" matches "left". The clothing search takes the pieces whose slot is no
    // ring slot, so a ring slot naming neither side is in none of the three lists.
    const auto ring_side = [](const char* side) {
        return [side](const Json& e) {
            const QString slot = qs(string_at(e, {"Properties", "Slot"}));
            return loadout::is_ring_slot(to_utf8(slot)) &&
                   slot.contains(QLatin1String(side), Qt::CaseInsensitive);
        };
    };
    left_ring_->set_items(names_where(list("clothing"), ring_side("left")));
    right_ring_->set_items(names_where(list("clothing"), ring_side("right")));
    clothing_search_->set_items(names_where(list("clothing"), [](const Json& e) {
        return !loadout::is_ring_slot(to_utf8(qs(string_at(e, {"Properties", "Slot"}))));
    }));
    consumable_search_->set_items(entity_names(list("stimulants")));
}

// Loads a stored record. Clothing that is missing or no array becomes an empty array, and the
// consumables are collected through consumable_entries. This function emits no changed() itself.
void LoadoutAccessoriesTab::show_record(const Json& record) {
    const Json* clothing = member_at(record, {"Gear", "Clothing"});
    clothing_ = clothing != nullptr && clothing->is_array() ? *clothing : Json::array();
    consumables_ = Json::array();
    for (const Json& entry : loadout::consumable_entries(record)) consumables_.push_back(entry);
    pet_->set_value(qs(string_at(record, {"Gear", "Pet", "Name"})));
    // The effect is stored after the pet's name on purpose of order: setting the name can fire
    // pet_name_edited, and a listener answering with forget_pet_effect() would otherwise wipe the
    // effect just loaded.
    const Json* effect = member_at(record, {"Gear", "Pet", "Effect"});
    pet_effect_ = effect != nullptr ? *effect : Json(nullptr);
    left_ring_->set_value(qs(loadout::ring_on_side(clothing_, "Left")));
    right_ring_->set_value(qs(loadout::ring_on_side(clothing_, "Right")));
    refresh();
}

// Loads a set in the form write_gear produces. The [] operator adds a missing key as null, so
// `shown` cannot be const and may gain members by being read.
void LoadoutAccessoriesTab::show_set(Json& shown) {
    clothing_ = shown["Gear"]["Clothing"];
    consumables_ = shown["Gear"]["Consumables"];
    pet_->set_value(qs(string_at(shown, {"Gear", "Pet", "Name"})));
    // As in show_record, this must follow the set_value of the pet.
    pet_effect_ = shown["Gear"]["Pet"]["Effect"];
    left_ring_->set_value(qs(loadout::ring_on_side(clothing_, "Left")));
    right_ring_->set_value(qs(loadout::ring_on_side(clothing_, "Right")));
    refresh();
}

// Replaces these three keys and leaves the rest of `gear` alone. Without a chosen effect, "Effect"
// is written as null.
void LoadoutAccessoriesTab::write_gear(Json& gear) const {
    gear["Clothing"] = clothing_;
    gear["Consumables"] = consumables_;
    gear["Pet"] = Json{{"Name", name_json(pet_)}, {"Effect", pet_effect_}};
}

// Drops the chosen ability but keeps the pet's name, then redraws so that no button stays marked
// for the old effect. It emits no changed(); that is left to the caller.
void LoadoutAccessoriesTab::forget_pet_effect() {
    pet_effect_ = nullptr;
    refresh();
}

// Rebuilds the three boxes from the state, keeping no widget from the last time. Call it after any
// change to clothing_, consumables_, pet_effect_ or the pet. The ring fields are not touched, so
// code that replaces clothing_ has to set them itself, as show_record does.
void LoadoutAccessoriesTab::refresh() {
    clear_layout(abilities_box_);
    const QString pet = pet_->current_value();
    if (pet.isEmpty()) {
        abilities_box_->addWidget(muted(QStringLiteral("Select a pet to view abilities."), 0, true));
    } else {
        // Before populate() this searches an empty array, which gives the same message as a pet
        // without abilities.
        const auto views = loadout::pet_abilities(
            entities_ && entities_->contains("pets") ? *entities_->at("pets") : Json::array(), to_utf8(pet));
        if (views.empty()) {
            abilities_box_->addWidget(muted(QStringLiteral("No abilities available for this pet."), 0, true));
        } else {
            auto* grid = new QGridLayout;
            grid->setSpacing(4);
            for (std::size_t i = 0; i < views.size(); ++i) {
                const auto& view = views[i];
                QStringList lines{qs(view.name)};
                for (const auto& line : view.lines) lines << qs(line);
                auto* button = new QPushButton(lines.join(QLatin1Char('\n')));
                const bool chosen = loadout::is_chosen_ability(pet_effect_, view);
                button->setStyleSheet(QStringLiteral("text-align: left; padding: 8px 8px; font-size: 11px; "
                                                     "background-color: %1; color: %2;")
                                          .arg(QLatin1String(chosen ? theme::ACCENT : theme::SECONDARY),
                                               QLatin1String(chosen ? theme::MAIN_DARK : theme::TEXT)));
                button->setMinimumHeight(60);
                // The view is captured by value because `views` is gone once this function
                // returns. click_ability works out the new effect from the current one, and the
                // refresh moves the highlight.
                connect(button, &QPushButton::clicked, this, [this, view] {
                    pet_effect_ = loadout::click_ability(pet_effect_, view);
                    refresh();
                    emit changed();
                });
                // Three buttons to a row: the fifth, i = 4, lands in row 1, column 1.
                grid->addWidget(button, static_cast<int>(i / 3), static_cast<int>(i % 3));
                // The theme's button rule replaces the minimum when the button is
                // polished, which would let the layout cut off the last lines; the
                // row keeps room for all of them.
                button->ensurePolished();
                const int row = static_cast<int>(i / 3);
                // Keeps a running maximum per row, never under 60: buttons needing 50, 84 and 70
                // set the row to 60, then 84, then 84.
                grid->setRowMinimumHeight(
                    row, std::max({60, grid->rowMinimumHeight(row), button->sizeHint().height()}));
            }
            abilities_box_->addLayout(grid);
        }
    }
    clear_layout(clothing_box_);
    int shown = 0;
    for (const Json& entry : clothing_) {
        const QString slot = qs(string_at(entry, {"Slot"}));
        // Rings are shown in their own fields and are not counted, so an array holding only two
        // rings still reads "No clothing selected."
        if (loadout::is_ring_slot(to_utf8(slot))) continue;
        QString name = qs(string_at(entry, {"Name"}));
        ++shown;
        // The captured name is the real one, not the "?" shown for an empty name, so the row of a
        // nameless piece still finds its entry. Name and slot must both match, and entries alike
        // in both go together.
        add_remove_row(clothing_box_, name.isEmpty() ? QStringLiteral("?") : name, slot, [this, name, slot] {
            Json kept = Json::array();
            for (const Json& e : clothing_)
                if (!(qs(string_at(e, {"Name"})) == name && qs(string_at(e, {"Slot"})) == slot))
                    kept.push_back(e);
            clothing_ = kept;
        });
    }
    if (shown == 0) clothing_box_->addWidget(muted(QStringLiteral("No clothing selected."), 0, true));
    clear_layout(consumables_box_);
    for (const Json& entry : consumables_) {
        // A consumable may be a bare string or an object with a "Name".
        const QString name =
            entry.is_string() ? qs(entry.get<std::string>()) : qs(string_at(entry, {"Name"}));
        add_remove_row(consumables_box_, name, QString(), [this, name] {
            Json kept = Json::array();
            for (const Json& e : consumables_)
                if (qs(string_at(e, {"Name"})) != name) kept.push_back(e);
            consumables_ = kept;
        });
    }
    if (consumables_.empty())
        consumables_box_->addWidget(muted(QStringLiteral("No consumables selected."), 0, true));
}

// Adds one line with a Remove button to `box`. The widgets are made without a parent and get one
// when the layout takes them in. `remove` has only to change the state, since redrawing and
// reporting follow here.
void LoadoutAccessoriesTab::add_remove_row(QVBoxLayout* box, const QString& name, const QString& detail,
                                           std::function<void()> remove) {
    auto* row_widget = new QWidget;
    auto* row_layout = new QHBoxLayout(row_widget);
    row_layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel;
    show_plain(label, name);
    row_layout->addWidget(label);
    // Consumables pass no detail and so get no second label.
    if (!detail.isEmpty()) row_layout->addWidget(muted(detail, 11));
    row_layout->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("Remove"));
    button->setFixedHeight(20);
    button->setStyleSheet(QStringLiteral("padding: 1px 6px; font-size: 11px;"));
    connect(button, &QPushButton::clicked, this, [this, remove = std::move(remove)] {
        // The state must change before refresh() reads it, and changed() comes last so that
        // listeners find state and rows in agreement. The refresh removes this very row, whose
        // button lives on until control returns to the event loop.
        remove();
        refresh();
        emit changed();
    });
    row_layout->addWidget(button);
    box->addWidget(row_widget);
}

}  // namespace vardant::ui
