/*
 * Builds a clickable card for one profession: a bold name, a line with the level text, an optional
 * weight and the level value, and a bar below. The level passes once through
 * skills::profession_level_text, whose result supplies both strings and the bar value, so the
 * three agree. The constructor does all the setup, and the one later action is the left press that
 * emits clicked with the stored name.
 */
#include "client/ui/pages/profession_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QVBoxLayout>

#include "client/skills/skill_listing.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/skills_grid.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {
constexpr char kCardName[] = "professionCard";
}  // namespace

// The unnamed int and string arguments are accepted but have no effect on the card.
ProfessionCard::ProfessionCard(const QString& prof_name, double level, int, const QString&,
                               std::optional<QString> weight, QWidget* parent)
    : QFrame(parent), _prof_name(prof_name) {
    setObjectName(kCardName);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(skills::CARD_MIN_WIDTH);
    setMaximumWidth(skills::CARD_MAX_WIDTH);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Click to see contributing skills."));
    setStyleSheet(card_style(kCardName));

    auto numbers = skills::profession_level_text(level);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 14);
    layout->setSpacing(4);
    // The labels start without a parent; the card takes ownership when they join a layout
    // installed on it.
    auto* name = new QLabel;
    show_plain(name, prof_name);
    name->setWordWrap(true);
    name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11px;"));
    layout->addWidget(name);

    auto* info = new QHBoxLayout;
    _level_line = new QLabel(QString::fromStdString(numbers.level_line));
    _level_line->setTextFormat(Qt::PlainText);
    _level_line->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(theme::TEXT_MUTED));
    info->addWidget(_level_line);
    // Without a weight no label is created, and the level line is followed directly by the
    // stretch.
    if (weight) {
        _weight_label = new QLabel;
        show_plain(_weight_label, QStringLiteral("w:") + *weight);
        _weight_label->setStyleSheet(QStringLiteral("font-size: 9px; color: %1;").arg(theme::ACCENT));
        info->addWidget(_weight_label);
    }
    info->addStretch();
    _level_value = new QLabel(QString::fromStdString(numbers.level_value));
    _level_value->setTextFormat(Qt::PlainText);
    _level_value->setStyleSheet(QStringLiteral("font-size: 10px;"));
    info->addWidget(_level_value);
    layout->addLayout(info);

    _bar = make_card_bar(numbers.bar);
    layout->addWidget(_bar);
}

void ProfessionCard::mousePressEvent(QMouseEvent* event) {
    // Emitted on the press itself, with no wait for a possible double click.
    if (event->button() == Qt::LeftButton) emit clicked(_prof_name);
    QFrame::mousePressEvent(event);
}

}  // namespace vardant::ui
