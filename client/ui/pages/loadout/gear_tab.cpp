/*
 * Builds keyed rows for one section of gear and turns edits in them into changed(). Each add_ call
 * registers its widgets in maps, and the other methods work through those maps, so a tab adds its
 * rows in its constructor before names or counts are shown. An edited name passes through
 * update_markup, which decides whether the markup box applies, then through the tab's own hook,
 * then to changed(). Going between record and widgets, show_enhancers and enhancers_json carry the
 * counts in and out.
 */
#include "client/ui/pages/loadout/gear_tab.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

#include "client/loadout/loadout_record.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/pages/loadout/set_bar.h"
#include "client/ui/pages/loadout/tab_parts.h"
#include "client/ui/theme.h"

namespace vardant::ui {
namespace {

constexpr int LABEL_WIDTH = 100;
constexpr int ENHANCER_COLS = 3;

QDoubleSpinBox* markup_spin_box() {
    auto* box = new QDoubleSpinBox;
    box->setRange(0, 100000);
    box->setDecimals(2);
    box->setSuffix(QStringLiteral("%"));
    // At least 90 px, and as wide as its widest value with the theme's padding and arrows.
    box->setMinimumWidth(90);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    box->setValue(100);
    return box;
}

template <typename T>
T* find_in(const std::map<QString, T*>& map, const QString& key) {
    // Null for an unknown key is an expected result: the page asks its tabs in turn and takes the
    // first widget that is not null.
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

LoadoutGearTab::LoadoutGearTab(QString section, std::chrono::milliseconds suggestion_hide, QWidget* parent)
    : QWidget(parent), section_(std::move(section)), suggestion_hide_(suggestion_hide) {
    // The theme's background, as a plain QWidget gets it.
    setAttribute(Qt::WA_StyledBackground, true);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(8, 4, 8, 4);
    layout_->setSpacing(4);
    set_bar_ = new LoadoutSetBar(this);
    layout_->addWidget(set_bar_);
}

FuzzyLineEdit* LoadoutGearTab::field(const QString& key) const { return find_in(fields_, key); }
QDoubleSpinBox* LoadoutGearTab::markup_box(const QString& key) const { return find_in(markups_, key); }
QWidget* LoadoutGearTab::markup_container(const QString& key) const {
    return find_in(markup_containers_, key);
}
QWidget* LoadoutGearTab::row(const QString& key) const { return find_in(rows_, key); }

void LoadoutGearTab::add_gear_row(const QString& label, const QString& placeholder, const QString& key,
                                  bool indented) {
    // Made under the widgets that keep them: moving a filled widget restyles it whole.
    auto* row_widget = new QWidget(this);
    auto* row_layout = new QHBoxLayout(row_widget);
    row_layout->setContentsMargins(0, 0, 0, 0);
    row_layout->setSpacing(4);
    auto* name = new QLabel((indented ? QStringLiteral("     ") : QString()) + label + QLatin1Char(':'));
    name->setFixedWidth(LABEL_WIDTH);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (indented) name->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(theme::TEXT_MUTED)));
    auto* field = new FuzzyLineEdit(placeholder, row_widget);
    field->set_focus_hide_delay(suggestion_hide_);
    auto* container = new QWidget(row_widget);
    auto* container_layout = new QHBoxLayout(container);
    container_layout->setContentsMargins(0, 0, 0, 0);
    container_layout->addWidget(muted(QStringLiteral("MU%"), 11));
    auto* box = markup_spin_box();
    container_layout->addWidget(box);
    container->hide();
    row_layout->addWidget(name);
    row_layout->addWidget(field, 1);
    row_layout->addWidget(container);
    row_keys_.push_back(key);
    fields_[key] = field;
    markups_[key] = box;
    markup_containers_[key] = container;
    rows_[key] = row_widget;
    connect(box, &QDoubleSpinBox::valueChanged, this, &LoadoutGearTab::changed);
    // The order matters: an unlimited name has its markup back at 100 and the tab's hook has run
    // before changed() goes out, so a listener that reads the widgets finds them settled.
    connect(field, &QLineEdit::textChanged, this, [this, key](const QString& text) {
        update_markup(key, text);
        on_name_edited(key, text);
        emit changed();
    });
    layout_->addWidget(row_widget);
}

// Only the box and the row are registered, with no container and no entry in row_keys_, so
// update_markup returns early for this key and showing the row is up to the tab.
void LoadoutGearTab::add_markup_row(const QString& label, const QString& key) {
    auto* row_widget = new QWidget(this);
    auto* row_layout = new QHBoxLayout(row_widget);
    row_layout->setContentsMargins(0, 0, 0, 0);
    auto* name = muted(label);
    name->setFixedWidth(LABEL_WIDTH);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* box = markup_spin_box();
    row_layout->addWidget(name);
    row_layout->addWidget(box);
    row_layout->addStretch(1);
    row_widget->hide();
    markups_[key] = box;
    rows_[key] = row_widget;
    connect(box, &QDoubleSpinBox::valueChanged, this, &LoadoutGearTab::changed);
    layout_->addWidget(row_widget);
}

void LoadoutGearTab::add_enhancers(const QStringList& names) {
    auto* group = new QGroupBox(QStringLiteral("Enhancers"), this);
    auto* grid = new QGridLayout(group);
    grid->setSpacing(4);
    for (int i = 0; i < names.size(); ++i) {
        auto* box = new QSpinBox;
        box->setRange(0, 10);
        // Each name takes two grid cells, label then box, with three names to a line. For i = 4
        // that is row 1, the label in column 2 and the box in column 3.
        grid->addWidget(new QLabel(names[i] + QLatin1Char(':')), i / ENHANCER_COLS, (i % ENHANCER_COLS) * 2);
        grid->addWidget(box, i / ENHANCER_COLS, (i % ENHANCER_COLS) * 2 + 1);
        enhancers_[names[i]] = box;
        connect(box, &QSpinBox::valueChanged, this, &LoadoutGearTab::changed);
    }
    enhancer_names_ = names;
    layout_->addWidget(group);
}

void LoadoutGearTab::show_name(const Json& record, const char* key,
                               std::initializer_list<std::string_view> path) {
    // The key must come from add_gear_row: operator[] would insert a null field for an unknown
    // one.
    fields_[QString::fromLatin1(key)]->set_value(qs(string_at(record, path)));
}

void LoadoutGearTab::show_enhancers(const Json& record) {
    const std::string gear = to_utf8(section_);
    // The spin box holds 0 to 10, so a stored 12 shows as 10; a fraction is cut off by the cast
    // first.
    for (const auto& [n, box] : enhancers_)
        box->setValue(
            static_cast<int>(number_at(record, {"Gear", gear.c_str(), "Enhancers", to_utf8(n).c_str()}, 0)));
}

Json LoadoutGearTab::enhancers_json() const {
    Json out = Json::object();
    for (const QString& n : enhancer_names_) out[to_utf8(n)] = enhancers_.at(n)->value();
    return out;
}

void LoadoutGearTab::update_markups() {
    for (const QString& key : row_keys_) update_markup(key, fields_[key]->text());
}

void LoadoutGearTab::update_markup(const QString& key, const QString& text) {
    // For "Ammo" nothing is decided here: its container and markup stay as they are.
    if (key == QLatin1String("Ammo") || !markup_containers_.contains(key)) return;
    const QString name = text.trimmed();
    // isHidden, not isVisible: the tab on display does not matter.
    const bool row_shown = !rows_[key]->isHidden();
    const bool limited = loadout::is_limited_name(to_utf8(name));
    const bool show = !name.isEmpty() && row_shown && limited;
    markup_containers_[key]->setVisible(show);
    markups_[key]->setEnabled(show);
    if (!limited) {
        // Blocked because valueChanged would emit changed() a second time for the same edit. A
        // field that goes from a limited item at 115 to an unlimited one drops to 100; a limited
        // name on a hidden row keeps its figure.
        const QSignalBlocker blocker(markups_[key]);
        markups_[key]->setValue(100);
    }
}

void LoadoutGearTab::on_name_edited(const QString&, const QString&) {}

}  // namespace vardant::ui
