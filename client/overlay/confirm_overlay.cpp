/*
 * Builds a fixed-width dialog and turns the first button click into one signal. The constructor
 * lays out the title bar, message, detail area, note and buttons, leaving the detail area and note
 * hidden until the setters give them content. set_shrinkage_warning combines those setters into a
 * ready-made question about lowered skills. All three buttons lead to answer(), which emits the
 * result before it withdraws and closes the window.
 */
#include "client/overlay/confirm_overlay.h"

#include <cmath>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "client/core/numbers.h"
#include "client/overlay/overlay_geometry.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay {

namespace {

// The rounding rule is settled by round_to; llround alone would send halves away from zero, and
// here it only turns the already whole double into an integer.
long long whole(double value) { return std::llround(round_to(value, 0)); }

QString button_style(const char* color) {
    return QString(
               "QPushButton { color: %1; border: 1px solid %1; border-radius: 3px; font-size: 10px; "
               "padding: 3px 12px; background: transparent; }")
        .arg(color);
}

}  // namespace

// The difference is rounded from the raw values, not taken from the two rounded ones, so the parts
// may not add up: 10.4 to 9.6 gives "10 → 10 (-1)". to_string supplies the minus sign, so only
// zero and above need a "+", and no change reads "(+0)".
std::string shrinkage_line(const ShrunkSkill& skill) {
    const long long difference = whole(skill.new_value - skill.old_value);
    return "  " + skill.name + ": " + std::to_string(whole(skill.old_value)) + " \u2192 " +
           std::to_string(whole(skill.new_value)) + " (" + (difference >= 0 ? "+" : "") +
           std::to_string(difference) + ")";
}

ConfirmOverlay::ConfirmOverlay(const ConfirmOverlayArgs& args)
    : OverlayWidget(
          {args.config, args.config_path, "confirm_overlay_position", args.manager, args.file_ops}) {
    setWindowTitle("Vardant Confirm");
    // The close() in answer() therefore also destroys the dialog, so callers must not keep using
    // its pointer after an answer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Ties the window to its layout's size hint, so it grows by itself when detail lines or the
    // note appear after construction.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    container_->setFixedWidth(CONFIRM_WIDTH);
    // The style sheet selects by this name, so the background and rounded corners stay off the
    // child widgets.
    container_->setObjectName("confirmPanel");
    container_->setStyleSheet(
        QString("#confirmPanel { background-color: %1; border-radius: 8px; }").arg(BG_COLOR));
    auto* panel = new QVBoxLayout(container_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    auto* title_bar = new QWidget(container_);
    title_bar->setObjectName("confirmTitle");
    title_bar->setFixedHeight(24);
    title_bar->setStyleSheet(QString("#confirmTitle { background-color: %1; border-top-left-radius: 8px; "
                                     "border-top-right-radius: 8px; }")
                                 .arg(TITLE_BG));
    auto* title_row = new QHBoxLayout(title_bar);
    title_row->setContentsMargins(4, 0, 4, 0);
    title_row->setSpacing(4);
    auto* title = new QLabel(title_bar);
    title->setStyleSheet(QString("color: %1; font-weight: bold; font-size: 13px; background: transparent;")
                             .arg(WARNING_COLOR));
    // Presses reach the window, so the bar drags the dialog.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    ui::show_plain(title, QString::fromStdString(args.title));
    title_row->addWidget(title, 1);
    close_ = new QPushButton(title_bar);
    close_->setFixedSize(18, 18);
    close_->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setStyleSheet(
        "QPushButton { border: none; background: transparent; border-radius: 3px; }"
        "QPushButton:hover { background: rgba(60, 60, 80, 200); }");
    // Closing from the title bar counts as a no, the same as Cancel.
    connect(close_, &QPushButton::clicked, this, [this] { answer(false); });
    title_row->addWidget(close_);
    panel->addWidget(title_bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 8);
    body->setSpacing(8);
    message_ = new QLabel(container_);
    message_->setWordWrap(true);
    message_->setStyleSheet(QString("color: %1; font-size: 11px; background: transparent;").arg(TEXT_COLOR));
    ui::show_plain(message_, QString::fromStdString(args.message));
    body->addWidget(message_);

    detail_area_ = new QScrollArea(container_);
    detail_area_->setWidgetResizable(true);
    detail_area_->setFrameShape(QFrame::NoFrame);
    // Further lines scroll beyond this height instead of stretching the dialog.
    detail_area_->setMaximumHeight(CONFIRM_DETAIL_MAX_HEIGHT);
    detail_area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    detail_area_->setStyleSheet(
        "QScrollArea { background: transparent; } QScrollBar:vertical { width: 6px; }");
    auto* details = new QWidget;
    details->setStyleSheet("background: transparent;");
    detail_layout_ = new QVBoxLayout(details);
    detail_layout_->setContentsMargins(0, 0, 0, 0);
    detail_layout_->setSpacing(2);
    // The scroll area takes ownership of the content widget, which was created without a parent.
    detail_area_->setWidget(details);
    detail_area_->hide();
    body->addWidget(detail_area_);

    note_ = new QLabel(container_);
    note_->setWordWrap(true);
    note_->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(TEXT_DIM));
    note_->hide();
    body->addWidget(note_);
    panel->addLayout(body);

    auto* footer = new QWidget(container_);
    footer->setObjectName("confirmFooter");
    footer->setStyleSheet(QString("#confirmFooter { background-color: %1; border-bottom-left-radius: 8px; "
                                  "border-bottom-right-radius: 8px; }")
                              .arg(FOOTER_BG));
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(8, 6, 8, 6);
    buttons->addStretch(1);
    cancel_ = new QPushButton(QString::fromStdString(args.cancel_text), footer);
    cancel_->setStyleSheet(button_style(CANCEL_COLOR));
    connect(cancel_, &QPushButton::clicked, this, [this] { answer(false); });
    buttons->addWidget(cancel_);
    confirm_ = new QPushButton(QString::fromStdString(args.confirm_text), footer);
    confirm_->setStyleSheet(button_style(ACCENT));
    connect(confirm_, &QPushButton::clicked, this, [this] { answer(true); });
    buttons->addWidget(confirm_);
    panel->addWidget(footer);

    // Every question opens centred, whatever an earlier dialog saved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(centred_confirm_position(screen->availableGeometry(), CONFIRM_WIDTH));
}

void ConfirmOverlay::set_message(const QString& text) { ui::show_plain(message_, text); }

// Empty text hides the note again, so it leaves no gap above the footer.
void ConfirmOverlay::set_footer_note(const QString& text) {
    ui::show_plain(note_, text);
    note_->setVisible(!text.isEmpty());
}

// Lines are only ever appended, and the first one reveals the detail area. The colour goes
// straight into a style sheet, so it must be in a form Qt style sheets accept. The content widget
// owns the label; detail_lines_ only points to it.
void ConfirmOverlay::add_detail_line(const QString& text, const QString& color) {
    auto* line = new QLabel(detail_area_->widget());
    line->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(color));
    ui::show_plain(line, text);
    detail_layout_->addWidget(line);
    detail_lines_.push_back(line);
    detail_area_->show();
}

// The message and note are replaced but the detail lines add up, so a second call lists its skills
// below the earlier ones. With an empty list the question still appears, without new lines.
void ConfirmOverlay::set_shrinkage_warning(const ShrunkSkills& shrunk) {
    set_message("The following skills have fewer points than previously recorded:");
    for (const ShrunkSkill& skill : shrunk)
        add_detail_line(QString::fromStdString(shrinkage_line(skill)), WARNING_COLOR);
    set_footer_note("This can happen when skills are sold in-game. Sync anyway?");
}

void ConfirmOverlay::answer(bool yes) {
    // The flag is set before emitting, so a slot that leads back here, or a second click, cannot
    // send another answer.
    if (answered_) return;
    answered_ = true;
    if (yes)
        emit confirmed();
    else
        emit cancelled();
    // Withdrawn and closed only after the signal, so directly connected slots still find the
    // dialog and its labels alive.
    set_wants_visible(false);
    close();
}

}  // namespace vardant::overlay
