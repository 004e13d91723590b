/*
 * Lays out one value label for each row of loadout_stat_rows() and later rewrites those labels in
 * place. The constructor and show_stats() both walk that list and meet in values_, keyed by row
 * name, so names have to be unique. The problem text and the waiting note sit above the figures
 * and are switched apart from them: showing either leaves the last figures standing.
 */
#include "client/ui/pages/loadout/stats_panel.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/loadout/loadout_editing.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

LoadoutStatsPanel::LoadoutStatsPanel(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    problem_ = new QLabel;
    problem_->setObjectName(QStringLiteral("statsProblem"));
    // Keeps Qt from reading a message that contains markup characters as rich text.
    problem_->setTextFormat(Qt::PlainText);
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 6px;")
                                .arg(QLatin1String(theme::WARNING), QLatin1String(theme::WARNING_BG)));
    problem_->hide();
    layout->addWidget(problem_);
    waiting_ = new QLabel(QStringLiteral("Calculating\u2026"));
    waiting_->setObjectName(QStringLiteral("statsWaiting"));
    waiting_->setStyleSheet(QStringLiteral("color: %1; font-style: italic; padding: 2px 6px;")
                                .arg(QLatin1String(theme::TEXT_MUTED)));
    waiting_->hide();
    layout->addWidget(waiting_);
    // Each part is made under the widget that keeps it: moving a filled widget restyles it whole.
    auto* top = new QFrame(this);
    top->setObjectName(QStringLiteral("statsTopBox"));
    // The selector names this one frame because QLabel is itself a QFrame: a plain QFrame rule
    // would draw the border round the labels inside too.
    top->setStyleSheet(
        QStringLiteral("QFrame#statsTopBox { border: 1px solid %1; border-radius: 6px; padding: 4px; }")
            .arg(QLatin1String(theme::ACCENT)));
    auto* top_row = new QHBoxLayout(top);
    layout->addWidget(top);

    QGroupBox* group = nullptr;
    QGridLayout* grid = nullptr;
    std::string_view group_name;
    for (const loadout::StatRow& row : loadout::loadout_stat_rows()) {
        auto* value = new QLabel(QStringLiteral("-"));
        // Registered before the branch, so show_stats() reaches headline and grouped values alike.
        values_[qs(row.name)] = value;
        // A row without a group becomes a headline cell in the top box, its name above its value.
        if (row.group.empty()) {
            auto* cell = new QVBoxLayout;
            auto* name = new QLabel(qs(row.name).toUpper());
            name->setAlignment(Qt::AlignCenter);
            name->setStyleSheet(
                QStringLiteral("color: %1; font-size: 11px; font-weight: 600; letter-spacing: 1px;"
                               " border: none;")
                    .arg(QLatin1String(theme::TEXT_MUTED)));
            value->setAlignment(Qt::AlignCenter);
            value->setStyleSheet(
                QStringLiteral("color: %1; font-size: 16px; font-weight: bold; border: none;")
                    .arg(QLatin1String(theme::ACCENT)));
            cell->addWidget(name);
            cell->addWidget(value);
            top_row->addLayout(cell);
            continue;
        }
        // Only neighbouring rows share a box: groups A, A, B make two boxes, while A, B, A would
        // make three, two of them titled A. Rows of a group therefore have to stand together in
        // the list.
        if (group == nullptr || row.group != group_name) {
            group_name = row.group;
            group = new QGroupBox(qs(row.group), this);
            grid = new QGridLayout(group);
            grid->setColumnStretch(1, 1);
            layout->addWidget(group);
        }
        auto* name = new QLabel(qs(row.name) + QLatin1Char(':'));
        name->setMinimumWidth(120);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Read once, since adding the name already raises the count. A new grid counts one row, so
        // the first pair lands in row 1 and the next in row 2.
        const int at = grid->rowCount();
        grid->addWidget(name, at, 0);
        grid->addWidget(value, at, 1);
    }
    layout->addStretch(1);
}

// A null pointer is handed on to loadout_stat_text() for each row, which supplies the text for
// that case too. Each name needs its label from the constructor, as [] would insert a null entry
// for an unknown one.
void LoadoutStatsPanel::show_stats(const loadout::LoadoutStats* stats) {
    for (const loadout::StatRow& row : loadout::loadout_stat_rows())
        values_[qs(row.name)]->setText(QString::fromStdString(loadout::loadout_stat_text(row, stats)));
}

// An empty text hides the label, so the same call clears an earlier problem.
void LoadoutStatsPanel::show_problem(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

void LoadoutStatsPanel::show_waiting(bool waiting) { waiting_->setVisible(waiting); }

// Asks for the label's own hidden flag, since isVisible() would also be false while the panel or a
// parent of it is not on screen.
bool LoadoutStatsPanel::is_waiting() const { return !waiting_->isHidden(); }

// Uses find() rather than [], so an unknown name gives null and adds no entry.
QLabel* LoadoutStatsPanel::value_label(const QString& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? nullptr : it->second;
}

}  // namespace vardant::ui
