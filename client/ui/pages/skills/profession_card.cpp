/*
 * Draws one profession as a clickable card and reports a left click with the profession's name.
 * All figures are worked out once in the constructor; a changed level needs a new card.
 */
#include "client/ui/pages/skills/profession_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include "client/skills/skill_listing.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/skills/skills_grid.h"
#include "client/ui/theme.h"

namespace vardant::ui {

ProfessionCard::ProfessionCard(const QString& prof_name, double level, int, const QString&,
                               std::optional<QString> weight, QWidget* parent)
    : QFrame(parent), prof_name_(prof_name) {
    setObjectName(PROFESSION_CARD);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(skills::CARD_MIN_WIDTH);
    setMaximumWidth(skills::CARD_MAX_WIDTH);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to see contributing skills."));

    // Level line, value and bar come from one call, so they cannot disagree about the same level.
    auto numbers = skills::profession_level_text(level);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 14);
    layout->setSpacing(4);
    auto* name = make_card_label(prof_name, CARD_TITLE);
    name->setWordWrap(true);
    layout->addWidget(name);

    auto* info = new QHBoxLayout;
    level_line_ = make_card_label(QString::fromStdString(numbers.level_line), CARD_MUTED);
    info->addWidget(level_line_);
    // Without a weight no label is made and weight_label_ stays null, so users of the field must
    // check it.
    if (weight) {
        weight_label_ = make_card_label(QStringLiteral("w:") + *weight, CARD_WEIGHT);
        info->addWidget(weight_label_);
    }
    info->addStretch();
    level_value_ = make_card_label(QString::fromStdString(numbers.level_value), CARD_VALUE);
    info->addWidget(level_value_);
    layout->addLayout(info);

    bar_ = make_card_bar(numbers.bar);
    layout->addWidget(bar_);
}

// Other buttons emit nothing. The base call comes last and leaves the event ignored, so it can
// travel on to the parent widget.
void ProfessionCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(prof_name_);
    QFrame::mousePressEvent(event);
}

}  // namespace vardant::ui
