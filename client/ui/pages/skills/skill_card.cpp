#include "client/ui/pages/skills/skill_card.h"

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
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

// A skill at zero stays muted beside the held ones, yet its name and rank still
// read: white text comes out near TEXT_MUTED on the card.
constexpr double DIMMED_OPACITY = 0.6;

}  // namespace

SkillCard::SkillCard(const QString& skill_name, double points, const QString& rank, double progress,
                     const std::vector<skills::Badge>& badges, bool dimmed, std::optional<QString> weight,
                     QWidget* parent)
    : QFrame(parent), _skill_name(skill_name), _points(points) {
    setObjectName(SKILL_CARD);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(skills::CARD_MIN_WIDTH);
    setMaximumWidth(skills::CARD_MAX_WIDTH);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to see related professions. Double-click value to edit."));
    if (dimmed) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(DIMMED_OPACITY);
        setGraphicsEffect(effect);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 14);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    auto* name = make_card_label(skill_name, CARD_TITLE);
    name->setWordWrap(true);
    top->addWidget(name, 1);
    for (const auto& badge : badges) top->addWidget(make_badge_label(badge));
    layout->addLayout(top);

    auto* info = new QHBoxLayout;
    info->setSpacing(4);
    _rank_label = make_card_label(rank, CARD_MUTED);
    info->addWidget(_rank_label);
    if (weight) {
        _weight_label = make_card_label(QStringLiteral("w:") + *weight, CARD_WEIGHT);
        info->addWidget(_weight_label);
    }
    info->addStretch();
    _points_label = make_card_label(two_decimals(points), CARD_VALUE);
    info->addWidget(_points_label);
    info_row_ = info;
    layout->addLayout(info);

    _bar = make_card_bar(skills::progress_bar_value(progress));
    layout->addWidget(_bar);

    _click_timer.setSingleShot(true);
    connect(&_click_timer, &QTimer::timeout, this, [this] { emit clicked(_skill_name); });
}

void SkillCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !_editing) {
        _click_timer.start(QApplication::doubleClickInterval());
    }
    QFrame::mousePressEvent(event);
}

void SkillCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _click_timer.stop();
        start_editing();
    }
    QFrame::mouseDoubleClickEvent(event);
}

void SkillCard::start_editing() {
    if (_editing) return;
    // Made on the first edit: a grid rebuilds every card at each resize, and
    // a spin box per card would be most of that cost.
    if (!_editor) {
        _editor = new QDoubleSpinBox;
        _editor->setDecimals(2);
        _editor->setRange(0, 999999);
        _editor->setMinimumWidth(80);
        _editor->installEventFilter(this);
        connect(_editor, &QDoubleSpinBox::editingFinished, this, &SkillCard::finish_editing);
        info_row_->addWidget(_editor);
    }
    _editing = true;
    _points_label->hide();
    _editor->setValue(_points);
    _editor->show();
    _editor->setFocus();
    _editor->selectAll();
}

bool SkillCard::eventFilter(QObject* watched, QEvent* event) {
    // The editor's own press must not count as a click on the card.
    if (_editor && watched == _editor && event->type() == QEvent::MouseButtonPress) _click_timer.stop();
    return QFrame::eventFilter(watched, event);
}

void SkillCard::finish_editing() {
    if (!_editing) return;
    _editing = false;
    _editor->hide();
    _points_label->show();
    double value = _editor->value();
    if (std::fabs(value - _points) > 0.00001) {
        _points = value;
        _points_label->setText(two_decimals(value));
        emit value_edited(_skill_name, value);
    }
}

}  // namespace vardant::ui
