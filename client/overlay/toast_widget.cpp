/*
 * Builds a notification card in the constructor: a coloured source tag, title and close button in
 * the top row, then a body and an action button when there is something for them. Long text is cut
 * to fit before it reaches the labels. Timeout, close button and action button end in dismiss,
 * which only stops the countdown and announces the dismissal; hiding and deleting the widget is
 * left to whoever listens to the signal.
 */
#include "client/overlay/toast_widget.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "client/notifications/notification_records.h"
#include "client/overlay/overlay_palette.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"

namespace vardant::overlay {

ToastWidget::ToastWidget(const notifications::Notification& notification, std::optional<ToastAction> action,
                         double opacity, ToastTiming timing)
    : QWidget(nullptr) {
    setWindowTitle("Vardant Toast");
    setWindowFlags(Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::Tool |
                   Qt::WindowDoesNotAcceptFocus);
    // Lets the corners outside the panel's rounded border show what lies behind the window.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(opacity);
    setFixedWidth(TOAST_WIDTH);

    const SourceStyle style = source_style(notification.source);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QWidget(this);
    // The style below selects by this name, so its border and background do not spread to the
    // labels and buttons inside.
    panel->setObjectName("toastPanel");
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QString("#toastPanel { background-color: %1; border-left: 3px solid %2; border-radius: 6px; }")
            .arg(BG_COLOR_DENSE, style.color));
    outer->addWidget(panel);

    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 8, 8, 8);
    layout->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    auto* source = new QLabel(style.label, panel);
    source->setStyleSheet(QString("font-weight: bold; font-size: 12px; ") +
                          ui::theme::source_tag_declarations(style.color));
    source->setAlignment(Qt::AlignCenter);
    // At least the fixed column, but never cutting a label such as "Vardant".
    source->setMinimumWidth(38);
    top->addWidget(source, 0, Qt::AlignTop);

    title_ = new QLabel(panel);
    title_->setStyleSheet(QString("font-weight: bold; font-size: 12px; color: %1;").arg(TEXT_COLOR));
    title_->setWordWrap(true);
    // Elided with the label's own font, then shown as plain text.
    title_->ensurePolished();
    const QString title = QString::fromStdString(notification.title);
    // The row's room beside the tag and the close button (the panel's 3 px
    // left line, its margins, two gaps) when the tag leaves less than the usual width.
    source->ensurePolished();
    // With a 60 px tag this is 320 - 3 - 10 - 8 - 60 - 20 - 12 = 207, so the title is cut at 207
    // instead of the usual 220.
    const int room = TOAST_WIDTH - 3 - 10 - 8 - source->sizeHint().width() - 20 - 2 * top->spacing();
    ui::show_plain(title_, QFontMetrics(title_->font())
                               .elidedText(title, Qt::ElideRight, std::min(TOAST_TITLE_ELIDE_WIDTH, room)));
    top->addWidget(title_, 1, Qt::AlignTop);

    close_ = new QPushButton(panel);
    close_->setFixedSize(20, 20);
    close_->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 16));
    close_->setFlat(true);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setStyleSheet("QPushButton { border: none; background: transparent; }");
    connect(close_, &QPushButton::clicked, this, &ToastWidget::dismiss);
    top->addWidget(close_, 0, Qt::AlignTop);
    layout->addLayout(top);

    // An empty body gets no label at all, and body_label() stays null.
    if (!notification.body.empty()) {
        body_ = new QLabel(panel);
        body_->setStyleSheet(QString("font-size: 12px; color: %1;").arg(TEXT_DIM));
        body_->setWordWrap(true);
        body_->setMaximumHeight(TOAST_BODY_MAX_HEIGHT);
        body_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        body_->ensurePolished();
        // A long body ends in "…" on its last whole line; the tooltip holds all of it.
        const QString body = QString::fromStdString(notification.body);
        const QMargins margins = layout->contentsMargins();
        const QString shown = whole_lines(body, body_->font(), TOAST_WIDTH - margins.left() - margins.right(),
                                          TOAST_BODY_MAX_HEIGHT);
        ui::show_plain(body_, shown);
        if (shown != body) body_->setToolTip(body);
        layout->addWidget(body_);
    }

    if (action) {
        action_button_ = new QPushButton(QString::fromStdString(action->label), panel);
        action_button_->setFocusPolicy(Qt::NoFocus);
        action_button_->setCursor(Qt::PointingHandCursor);
        action_button_->setStyleSheet(
            QString("QPushButton { color: %1; border: 1px solid %1; border-radius: 3px; padding: 2px 10px; "
                    "font-size: 12px; background: transparent; }"
                    "QPushButton:hover { background: rgba(0, 204, 255, 30); }")
                .arg(ACCENT));
        const QString type = QString::fromStdString(action->type);
        const QString data = QString::fromStdString(action->data);
        // The lambda holds its own copies of the strings because `action` ends with the
        // constructor. The action is emitted first, so listeners hear it before the toast is
        // dismissed.
        connect(action_button_, &QPushButton::clicked, this, [this, type, data] {
            emit action_clicked(type, data);
            dismiss();
        });
        layout->addWidget(action_button_, 0, Qt::AlignRight);
    }

    timer_.setSingleShot(true);
    timer_.setInterval(timing.dismiss_ms);
    connect(&timer_, &QTimer::timeout, this, &ToastWidget::dismiss);
}

// Lays the text out line by line up to the last line that fits and, if text is left over, keeps
// everything before that line and elides the rest into it. A text that ends sooner comes back
// unchanged.
QString whole_lines(const QString& text, const QFont& font, int width, int height) {
    const QFontMetrics metrics(font);
    // The division rounds down: a height of 48 with a line spacing of 15 gives 3 lines. One line
    // is kept even when the font is taller than the height.
    const int max_lines = std::max(1, height / metrics.lineSpacing());
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    QString shown = text;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what fills the line, so textLength is read only after it.
        line.setLineWidth(width);
        if (++count == max_lines) {
            // Line breaks and runs of spaces become single spaces, so the remainder can be elided
            // as one line.
            const QString rest = text.mid(line.textStart()).simplified();
            // With the last line starting at 80 and 40 long, a text of 120 stays whole, while one
            // of 200 keeps its first 80 characters and gets an elided last line.
            if (line.textStart() + line.textLength() < text.size())
                shown = text.left(line.textStart()) + metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
    }
    layout.endLayout();
    return shown;
}

void ToastWidget::start_timer() { timer_.start(); }

void ToastWidget::dismiss() {
    // After a click the countdown must not fire a second dismissal.
    timer_.stop();
    emit dismissed(this);
}

// Accepted so that the event ends here; the QWidget default would ignore it.
void ToastWidget::wheelEvent(QWheelEvent* event) { event->accept(); }

}  // namespace vardant::overlay
