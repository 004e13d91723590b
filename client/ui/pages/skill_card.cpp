/*
 * Shows one skill as a card and lets its points be edited in place. A single click and a double
 * click share the card: a left press only starts _click_timer, and clicked is emitted when it runs
 * out, unless a double click stops it first and opens the spin box instead. While _editing is set
 * the points label is hidden and presses start no timer. finish_editing swaps the label back and
 * reports a changed value through value_edited.
 */
#include "client/ui/pages/skill_card.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

#include "client/skills/skill_calculations.h"
#include "client/skills/skill_listing.h"
#include "client/skills/skill_ranks.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/skills_grid.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

constexpr char kCardName[] = "skillCard";

QLabel* styled_label(const QString& text, const QString& style) {
    auto* label = new QLabel;
    show_plain(label, text);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

SkillCard::SkillCard(const QString& skill_name, double points, const QString& rank, double progress,
                     const std::vector<skills::Badge>& badges, bool dimmed, std::optional<QString> weight,
                     QWidget* parent)
    : QFrame(parent), _skill_name(skill_name), _points(points) {
    setObjectName(kCardName);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(skills::CARD_MIN_WIDTH);
    setMaximumWidth(skills::CARD_MAX_WIDTH);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to see related professions. Double-click value to edit."));
    setStyleSheet(card_style(kCardName));
    if (dimmed) {
        // The effect applies to the whole card, children included, so a dimmed card fades its
        // text, badges and bar together. It still takes clicks and edits.
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(0.35);
        setGraphicsEffect(effect);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 14);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    auto* name = styled_label(skill_name, QStringLiteral("font-weight: bold; font-size: 11px;"));
    name->setWordWrap(true);
    top->addWidget(name, 1);
    for (const auto& badge : badges) top->addWidget(make_badge_label(badge));
    layout->addLayout(top);

    auto* info = new QHBoxLayout;
    info->setSpacing(4);
    _rank_label = styled_label(rank, QStringLiteral("font-size: 10px; color: %1;").arg(theme::TEXT_MUTED));
    info->addWidget(_rank_label);
    if (weight) {
        _weight_label = styled_label(QStringLiteral("w:") + *weight,
                                     QStringLiteral("font-size: 9px; color: %1;").arg(theme::ACCENT));
        info->addWidget(_weight_label);
    }
    info->addStretch();
    _points_label = styled_label(two_decimals(points), QStringLiteral("font-size: 10px;"));
    info->addWidget(_points_label);
    _editor = new QDoubleSpinBox;
    _editor->setDecimals(2);
    _editor->setRange(0, 999999);
    _editor->setMinimumWidth(80);
    _editor->hide();
    _editor->installEventFilter(this);
    // Qt emits this on Enter and also when the spin box loses focus, so clicking elsewhere ends
    // the edit as well.
    connect(_editor, &QDoubleSpinBox::editingFinished, this, &SkillCard::finish_editing);
    info->addWidget(_editor);
    layout->addLayout(info);

    _bar = make_card_bar(skills::progress_bar_value(progress));
    layout->addWidget(_bar);

    _click_timer.setSingleShot(true);
    connect(&_click_timer, &QTimer::timeout, this, [this] { emit clicked(_skill_name); });
}

void SkillCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !_editing) {
        // Waits for the full double-click interval. With 400 ms, a second press after 250 ms stops
        // the timer with 150 ms left and no click is reported.
        _click_timer.start(QApplication::doubleClickInterval());
    }
    QFrame::mousePressEvent(event);
}

void SkillCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _click_timer.stop();
        start_editing();
    }
    // Qt's default handler calls mousePressEvent again. Since start_editing has already set
    // _editing, that press does not restart the timer just stopped.
    QFrame::mouseDoubleClickEvent(event);
}

void SkillCard::start_editing() {
    if (_editing) return;
    _editing = true;
    _points_label->hide();
    _editor->setValue(_points);
    // Shown before the focus call, since a hidden widget cannot take keyboard focus at once.
    // Selecting the text lets typing replace the old value.
    _editor->show();
    _editor->setFocus();
    _editor->selectAll();
}

bool SkillCard::eventFilter(QObject* watched, QEvent* event) {
    // The editor's own press must not count as a click on the card.
    if (watched == _editor && event->type() == QEvent::MouseButtonPress) _click_timer.stop();
    return QFrame::eventFilter(watched, event);
}

void SkillCard::finish_editing() {
    if (!_editing) return;
    // Cleared before the hide: hiding a focused spin box takes its focus away, which can emit
    // editingFinished again, and that nested call must return at the check above.
    _editing = false;
    _editor->hide();
    _points_label->show();
    double value = _editor->value();
    if (std::fabs(value - _points) > 0.00001) {
        // Stored so that the next edit starts from this value; the rank and bar are left as they
        // were built.
        _points = value;
        _points_label->setText(two_decimals(value));
        emit value_edited(_skill_name, value);
    }
}

}  // namespace vardant::ui
