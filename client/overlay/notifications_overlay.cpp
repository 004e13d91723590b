/*
 * Draws the notification panel and its rows, and carries presses back to the notification manager.
 * Each showing runs refresh, which deletes the old rows, asks the manager for the current
 * notifications and builds one row for each. A pressed row restyles and unfolds itself, then its
 * id goes through on_row_clicked to the manager, without a rebuild that would delete the row in
 * mid-press. "Mark all read" does rebuild, as its button lies outside the rows. The pointers in
 * rows_ mirror the widgets in the list's layout, so the two must be changed together.
 */
#include "client/overlay/notifications_overlay.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "client/core/clock.h"
#include "client/notifications/manager.h"
#include "client/notifications/time_ago.h"
#include "client/overlay/overlay_palette.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"

namespace vardant::overlay {

namespace {

constexpr char ROW_READ_BG[] = "rgba(30, 30, 45, 160)";
constexpr char ROW_UNREAD_BG[] = "rgba(40, 40, 60, 180)";

// The style must be bare declarations ending in a semicolon, because one more declaration is
// appended to it.
QLabel* make_label(QWidget* parent, const QString& style) {
    auto* label = new QLabel(parent);
    label->setStyleSheet(style + " background: transparent;");
    return label;
}

// Rows are styled by the list's one style sheet (by object name and the
// "read" and "source" properties): a style sheet per row widget would make a
// rebuild of 50 rows several times slower.
QLabel* row_label(QWidget* parent, const char* role) {
    auto* label = new QLabel(parent);
    label->setObjectName(role);
    return label;
}

// Rules with equal weight are settled by order: the hover rule stands after the two "read" rules
// so that its background wins on read and unread rows alike. The id rules outweigh the plain
// QLabel rule wherever they stand.
QString row_style_sheet() {
    QString sheet = QString(
                        "QLabel { background: transparent; font-size: 12px; }"
                        "QLabel#rowTitle { font-weight: bold; color: %1; }"
                        "QLabel#rowDim { color: %2; }"
                        "QLabel#rowSource { font-weight: bold; color: %2; }"
                        "QWidget#notificationRow { border-bottom: 1px solid rgba(80, 80, 100, 80); }"
                        "QWidget#notificationRow[read=\"false\"] { background: rgba(40, 40, 60, 180); }"
                        "QWidget#notificationRow[read=\"true\"] { background: rgba(30, 30, 45, 160); }"
                        "QWidget#notificationRow:hover { background: rgba(50, 50, 70, 180); }"
                        "QWidget#rowUnfolded { background: transparent; }"
                        "QWidget#rowDot { background: transparent; border-radius: 3px; }"
                        "QWidget#rowDot[read=\"false\"] { background: %3; }"
                        "QPushButton#rowAction { color: %3; border: 1px solid %3; border-radius: 3px; "
                        "background: transparent; font-size: 12px; }"
                        "QPushButton#rowAction:hover { background: rgba(0, 204, 255, 30); }")
                        .arg(TEXT_COLOR, TEXT_DIM, ACCENT);
    // One colour rule for each listed source. A source outside this list matches none of them and
    // keeps the bold, dim look of the general rowSource rule.
    for (const char* source : {"global", "trade_chat", "vardant", "system", "stream", "exchange"})
        sheet += QString("QLabel#rowSource[source=\"%1\"] { %2 }")
                     .arg(source, ui::theme::source_tag_declarations(source_style(source).color));
    return sheet;
}

// Elided with the label's own font first, then shown as plain text.
void show_elided(QLabel* label, const std::string& text, int width) {
    label->ensurePolished();
    ui::show_plain(
        label, QFontMetrics(label->font()).elidedText(QString::fromStdString(text), Qt::ElideRight, width));
}

}  // namespace

// The read flag is taken from notif_ and not from the parameter, which has been moved from by
// then. This relies on notif_ being declared before marked_read_ in the class, since members are
// initialised in declaration order.
OverlayNotificationRow::OverlayNotificationRow(notifications::Notification notification,
                                               std::optional<ToastAction> action, const std::string& age,
                                               platform::UrlOpener* url_opener, QWidget* parent)
    : QWidget(parent),
      notif_(std::move(notification)),
      action_(std::move(action)),
      url_opener_(url_opener),
      marked_read_(notif_.read) {
    setObjectName("notificationRow");
    setProperty("read", marked_read_);
    // A plain QWidget subclass paints no style sheet background without this attribute; WA_Hover
    // then makes it repaint when the pointer enters or leaves, which the hover rule needs.
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(NOTIFICATIONS_ROW_HEIGHT);

    const SourceStyle style = source_style(notif_.source);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    dot_ = new QWidget(this);
    dot_->setObjectName("rowDot");
    dot_->setProperty("read", marked_read_);
    dot_->setAttribute(Qt::WA_StyledBackground);
    dot_->setFixedSize(6, 6);
    header->addWidget(dot_);
    QLabel* source = row_label(this, "rowSource");
    source->setProperty("source", QString::fromStdString(notif_.source));
    source->setText(style.label);
    source->setAlignment(Qt::AlignCenter);
    source->setMinimumWidth(38);
    header->addWidget(source);
    title_ = row_label(this, "rowTitle");
    // The row has no laid-out width yet, so the title is cut to a fixed 180 pixels, and the body
    // line below to 260.
    show_elided(title_, notif_.title, 180);
    header->addWidget(title_, 1);
    // Keeps the time at the right edge while the unfolded row hides the title.
    header->addStretch(0);
    age_ = row_label(this, "rowDim");
    age_->setText(QString::fromStdString(age));
    header->addWidget(age_);
    layout->addLayout(header);

    body_line_ = row_label(this, "rowDim");
    show_elided(body_line_, notif_.body, 260);
    layout->addWidget(body_line_);
    if (action_ && url_opener_) make_unfolded();
}

// Runs at most once per row: later calls return at the guard, so a press may call it without
// checking. It leaves the new part hidden, and the caller decides when to show it.
void OverlayNotificationRow::make_unfolded() {
    if (unfolded_) return;
    unfolded_ = new QWidget(this);
    unfolded_->setObjectName("rowUnfolded");
    auto* unfolded = new QVBoxLayout(unfolded_);
    unfolded->setContentsMargins(20, 2, 8, 4);
    unfolded->setSpacing(4);
    QLabel* full_title = row_label(unfolded_, "rowTitle");
    full_title->setWordWrap(true);
    ui::show_plain(full_title, QString::fromStdString(notif_.title));
    unfolded->addWidget(full_title);
    // An empty body gets no label, so the unfolded row has no blank line under its title.
    if (!notif_.body.empty()) {
        QLabel* full_body = row_label(unfolded_, "rowDim");
        full_body->setWordWrap(true);
        ui::show_plain(full_body, QString::fromStdString(notif_.body));
        unfolded->addWidget(full_body);
    }
    if (action_ && url_opener_) {
        action_button_ = new QPushButton(QString::fromStdString(action_->label), unfolded_);
        action_button_->setFixedWidth(110);
        action_button_->setCursor(Qt::PointingHandCursor);
        action_button_->setObjectName("rowAction");
        // The address and the opener are captured by value, so the click handler reads nothing
        // from the row. The opener itself is not owned and must outlive the button.
        const std::string url = action_->data;
        connect(action_button_, &QPushButton::clicked, this,
                [opener = url_opener_, url] { ui::open_web_link(*opener, url); });
        unfolded->addWidget(action_button_);
    }
    // An explicit hide keeps the layout from showing the part when it is added to a row already on
    // screen.
    unfolded_->hide();
    layout()->addWidget(unfolded_);
}

// Qt does not match style sheet selectors again when a dynamic property changes. Unpolishing and
// polishing makes it do so, and both the row and its dot have rules that depend on "read".
void OverlayNotificationRow::apply_read_look() {
    for (QWidget* widget : {static_cast<QWidget*>(this), dot_}) {
        widget->setProperty("read", marked_read_);
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    update();
}

// Accepting the press keeps it from the window behind, where it would start a drag. Only the first
// press on an unread row emits clicked; later ones just fold or unfold. Whatever clicked reaches
// must not rebuild the list, because this function goes on using the row after the emit.
void OverlayNotificationRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!marked_read_) {
        marked_read_ = true;
        apply_read_look();
        emit clicked(QString::fromStdString(notif_.id));
    }
    expanded_ = !expanded_;
    if (expanded_) make_unfolded();
    title_->setVisible(!expanded_);
    body_line_->setVisible(!expanded_);
    unfolded_->setVisible(expanded_);
    if (expanded_) {
        // The folded row has its minimum and maximum height both fixed at 48, so both must be
        // released before wrapped text can make it taller. Folding again fixes them once more.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(NOTIFICATIONS_ROW_HEIGHT);
    }
}

// The clock is kept as a reference, so one passed in the arguments must outlive the window. The
// manager is shared, while the opener is a plain pointer that may be null.
NotificationsOverlay::NotificationsOverlay(const NotificationsOverlayArgs& args)
    : OverlayWidget(
          {args.config, args.config_path, "notifications_overlay_position", args.manager, args.file_ops}),
      notif_manager_(args.notif_manager),
      clock_(args.clock ? *args.clock : system_clock()),
      url_opener_(args.url_opener) {
    setWindowTitle("Vardant Notifications");
    setFixedSize(NOTIFICATIONS_WIDTH, NOTIFICATIONS_HEIGHT);
    new ui::RelativeTimeTicker(this, args.time_refresh, [this] { refresh_times(); });

    // Scoped to the panel: the base style's padding would reach every row's labels.
    container_->setObjectName("notificationsPanel");
    container_->setStyleSheet(
        "#notificationsPanel { background-color: rgba(20, 20, 30, 180); border-radius: 8px; }");
    auto* panel = new QVBoxLayout(container_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    auto* title_bar = new QWidget(container_);
    title_bar->setObjectName("notificationsTitle");
    title_bar->setFixedHeight(32);
    title_bar->setStyleSheet(
        QString("#notificationsTitle { background-color: %1; border-top-left-radius: 8px; "
                "border-top-right-radius: 8px; }")
            .arg(TITLE_BG));
    auto* title_row = new QHBoxLayout(title_bar);
    title_row->setContentsMargins(10, 0, 6, 0);
    title_row->setSpacing(6);
    QLabel* title =
        make_label(title_bar, QString("font-weight: bold; font-size: 13px; color: %1;").arg(TEXT_COLOR));
    title->setText("Notifications");
    // Presses reach the window, so the bar drags the overlay.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_row->addWidget(title, 1);
    mark_all_ = new QPushButton("Mark all read", title_bar);
    mark_all_->setFlat(true);
    mark_all_->setCursor(Qt::PointingHandCursor);
    mark_all_->setStyleSheet(
        QString("QPushButton { color: %1; font-size: 12px; border: none; background: transparent; }"
                "QPushButton:hover { color: %2; }")
            .arg(ACCENT, NOTIFICATIONS_ACCENT_HOVER));
    connect(mark_all_, &QPushButton::clicked, this, &NotificationsOverlay::on_mark_all_read);
    title_row->addWidget(mark_all_);
    close_ = new QPushButton(title_bar);
    close_->setFixedSize(18, 18);
    close_->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    close_->setStyleSheet("QPushButton { border: none; background: transparent; }");
    connect(close_, &QPushButton::clicked, this, [this] { set_wants_visible(false); });
    title_row->addWidget(close_);
    panel->addWidget(title_bar);

    auto* scroll = new QScrollArea(container_);
    // The list follows the viewport's width, which lets unfolded text wrap instead of running past
    // the edge, where no horizontal bar would reach it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        "QScrollArea { background: rgba(20, 20, 30, 180); border: none; }"
        "QScrollBar:vertical { width: 8px; background: transparent; }"
        "QScrollBar::handle:vertical { min-height: 24px; border-radius: 4px; "
        "background: rgba(120, 120, 140, 160); }");
    auto* list = new QWidget;
    list->setObjectName("notificationList");
    // Set once on the parent of all rows, so rows inserted by a later refresh pick the rules up
    // too.
    list->setStyleSheet("QWidget#notificationList { background: transparent; }" + row_style_sheet());
    list_ = new QVBoxLayout(list);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // The stretch takes up spare height, so a few rows stay at the top. It is never removed:
    // refresh counts on it being the last item.
    list_->addStretch(1);
    scroll->setWidget(list);
    panel->addWidget(scroll, 1);
    hide();
}

// Rows are deleted at once and not later, so this must not be called from inside a row's own event
// handler. Rows also lose their unfolded state. With no manager the old rows are still cleared,
// leaving an empty list.
void NotificationsOverlay::refresh() {
    for (OverlayNotificationRow* row : rows_) {
        list_->removeWidget(row);
        delete row;
    }
    rows_.clear();
    if (!notif_manager_) return;
    // Read once, so that all rows are dated against the same moment.
    const LocalDateTime now = clock_.local_now();
    for (notifications::Notification& notification :
         notif_manager_->get_notifications(NOTIFICATIONS_LIST_LIMIT)) {
        // The age and the action must be worked out first, because the notification is moved into
        // the row below.
        const std::string age = notifications::time_ago(notification.timestamp, now);
        std::optional<ToastAction> action = get_row_action(notification, config_);
        auto* row = new OverlayNotificationRow(std::move(notification), std::move(action), age, url_opener_);
        connect(row, &OverlayNotificationRow::clicked, this, &NotificationsOverlay::on_row_clicked);
        // With three rows and the stretch the count is 4, so the next row goes in at index 3 and
        // the manager's order is kept.
        list_->insertWidget(list_->count() - 1, row);  // before the closing stretch
        rows_.push_back(row);
    }
}

// Changes only the label texts, so unfolded rows stay unfolded and the scroll position is not
// reset by a rebuild.
void NotificationsOverlay::refresh_times() {
    const LocalDateTime now = clock_.local_now();
    for (OverlayNotificationRow* row : rows_)
        row->age_label()->setText(
            QString::fromStdString(notifications::time_ago(row->notification().timestamp, now)));
}

void NotificationsOverlay::showEvent(QShowEvent* event) {
    OverlayWidget::showEvent(event);
    refresh();
}

// The manager is told before the signal goes out, so a listener that asks it for the read state
// gets the new one.
void NotificationsOverlay::on_row_clicked(const QString& notification_id) {
    if (notif_manager_) notif_manager_->mark_read(notification_id.toStdString());
    emit read_state_changed();
}

// Rebuilding takes the new read state from the manager for every row at once; rows that were
// unfolded come back folded.
void NotificationsOverlay::on_mark_all_read() {
    if (notif_manager_) notif_manager_->mark_all_read();
    refresh();
    emit read_state_changed();
}

}  // namespace vardant::overlay
