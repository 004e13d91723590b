/*
 * Shows and edits the notification settings: rules for global events, trade chat, streams and
 * delivery. Each summary row holds its own copy of a rule, and the dialog returns a new rule that
 * replaces that copy. Edits stay in the widgets until on_save writes them to the config, saves it
 * and hands the rules and name lists to the manager. To show what is unsaved, tab_state takes a
 * JSON snapshot of the tab, which show_save_state compares with the one from loading or the last
 * save. Stored rules that cannot be parsed are kept aside and written back unchanged.
 */
#include "client/ui/widgets/notification_rules.h"

#include "client/core/config.h"
#include "client/core/config_values.h"
#include "client/core/logger.h"
#include "client/core/uuid.h"
#include "client/notifications/manager.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace vardant::ui {
namespace {

// The text of a check box that wraps: a label beside a box without text,
// toggling the box when pressed.
class CheckBoxText : public QLabel {
public:
    // QCheckBox cannot wrap its own text, so the words stand in this label. The box itself stays
    // without text and gets the words as its accessible name, so that assistive tools can still
    // announce it.
    CheckBoxText(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), box_(box) {
        setWordWrap(true);
        setCursor(Qt::PointingHandCursor);
        box->setAccessibleName(text);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // toggle makes the box emit toggled, so a press on the words reaches the same slots as a
        // click on the box.
        if (event->button() == Qt::LeftButton) box_->toggle();
        QLabel::mousePressEvent(event);
    }

private:
    // Not owned; the box must live as long as this label can be pressed.
    QCheckBox* box_;
};

// Runs in parallel with CORNER_LABELS: index 2 of the combo box shows "Top Right" and stores
// "top_right". A change of order in one array needs the same change in the other.
constexpr std::array<const char*, 4> CORNER_VALUES = {"bottom_right", "bottom_left", "top_right", "top_left"};
constexpr std::array<const char*, 4> CORNER_LABELS = {"Bottom Right", "Bottom Left", "Top Right", "Top Left"};
constexpr int SUMMARY_WIDTH = 270;

log::Logger& notification_center_log() { return log::get_logger("NotificationCenter"); }

// Null means a key without an option; rule_summary leaves such a key out of its text.
const char* type_label(const std::string& key) {
    for (const auto& option : GLOBAL_TYPE_OPTIONS) {
        if (key == option.key) return option.label;
    }
    return nullptr;
}

// A blank field becomes no value, so clearing it in the dialog removes the filter instead of
// filtering on empty text.
std::optional<std::string> trimmed_or_null(const QLineEdit* box) {
    const QString text = box->text().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text.toStdString();
}

// One name per line, trimmed, blank lines dropped, case as typed.
std::vector<std::string> names_of(const QPlainTextEdit* box) {
    std::vector<std::string> names;
    // The text "a", an empty line and "  b " gives the two names "a" and "b". An empty box splits
    // into one empty line, which is dropped, so the result is an empty list.
    for (const QString& line : box->toPlainText().trimmed().split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty()) names.push_back(name.toStdString());
    }
    return names;
}

QString lines_of(const std::vector<std::string>& names) {
    QStringList lines;
    for (const auto& name : names) lines << qs(name);
    return lines.join(QLatin1Char('\n'));
}

QLabel* hint(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(QLatin1String(theme::TEXT_MUTED)));
    return label;
}

QGroupBox* group(const QString& title, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    // Given the box as its parent, the layout installs itself there and is owned by it; layout_of
    // fetches it again.
    new QVBoxLayout(box);
    return box;
}

// The cast is not checked, so pass only widgets whose layout is a QVBoxLayout, such as the boxes
// made by group.
QVBoxLayout* layout_of(QWidget* widget) { return static_cast<QVBoxLayout*>(widget->layout()); }

QString small_button_sheet(const char* color, const char* hover_background, bool bold = false) {
    return QStringLiteral(
               "QPushButton { color: %1; font-size: 10px;%4 border: 1px solid %2; border-radius: 2px;"
               " background: transparent; padding: 0px; }"
               "QPushButton:hover { background: %3; }")
        .arg(QLatin1String(color), QLatin1String(theme::BORDER), QLatin1String(hover_background),
             bold ? QStringLiteral(" font-weight: bold;") : QString());
}

}  // namespace

// Joins up to three parts with " | ": the action, the filters and the event types. A notify rule
// with priority 5, mob "X", a minimum of 50 and no types reads "Notify P5 | Mob: X, >=50 PED | All
// types".
QString rule_summary(const notifications::GlobalNotificationRule& rule) {
    QStringList parts;
    // Anything other than "notify" reads as suppress, the same choice the dialog makes for its
    // combo box.
    QString action = rule.action == "notify" ? QStringLiteral("Notify") : QStringLiteral("Suppress");
    if (rule.priority > 0) action += QStringLiteral(" P%1").arg(rule.priority);
    parts << action;

    QStringList filters;
    if (rule.player_name) filters << QStringLiteral("Player: ") + qs(*rule.player_name);
    if (rule.mob_name) filters << QStringLiteral("Mob: ") + qs(*rule.mob_name);
    if (rule.item_name) filters << QStringLiteral("Item: ") + qs(*rule.item_name);
    if (rule.min_value && *rule.min_value > 0) {
        // The g format drops trailing zeros and keeps six significant digits: 50.0 gives "50" and
        // 2.5 gives "2.5", while 1234567 gives "1.23457e+06".
        filters << QStringLiteral(">=%1 PED").arg(qs(fmt::format("{:g}", *rule.min_value)));
    }
    if (!filters.isEmpty()) parts << filters.join(QStringLiteral(", "));

    // No list and an empty list both read as all types. A shorter list than the options is spelled
    // out by label, and a list at least as long as the options adds no part.
    if (!rule.global_types || rule.global_types->empty()) {
        parts << QStringLiteral("All types");
    } else if (rule.global_types->size() < GLOBAL_TYPE_OPTIONS.size()) {
        QStringList labels;
        for (const auto& key : *rule.global_types) {
            if (const char* label = type_label(key)) labels << QLatin1String(label);
        }
        // A list made up only of unknown keys leaves no label, and then no empty part is added
        // between the separators.
        if (!labels.isEmpty()) parts << labels.join(QStringLiteral(", "));
    }
    return parts.join(QStringLiteral(" | "));
}

// Works on its own copy of the rule and fills the controls from it. Nothing outside changes while
// the dialog is open; the caller asks to_rule for the result after it was accepted.
RuleEditDialog::RuleEditDialog(notifications::GlobalNotificationRule rule, QWidget* parent)
    : QDialog(parent), rule_(std::move(rule)) {
    setWindowTitle(QStringLiteral("Edit Rule"));
    setFixedWidth(320);
    setStyleSheet(
        QStringLiteral("QDialog { background: %1; } QLabel { color: %2; font-size: 12px; }"
                       "QLineEdit { background: %3; color: %2; font-size: 12px; border: 1px solid %4;"
                       " border-radius: 3px; padding: 3px 6px; }")
            .arg(QLatin1String(theme::PRIMARY), QLatin1String(theme::TEXT), QLatin1String(theme::MAIN_DARK),
                 QLatin1String(theme::BORDER)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->setSpacing(8);

    enabled_ = new QCheckBox(QStringLiteral("Enabled"), this);
    enabled_->setChecked(rule_.enabled);
    form->addRow(enabled_);
    action_ = new QComboBox(this);
    action_->addItems({QStringLiteral("Notify"), QStringLiteral("Suppress")});
    action_->setCurrentIndex(rule_.action == "notify" ? 0 : 1);
    form->addRow(QStringLiteral("Action:"), action_);
    priority_ = new QSpinBox(this);
    priority_->setRange(0, 999);
    // Clamped as a 64-bit number before it is narrowed to int, because narrowing first could turn
    // a huge value into an unrelated one within the range. A stored 5000 shows as 999, and
    // accepting the dialog keeps 999.
    priority_->setValue(static_cast<int>(std::clamp<int64_t>(rule_.priority, 0, 999)));
    priority_->setToolTip(QStringLiteral("Higher priority rules are checked first"));
    form->addRow(QStringLiteral("Priority:"), priority_);
    const auto text_box = [this](const std::optional<std::string>& value, const char* placeholder) {
        auto* box = new QLineEdit(qs(value.value_or("")), this);
        box->setPlaceholderText(QLatin1String(placeholder));
        return box;
    };
    player_ = text_box(rule_.player_name, "Any player");
    form->addRow(QStringLiteral("Player:"), player_);
    mob_ = text_box(rule_.mob_name, "Any mob");
    form->addRow(QStringLiteral("Mob:"), mob_);
    item_ = text_box(rule_.item_name, "Any item");
    form->addRow(QStringLiteral("Item:"), item_);
    min_value_ = new QDoubleSpinBox(this);
    // The range must come before setValue: a QDoubleSpinBox starts with a maximum of 99.99 and
    // would cut a larger stored value to it.
    min_value_->setRange(0, 999999);
    min_value_->setDecimals(0);
    min_value_->setSuffix(QStringLiteral(" PED"));
    // Shown in place of the number while the box stands at its minimum, 0, which to_rule turns
    // back into no minimum value.
    min_value_->setSpecialValueText(QStringLiteral("Any"));
    min_value_->setToolTip(QStringLiteral("Minimum PED value (0 = any)"));
    // The field has no decimals, so a stored 12.6 shows as 13, and accepting the dialog keeps 13.
    min_value_->setValue(std::round(rule_.min_value.value_or(0.0)));
    form->addRow(QStringLiteral("Min value:"), min_value_);
    layout->addLayout(form);

    auto* types_title = new QLabel(QStringLiteral("Event types:"), this);
    types_title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(types_title);
    auto* grid = new QGridLayout;
    for (size_t i = 0; i < GLOBAL_TYPE_OPTIONS.size(); ++i) {
        auto* box = new QCheckBox(QLatin1String(GLOBAL_TYPE_OPTIONS[i].label), this);
        box->setStyleSheet(
            QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(theme::TEXT_MUTED)));
        // A rule without a type list leaves every box clear. to_rule reads no ticked box as no
        // list, so such a rule comes back unchanged; leaving all boxes clear therefore means all
        // types, not none.
        if (rule_.global_types) {
            const auto& keys = *rule_.global_types;
            box->setChecked(std::find(keys.begin(), keys.end(), GLOBAL_TYPE_OPTIONS[i].key) != keys.end());
        }
        // Fills rows of three: option 4 goes to row 1, column 1. The box is also kept at the
        // option's own index, which to_rule uses to find its key.
        grid->addWidget(box, static_cast<int>(i / 3), static_cast<int>(i % 3));
        types_[i] = box;
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 12px; background: %2;"
                                          " border: 1px solid %3; border-radius: 4px; padding: 5px 16px; }"
                                          "QPushButton:hover { background: %4; }")
                               .arg(QLatin1String(theme::TEXT), QLatin1String(theme::SECONDARY),
                                    QLatin1String(theme::BORDER), QLatin1String(theme::HOVER)));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Starts from a fresh rule and not from a copy of rule_, so a field of the rule reaches the result
// only if it is set here. A new field needs either a control or a line that carries it over, as
// the id has.
notifications::GlobalNotificationRule RuleEditDialog::to_rule() const {
    notifications::GlobalNotificationRule rule;
    // The id stays the same through an edit, so the row can still be found by it afterwards.
    rule.id = rule_.id;
    rule.enabled = enabled_->isChecked();
    rule.action = action_->currentIndex() == 0 ? "notify" : "suppress";
    rule.priority = priority_->value();
    rule.player_name = trimmed_or_null(player_);
    rule.mob_name = trimmed_or_null(mob_);
    rule.item_name = trimmed_or_null(item_);
    // Zero stands for any value, so the minimum stays unset and no filter on 0 is stored.
    if (min_value_->value() > 0) rule.min_value = min_value_->value();
    std::vector<std::string> keys;
    for (size_t i = 0; i < types_.size(); ++i) {
        if (types_[i]->isChecked()) keys.emplace_back(GLOBAL_TYPE_OPTIONS[i].key);
    }
    if (!keys.empty()) rule.global_types = std::move(keys);
    // Without a control for them, dropping these would widen the rule silently.
    rule.require_hof = rule_.require_hof;
    rule.require_ath = rule_.require_ath;
    return rule;
}

// Holds its own copy of the rule, which is the tab's current state of it until a save. The row
// changes only the enabled flag itself; for editing and removing it emits the rule's id and leaves
// the work to the tab.
RuleSummaryRow::RuleSummaryRow(notifications::GlobalNotificationRule rule, QWidget* parent)
    : QFrame(parent), rule_(std::move(rule)) {
    setObjectName(QStringLiteral("ruleRow"));
    setStyleSheet(QStringLiteral("#ruleRow { background: %1; border: 1px solid %2; border-radius: 4px; }")
                      .arg(QLatin1String(theme::MAIN_DARK), QLatin1String(theme::BORDER)));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(6);
    enabled_ = new QCheckBox(this);
    enabled_->setFixedWidth(16);
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        // The copy is changed before the signal goes out, because the tab answers by reading
        // to_rule from every row.
        rule_.enabled = on;
        refresh_summary();
        emit toggled();
    });
    layout->addWidget(enabled_);
    summary_ = new QLabel(this);
    // Player, mob and item names are free text, so a name with markup in it must not be rendered.
    summary_->setTextFormat(Qt::PlainText);
    // Takes the free width and never widens the panel; the whole text is the tool tip.
    summary_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(summary_, 1);
    unsaved_ = new QLabel(QStringLiteral("Not saved"), this);
    unsaved_->setStyleSheet(QStringLiteral("color: %1; font-size: 10px;").arg(QLatin1String(theme::WARNING)));
    unsaved_->hide();
    layout->addWidget(unsaved_);
    auto* edit = new QPushButton(QStringLiteral("Edit"), this);
    edit->setFixedSize(36, 20);
    edit->setStyleSheet(small_button_sheet(theme::ACCENT, theme::HOVER));
    connect(edit, &QPushButton::clicked, this, [this] { emit edited(qs(rule_.id)); });
    layout->addWidget(edit);
    auto* remove = new QPushButton(QStringLiteral("X"), this);
    remove->setFixedSize(20, 20);
    remove->setStyleSheet(small_button_sheet(theme::ERROR, theme::ERROR_BG, true));
    connect(remove, &QPushButton::clicked, this, [this] { emit removed(qs(rule_.id)); });
    layout->addWidget(remove);
    // The argument is a copy of rule_, so moving it back into rule_ loses nothing. The call sets
    // the check box and the first summary text.
    update_rule(rule_);
}

void RuleSummaryRow::update_rule(notifications::GlobalNotificationRule rule) {
    rule_ = std::move(rule);
    // Without the blocker, setChecked would run the toggled handler and announce a press that
    // nobody made. The caller shows the new save state itself, as edit_rule does.
    const QSignalBlocker blocker(enabled_);
    enabled_->setChecked(rule_.enabled);
    refresh_summary();
}

// The summary is cut to the label's width, so a new width needs a new cut.
void RuleSummaryRow::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    refresh_summary();
}

QString RuleSummaryRow::summary_text() const { return rule_summary(rule_); }

void RuleSummaryRow::set_unsaved(bool unsaved) { unsaved_->setVisible(unsaved); }

// Reads the label's own hidden flag. isVisible would also be false while the Rules tab or the
// whole panel is not on screen, and the mark would seem to be gone.
bool RuleSummaryRow::unsaved() const { return !unsaved_->isHidden(); }

void RuleSummaryRow::refresh_summary() {
    const QString text = summary_text();
    // A disabled rule keeps its row and its full text but is drawn in the muted colour.
    summary_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                                .arg(QLatin1String(rule_.enabled ? theme::TEXT : theme::TEXT_MUTED)));
    // The label must take on the font size of its new sheet before QFontMetrics measures with it.
    summary_->ensurePolished();
    // 270 px in the design's font; a wider font leaves less room, and the ellipsis must stay in view.
    const int width = summary_->width() > 0 ? std::min(SUMMARY_WIDTH, summary_->width()) : SUMMARY_WIDTH;
    summary_->setText(QFontMetrics(summary_->font()).elidedText(text, Qt::ElideRight, width));
    summary_->setToolTip(plain_tooltip(text));
}

// The order matters: the content comes first because append_row needs the rules layout, then the
// stored rules become rows, then the snapshot is taken, and the edit signals are connected last.
// Passing no file operations selects the real ones. run_dialog_ returns true only for an accepted
// dialog.
RulesTab::RulesTab(RulesTabArgs args, QWidget* parent)
    : QWidget(parent),
      manager_(args.manager),
      config_(args.config),
      config_path_(std::move(args.config_path)),
      config_ops_(args.config_ops ? *args.config_ops : real_config_file_ops()),
      run_dialog_([](RuleEditDialog& dialog) { return dialog.exec() == QDialog::Accepted; }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made in the viewport that keeps it: a filled widget moved is restyled whole.
    scroll->setWidget(build_content(scroll->viewport()));
    layout->addWidget(scroll);

    const Json stored = config_.notification_rules();
    for (const Json& entry : stored) {
        // The try stands inside the loop, so one entry with a bad format does not keep the others
        // from loading. The bad entry gets no row, but on_save writes it back.
        try {
            append_row(notifications::GlobalNotificationRule::from_dict(entry));
        } catch (const notifications::RuleFormatError& error) {
            notification_center_log().warning("Keeping a notification rule that cannot be read ({}): {}",
                                              error.what(), write_json(entry, JsonStyle::spaced()));
            unreadable_.push_back(entry);
        }
    }
    // The baseline comes from the widgets and not from the config. A stored cooldown of 10 shows
    // as 30 and is also 30 in the snapshot, so the clamping alone does not count as an unsaved
    // change.
    saved_state_ = tab_state();
    watch_edits();
}

// Creates the groups and sets every control from the config. The controls are not yet connected to
// show_save_state, so filling them in triggers no comparison with a snapshot that does not exist
// yet.
QWidget* RulesTab::build_content(QWidget* parent) {
    auto* content = new QWidget(parent);
    content->setStyleSheet(
        QStringLiteral("QGroupBox { color: %1; font-size: 12px; font-weight: bold; border: 1px solid %2;"
                       " border-radius: 6px; margin-top: 8px; padding-top: 16px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 10px; }"
                       "QPlainTextEdit { background: %3; color: %4; font-size: 12px; border: 1px solid %2;"
                       " border-radius: 4px; padding: 4px; }")
            .arg(QLatin1String(theme::ACCENT), QLatin1String(theme::BORDER), QLatin1String(theme::MAIN_DARK),
                 QLatin1String(theme::TEXT)));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(10);

    QGroupBox* globals = group(QStringLiteral("Global Notifications"), content);
    auto* add = new QPushButton(QStringLiteral("+ Add Rule"), globals);
    add->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: 11px; background: transparent;"
                       " border: 1px solid %2; border-radius: 4px; padding: 3px 8px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(QLatin1String(theme::ACCENT), QLatin1String(theme::BORDER), QLatin1String(theme::HOVER)));
    connect(add, &QPushButton::clicked, this, &RulesTab::add_rule);
    layout_of(globals)->addWidget(add, 0, Qt::AlignLeft);
    rules_layout_ = new QVBoxLayout;
    rules_layout_->setSpacing(4);
    // Nested before any rule row is made, because append_row asks this layout for its parent
    // widget, which it finds through the group's layout.
    layout_of(globals)->addLayout(rules_layout_);
    layout->addWidget(globals);

    QGroupBox* trade = group(QStringLiteral("Trade Chat Notifications"), content);
    trade_enabled_ = new QCheckBox(QStringLiteral("Enable trade chat notifications"), trade);
    trade_enabled_->setChecked(config_.trade_chat_notifications_enabled());
    layout_of(trade)->addWidget(trade_enabled_);
    auto* cooldown_row = new QHBoxLayout;
    auto* cooldown_label = new QLabel(QStringLiteral("Cooldown per player+item (seconds):"), trade);
    cooldown_label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(theme::TEXT_MUTED)));
    cooldown_row->addWidget(cooldown_label);
    cooldown_ = new QSpinBox(trade);
    cooldown_->setRange(30, 3600);
    cooldown_->setFixedWidth(80);
    // Clamped while still 64 bits wide, to the same limits as the box: 10 becomes 30 and 5000
    // becomes 3600.
    cooldown_->setValue(
        static_cast<int>(std::clamp<int64_t>(config_.trade_chat_cooldown_seconds(), 30, 3600)));
    cooldown_row->addWidget(cooldown_);
    cooldown_row->addStretch();
    layout_of(trade)->addLayout(cooldown_row);
    layout->addWidget(trade);

    QGroupBox* ignore = group(QStringLiteral("Trade Chat Ignore List"), content);
    layout_of(ignore)->addWidget(
        hint(QStringLiteral("One player name per line. Messages from these players are hidden."), ignore));
    ignore_ = new QPlainTextEdit(lines_of(config_.trade_chat_ignore_list()), ignore);
    ignore_->setFixedHeight(80);
    layout_of(ignore)->addWidget(ignore_);
    layout->addWidget(ignore);

    QGroupBox* streams = group(QStringLiteral("Stream Notifications"), content);
    streams_enabled_ = new QCheckBox(QStringLiteral("Notify when Vardant streamers go live"), streams);
    streams_enabled_->setChecked(config_.stream_notifications_enabled());
    layout_of(streams)->addWidget(streams_enabled_);
    layout_of(streams)->addWidget(hint(
        QStringLiteral("Exclude streamers (one name per line). These streamers won't trigger notifications."),
        streams));
    exclude_ = new QPlainTextEdit(lines_of(config_.stream_exclude_list()), streams);
    exclude_->setFixedHeight(60);
    layout_of(streams)->addWidget(exclude_);
    layout->addWidget(streams);

    QGroupBox* delivery = group(QStringLiteral("Delivery"), content);
    toasts_ = new QCheckBox(delivery);
    toasts_->setChecked(config_.notification_toast_enabled());
    // Its long text wraps within the panel's fixed width.
    auto* toasts_row = new QHBoxLayout;
    toasts_row->addWidget(toasts_, 0, Qt::AlignTop);
    toasts_row->addWidget(
        new CheckBoxText(QStringLiteral("Toast notifications (in-game when overlay active, OS otherwise)"),
                         toasts_, delivery),
        1);
    layout_of(delivery)->addLayout(toasts_row);
    auto* corner_row = new QHBoxLayout;
    corner_row->setContentsMargins(20, 0, 0, 0);
    auto* corner_label = new QLabel(QStringLiteral("In-game toast position:"), delivery);
    corner_label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(theme::TEXT_MUTED)));
    corner_row->addWidget(corner_label);
    corner_ = new QComboBox(delivery);
    // 120 px, wider when a corner's name needs it.
    corner_->setMinimumWidth(120);
    corner_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char* label : CORNER_LABELS) corner_->addItem(QLatin1String(label));
    const std::string stored_corner = config_.notification_toast_corner();
    for (size_t i = 0; i < CORNER_VALUES.size(); ++i) {
        // A stored value that matches no corner leaves the combo box on its first entry, "Bottom
        // Right", which the next save then writes.
        if (stored_corner == CORNER_VALUES[i]) corner_->setCurrentIndex(static_cast<int>(i));
    }
    corner_row->addWidget(corner_);
    corner_row->addStretch();
    layout_of(delivery)->addLayout(corner_row);
    sound_ = new QCheckBox(QStringLiteral("Notification sound"), delivery);
    sound_->setChecked(config_.notification_sound_enabled());
    layout_of(delivery)->addWidget(sound_);
    layout->addWidget(delivery);

    layout->addWidget(build_save_row(content));
    layout->addStretch();
    return content;
}

QWidget* RulesTab::build_save_row(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch();
    save_status_ = new QLabel(row);
    save_status_->setTextFormat(Qt::PlainText);
    line->addWidget(save_status_);
    auto* save = new QPushButton(QStringLiteral("Save"), row);
    save->setFixedWidth(100);
    save->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; font-size: 12px; font-weight: bold;"
                       " border: none; border-radius: 4px; padding: 5px; }"
                       "QPushButton:hover { background: %3; }")
            .arg(QLatin1String(theme::TEXT), QLatin1String(theme::ACCENT),
                 QLatin1String(theme::ACCENT_HOVER)));
    connect(save, &QPushButton::clicked, this, &RulesTab::on_save);
    line->addWidget(save);
    return row;
}

// Adds the row at the end and connects it but does not update the save state, because the
// constructor calls this before the snapshot exists. add_rule makes that call itself.
void RulesTab::append_row(notifications::GlobalNotificationRule rule) {
    auto* row = new RuleSummaryRow(std::move(rule), rules_layout_->parentWidget());
    connect(row, &RuleSummaryRow::edited, this, &RulesTab::edit_rule);
    connect(row, &RuleSummaryRow::removed, this, &RulesTab::remove_rule);
    connect(row, &RuleSummaryRow::toggled, this, &RulesTab::show_save_state);
    rules_layout_->addWidget(row);
}

// Every control that tab_state reads must be connected here, or a change to it would leave the
// status text out of date until some other edit. The rule rows are connected one by one in
// append_row.
void RulesTab::watch_edits() {
    for (QCheckBox* box : {trade_enabled_, streams_enabled_, toasts_, sound_})
        connect(box, &QCheckBox::toggled, this, &RulesTab::show_save_state);
    connect(cooldown_, &QSpinBox::valueChanged, this, &RulesTab::show_save_state);
    connect(corner_, &QComboBox::currentIndexChanged, this, &RulesTab::show_save_state);
    for (QPlainTextEdit* box : {ignore_, exclude_})
        connect(box, &QPlainTextEdit::textChanged, this, &RulesTab::show_save_state);
}

// A snapshot made for comparison, not for storage. The name lists are parsed first, so an extra
// blank line is no change, while the order of names and rules is. The unreadable rules are left
// out because nothing on the tab can alter them. A new setting belongs here, in watch_edits and in
// on_save.
Json RulesTab::tab_state() const {
    Json rules = Json::array();
    for (const RuleSummaryRow* row : rule_rows()) rules.push_back(row->to_rule().to_dict());
    return Json{{"rules", std::move(rules)},
                {"trade", trade_enabled_->isChecked()},
                {"cooldown", cooldown_->value()},
                {"ignore", names_of(ignore_)},
                {"streams", streams_enabled_->isChecked()},
                {"exclude", names_of(exclude_)},
                {"toasts", toasts_->isChecked()},
                {"corner", corner_->currentIndex()},
                {"sound", sound_->isChecked()}};
}

// Compares by content and keeps no flag for edits, so undoing a change by hand also clears its
// mark. A row is marked when its rule equals none of the saved ones. The tab as a whole is
// compared as well, which catches a removed rule that has no row left to carry a mark.
void RulesTab::show_save_state() {
    const Json& saved_rules = saved_state_.at("rules");
    for (RuleSummaryRow* row : rule_rows()) {
        const Json rule = row->to_rule().to_dict();
        row->set_unsaved(std::find(saved_rules.begin(), saved_rules.end(), rule) == saved_rules.end());
    }
    const bool unsaved = tab_state() != saved_state_;
    // The first edit after a save ends the "Rules saved" message for good; when the edit is
    // undone, the status is empty and does not claim a new save.
    if (unsaved) just_saved_ = false;
    const char* color = unsaved ? theme::WARNING : theme::SUCCESS;
    save_status_->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QLatin1String(color)));
    save_status_->setText(unsaved       ? QStringLiteral("Unsaved changes")
                          : just_saved_ ? QStringLiteral("Rules saved")
                                        : QString());
}

// Reads the rows from the layout in the order they are shown, which is also the order in which
// on_save stores them.
std::vector<RuleSummaryRow*> RulesTab::rule_rows() const {
    std::vector<RuleSummaryRow*> rows;
    for (int i = 0; i < rules_layout_->count(); ++i) {
        if (auto* row = qobject_cast<RuleSummaryRow*>(rules_layout_->itemAt(i)->widget()))
            rows.push_back(row);
    }
    return rows;
}

// The new rule gets its id before the dialog opens, and to_rule carries it over. Cancelling
// returns before a row is made, so nothing has to be undone.
void RulesTab::add_rule() {
    notifications::GlobalNotificationRule rule;
    rule.id = random_uuid();
    RuleEditDialog dialog(std::move(rule), this);
    if (!run_dialog_(dialog)) return;
    append_row(dialog.to_rule());
    show_save_state();
}

// Finds the row by its rule's id, since that is all the signal carries, and stops at the first
// match. Cancelling leaves the row's rule as it was, and an id without a row does nothing.
void RulesTab::edit_rule(const QString& rule_id) {
    for (RuleSummaryRow* row : rule_rows()) {
        if (qs(row->to_rule().id) != rule_id) continue;
        RuleEditDialog dialog(row->to_rule(), this);
        if (run_dialog_(dialog)) row->update_rule(dialog.to_rule());
        show_save_state();
        return;
    }
}

void RulesTab::remove_rule(const QString& rule_id) {
    for (RuleSummaryRow* row : rule_rows()) {
        if (qs(row->to_rule().id) != rule_id) continue;
        delete row;
        // The deleted row has left the layout, so the comparison no longer counts it. Removing a
        // saved rule shows unsaved changes, while removing one that was added since the last save
        // can bring the tab back to its saved state.
        show_save_state();
        return;
    }
}

// Gathers the rules in two forms, as objects for the manager and as JSON for the config. The
// config is updated and saved first, then the manager gets its lists, and the new baseline is
// taken before saved is emitted, so slots find the tab in its saved state.
void RulesTab::on_save() {
    std::vector<notifications::GlobalNotificationRule> rules;
    Json stored = Json::array();
    for (RuleSummaryRow* row : rule_rows()) {
        rules.push_back(row->to_rule());
        stored.push_back(row->to_rule().to_dict());
    }
    // Without this line a save would drop the rules that could not be read at loading. They go
    // behind the readable ones, so their place in the stored list can change. The manager does not
    // receive them.
    for (const Json& entry : unreadable_) stored.push_back(entry);
    // Parsed once, so the config and the manager receive the same names.
    const std::vector<std::string> ignore = names_of(ignore_);
    const std::vector<std::string> exclude = names_of(exclude_);
    config_.update([&](AppConfigValues& values) {
        values.notification_rules = stored;
        values.trade_chat_notifications_enabled = trade_enabled_->isChecked();
        values.trade_chat_cooldown_seconds = cooldown_->value();
        values.trade_chat_ignore_list = ignore;
        values.stream_notifications_enabled = streams_enabled_->isChecked();
        values.stream_exclude_list = exclude;
        values.notification_toast_enabled = toasts_->isChecked();
        // A combo box without a selection has index -1, which as a size_t would lie far outside
        // the array; the lower limit of 0 selects "bottom_right" instead.
        values.notification_toast_corner =
            CORNER_VALUES[static_cast<size_t>(std::max(0, corner_->currentIndex()))];
        values.notification_sound_enabled = sound_->isChecked();
    });
    // Comes after the update, so that the values just set are the ones written.
    save_config(config_, config_path_, config_ops_);
    // The rules are moved away here and must not be used below. Only the rules and the two name
    // lists are handed to the manager; this method puts the switches, the cooldown and the corner
    // into the config alone.
    manager_.update_rules(std::move(rules));
    manager_.update_trade_ignore(ignore);
    manager_.update_stream_exclude(exclude);
    // Must come before show_save_state: compared with the old snapshot, the tab would still count
    // as changed, and the flag set in the next line would be cleared again.
    saved_state_ = tab_state();
    just_saved_ = true;
    show_save_state();
    emit saved();
}

}  // namespace vardant::ui
