/*
 * Builds one skill's card and turns mouse presses and edits on it into the signals clicked and
 * value_edited. The constructor lays out empty labels and a bar at zero, then fills them through
 * show_figures, the same path later updates take. A left press starts click_timer_, whose timeout
 * reports the click unless a double-click stops it first and opens the editor. While editing_ is
 * set, presses on the card start no timer; finish_editing puts the label back and reports a
 * changed value.
 */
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
    : QFrame(parent), skill_name_(skill_name), badges_(badges), points_(points) {
    // The card's colours and border come from the grid holder's sheet, whose rules in
    // card_grid_style match this object name.
    setObjectName(SKILL_CARD);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(skills::CARD_MIN_WIDTH);
    setMaximumWidth(skills::CARD_MAX_WIDTH);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to see related professions. Double-click value to edit."));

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
    rank_label_ = make_card_label(QString(), CARD_MUTED);
    info->addWidget(rank_label_);
    info->addStretch();
    points_label_ = make_card_label(QString(), CARD_VALUE);
    info->addWidget(points_label_);
    info_row_ = info;
    layout->addLayout(info);

    bar_ = make_card_bar(0);
    layout->addWidget(bar_);

    click_timer_.setSingleShot(true);
    connect(&click_timer_, &QTimer::timeout, this, [this] { emit clicked(skill_name_); });
    // Comes last, since show_figures writes to the labels, the bar and info_row_ made above.
    show_figures(points, rank, progress, dimmed, weight);
}

void SkillCard::show_figures(double points, const QString& rank, double progress, bool dimmed,
                             const std::optional<QString>& weight) {
    click_timer_.stop();
    points_ = points;
    // Whether an effect is installed serves as the record of dimming, so a card whose dimming does
    // not change keeps what it has.
    if (dimmed != (graphicsEffect() != nullptr)) {
        QGraphicsOpacityEffect* effect = nullptr;
        if (dimmed) {
            effect = new QGraphicsOpacityEffect(this);
            effect->setOpacity(DIMMED_OPACITY);
        }
        setGraphicsEffect(effect);  // deletes the one it replaces
    }
    show_plain(rank_label_, rank);
    if (weight) {
        const QString text = QStringLiteral("w:") + *weight;
        if (weight_label_) {
            show_plain(weight_label_, text);
        } else {
            weight_label_ = make_card_label(text, CARD_WEIGHT);
            // Index 1 falls between the rank label at 0 and the stretch, so the points stay at the
            // right edge.
            info_row_->insertWidget(1, weight_label_);  // right of the rank
            // Shown now, while the grid being filled lays nothing out.
            weight_label_->show();
        }
    } else if (weight_label_) {
        // Deleting the label also takes it out of info_row_; the null pointer makes the next
        // weight build a new one.
        delete weight_label_;
        weight_label_ = nullptr;
    }
    show_plain(points_label_, two_decimals(points));
    bar_->setValue(skills::progress_bar_value(progress));
}

void SkillCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !editing_) {
        // Qt delivers the second press of a double-click to mouseDoubleClickEvent, so that press
        // does not start the timer again.
        click_timer_.start(QApplication::doubleClickInterval());
    }
    QFrame::mousePressEvent(event);
}

void SkillCard::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        click_timer_.stop();
        start_editing();
    }
    QFrame::mouseDoubleClickEvent(event);
}

void SkillCard::start_editing() {
    if (editing_) return;
    // Made on the first edit: a grid rebuilds every card at each resize, and
    // a spin box per card would be most of that cost.
    if (!editor_) {
        editor_ = new QDoubleSpinBox;
        editor_->setDecimals(2);
        editor_->setRange(0, 999999);
        editor_->setMinimumWidth(80);
        editor_->installEventFilter(this);
        connect(editor_, &QDoubleSpinBox::editingFinished, this, &SkillCard::finish_editing);
        // Adding it to the row also makes the card its parent, which then deletes it.
        info_row_->addWidget(editor_);
    }
    editing_ = true;
    points_label_->hide();
    editor_->setValue(points_);
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
}

bool SkillCard::eventFilter(QObject* watched, QEvent* event) {
    // The editor's own press must not count as a click on the card.
    if (editor_ && watched == editor_ && event->type() == QEvent::MouseButtonPress) click_timer_.stop();
    return QFrame::eventFilter(watched, event);
}

void SkillCard::finish_editing() {
    if (!editing_) return;
    // Cleared before hide(): Enter and the loss of focus on hiding can both send editingFinished,
    // and the second call must return at the check above.
    editing_ = false;
    editor_->hide();
    points_label_->show();
    double value = editor_->value();
    // With points_ at 12.50, entering 12.51 differs by 0.01 and is reported; leaving 12.50 as it
    // is emits nothing.
    if (std::fabs(value - points_) > 0.00001) {
        points_ = value;
        points_label_->setText(two_decimals(value));
        emit value_edited(skill_name_, value);
    }
}

}  // namespace vardant::ui
