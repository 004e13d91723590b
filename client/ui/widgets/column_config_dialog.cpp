/*
 * Builds a modal dialog with two lists and moves column rows between them until the user applies
 * or cancels. The lists themselves are the state: a row carries its column key as item data, and
 * selected_keys() reads the right list when asked. Buttons and drag-and-drop both change the
 * Selected list, and after a change refresh_badges() rebuilds its row widgets, because the mark
 * depends on a row's position. The definitions in defs_ give the captions and decide which keys
 * are known.
 */
#include "client/ui/widgets/column_config_dialog.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

constexpr int kKeyRole = Qt::UserRole;

QLabel* plain_label(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(parent);
    // With the default automatic format, a header that looks like HTML would be rendered as
    // markup; plain text shows its characters as they are.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(style);
    return label;
}

QString caption_style() {
    return QStringLiteral("color: %1; font-size: 12px; font-weight: bold;").arg(theme::TEXT);
}

}  // namespace

ColumnConfigDialog::ColumnConfigDialog(std::vector<ColumnChoice> all_defs,
                                       const std::vector<std::string>& current_keys, QWidget* parent)
    : QDialog(parent), defs_(std::move(all_defs)) {
    setWindowTitle(QStringLiteral("Configure Columns"));
    setMinimumSize(480, 360);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(plain_label(QStringLiteral("Select and reorder the columns shown in the table."),
                                  QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED),
                                  this));

    auto* panels = new QHBoxLayout();
    panels->setSpacing(12);
    auto* left = new QVBoxLayout();
    left->addWidget(plain_label(QStringLiteral("Available Columns"), caption_style(), this));
    available_ = new QListWidget(this);
    available_->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(available_, 1);
    add_button_ = new QPushButton(QStringLiteral("Add →"), this);
    left->addWidget(add_button_);
    panels->addLayout(left, 1);

    auto* right = new QVBoxLayout();
    right->addWidget(plain_label(QStringLiteral("Selected Columns"), caption_style(), this));
    right->addWidget(plain_label(
        QStringLiteral("First %1 columns are shown when the window is narrow.").arg(CONDENSED_COLUMN_COUNT),
        QStringLiteral("color: %1; font-size: 11px;").arg(theme::TEXT_MUTED), this));
    selected_ = new QListWidget(this);
    selected_->setSelectionMode(QAbstractItemView::SingleSelection);
    selected_->setDragDropMode(QAbstractItemView::InternalMove);
    selected_->setDefaultDropAction(Qt::MoveAction);
    right->addWidget(selected_, 1);
    auto* moves = new QHBoxLayout();
    remove_button_ = new QPushButton(QStringLiteral("← Remove"), this);
    up_button_ = new QPushButton(QStringLiteral("↑ Up"), this);
    down_button_ = new QPushButton(QStringLiteral("↓ Down"), this);
    for (QPushButton* button : {remove_button_, up_button_, down_button_}) moves->addWidget(button, 1);
    right->addLayout(moves);
    panels->addLayout(right, 1);
    layout->addLayout(panels, 1);

    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    cancel_button_ = new QPushButton(QStringLiteral("Cancel"), this);
    apply_button_ = new QPushButton(QStringLiteral("Apply"), this);
    apply_button_->setObjectName(QStringLiteral("accentButton"));
    bottom->addWidget(cancel_button_);
    bottom->addWidget(apply_button_);
    layout->addLayout(bottom);

    connect(add_button_, &QPushButton::clicked, this, &ColumnConfigDialog::add_current);
    connect(remove_button_, &QPushButton::clicked, this, &ColumnConfigDialog::remove_current);
    connect(up_button_, &QPushButton::clicked, this, [this] { move_current(-1); });
    connect(down_button_, &QPushButton::clicked, this, [this] { move_current(1); });
    // Both buttons only close the dialog with a result code. Cancel does not restore the lists, so
    // the caller must check the result before it uses selected_keys().
    connect(cancel_button_, &QPushButton::clicked, this, &QDialog::reject);
    connect(apply_button_, &QPushButton::clicked, this, &QDialog::accept);

    // Filled before the model's signals are connected, so the first rows do not each trigger a
    // rebuild; populate() ends with a single one.
    populate(current_keys);
    // A drop may move a row, or insert a copy and remove the original.
    QAbstractItemModel* model = selected_->model();
    connect(model, &QAbstractItemModel::rowsMoved, this, &ColumnConfigDialog::refresh_badges);
    connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnConfigDialog::refresh_badges);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ColumnConfigDialog::refresh_badges);
}

std::vector<std::string> ColumnConfigDialog::selected_keys() const {
    std::vector<std::string> keys;
    for (int row = 0; row < selected_->count(); ++row) {
        const QVariant key = selected_->item(row)->data(kKeyRole);
        if (key.isValid() && !key.toString().isEmpty()) keys.push_back(key.toString().toStdString());
    }
    return keys;
}

// Keeps the order of current_keys for Selected and of defs_ for Available. With definitions a, b,
// c and current keys c, x, a, Selected gets c, a, the unknown x is dropped, and Available gets b.
void ColumnConfigDialog::populate(const std::vector<std::string>& current_keys) {
    const auto has_def = [this](const std::string& key) {
        return std::any_of(defs_.begin(), defs_.end(),
                           [&key](const ColumnChoice& c) { return c.key == key; });
    };
    for (const auto& key : current_keys) {
        if (has_def(key)) selected_->addItem(make_item(key));
    }
    for (const auto& def : defs_) {
        if (std::find(current_keys.begin(), current_keys.end(), def.key) == current_keys.end()) {
            available_->addItem(make_item(def.key));
        }
    }
    refresh_badges();
}

QListWidgetItem* ColumnConfigDialog::make_item(const std::string& key) const {
    const QString qkey = QString::fromStdString(key);
    // The item is created without a list; the caller must add it to one, which then owns it.
    auto* item = new QListWidgetItem(caption_of(qkey));
    item->setData(kKeyRole, qkey);
    return item;
}

QString ColumnConfigDialog::caption_of(const QString& key) const {
    const std::string wanted = key.toStdString();
    const auto found = std::find_if(defs_.begin(), defs_.end(),
                                    [&wanted](const ColumnChoice& c) { return c.key == wanted; });
    // An unknown key or an empty header falls back to the key itself.
    if (found == defs_.end() || found->header.isEmpty()) return key;
    return found->header;
}

// Rebuilds the widget of every selected row, as one move can shift other rows across the limit:
// with a count of 5, rows 0 to 4 are marked and row 5 is not. It changes item data and widgets but
// no rows, so the row signals that call it do not fire again from here.
void ColumnConfigDialog::refresh_badges() {
    for (int row = 0; row < selected_->count(); ++row) {
        QListWidgetItem* item = selected_->item(row);
        const QString caption = caption_of(item->data(kKeyRole).toString());
        const bool condensed = row < CONDENSED_COLUMN_COUNT;
        // The row widget shows the caption; the item's own text stays for
        // accessibility, drawn transparent underneath.
        item->setForeground(Qt::transparent);
        auto* widget = new QWidget();
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->setStyleSheet(QStringLiteral("background: transparent;"));
        auto* line = new QHBoxLayout(widget);
        line->setContentsMargins(4, 0, 4, 0);
        line->setSpacing(6);
        auto* label = plain_label(caption,
                                  QStringLiteral("color: %1; background: transparent;")
                                      .arg(condensed ? theme::ACCENT : theme::TEXT),
                                  widget);
        label->setObjectName(QStringLiteral("columnCaption"));
        line->addWidget(label, 1);
        if (condensed) {
            auto* badge =
                plain_label(QStringLiteral("E"),
                            QStringLiteral("color: white; font-size: 9px; font-weight: 600; background: %1;"
                                           " padding: 1px 4px; border-radius: 3px;")
                                .arg(theme::ACCENT),
                            widget);
            badge->setObjectName(QStringLiteral("condensedBadge"));
            badge->setFixedHeight(14);
            line->addWidget(badge);
        }
        // The view takes ownership of the widget and disposes of the one set earlier for this
        // item, which is why it was created without a parent.
        selected_->setItemWidget(item, widget);
    }
}

void ColumnConfigDialog::add_current() {
    QListWidgetItem* current = available_->currentItem();
    if (current == nullptr) return;
    QListWidgetItem* item = available_->takeItem(available_->row(current));
    selected_->addItem(item);
    refresh_badges();
}

void ColumnConfigDialog::remove_current() {
    QListWidgetItem* current = selected_->currentItem();
    if (current == nullptr) return;
    // The row widget belongs to this list's view and has to go while the item is still in it.
    selected_->removeItemWidget(current);
    QListWidgetItem* item = selected_->takeItem(selected_->row(current));
    item->setText(caption_of(item->data(kKeyRole).toString()));
    // refresh_badges() made the text transparent under its row widget. Available has no such
    // widgets, so without an opaque colour the row would look blank.
    item->setForeground(QColor(theme::TEXT));
    available_->addItem(item);
    refresh_badges();
}

void ColumnConfigDialog::move_current(int step) {
    const int row = selected_->currentRow();
    const int target = row + step;
    // With no current row, row is -1 and a step of 1 would give the valid-looking target 0, hence
    // the separate check on row. In a list of 3, moving row 2 down gives target 3 and does
    // nothing.
    if (row < 0 || target < 0 || target >= selected_->count()) return;
    QListWidgetItem* item = selected_->takeItem(row);
    // The target still holds after the removal: for A, B, C, moving B down leaves A, C, and
    // inserting at 2 gives A, C, B.
    selected_->insertItem(target, item);
    // Taking the item out moved the current row elsewhere; setting it again lets repeated clicks
    // carry the same column on.
    selected_->setCurrentRow(target);
    refresh_badges();
}

}  // namespace vardant::ui
