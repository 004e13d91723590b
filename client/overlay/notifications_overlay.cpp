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

OverlayNotificationRow::OverlayNotificationRow(notifications::Notification notification,
                                               std::optional<ToastAction> action, const std::string& age,
                                               platform::UrlOpener* url_opener, QWidget* parent)
    : QWidget(parent), _notif(std::move(notification)), _marked_read(_notif.read) {
    setObjectName("notificationRow");
    setProperty("read", _marked_read);
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(NOTIFICATIONS_ROW_HEIGHT);

    const SourceStyle style = source_style(_notif.source);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    _dot = new QWidget(this);
    _dot->setObjectName("rowDot");
    _dot->setProperty("read", _marked_read);
    _dot->setAttribute(Qt::WA_StyledBackground);
    _dot->setFixedSize(6, 6);
    header->addWidget(_dot);
    QLabel* source = row_label(this, "rowSource");
    source->setProperty("source", QString::fromStdString(_notif.source));
    source->setText(style.label);
    source->setAlignment(Qt::AlignCenter);
    source->setMinimumWidth(38);
    header->addWidget(source);
    _title = row_label(this, "rowTitle");
    show_elided(_title, _notif.title, 180);
    header->addWidget(_title, 1);
    // Keeps the time at the right edge while the unfolded row hides the title.
    header->addStretch(0);
    _age = row_label(this, "rowDim");
    _age->setText(QString::fromStdString(age));
    header->addWidget(_age);
    layout->addLayout(header);

    _body_line = row_label(this, "rowDim");
    show_elided(_body_line, _notif.body, 260);
    layout->addWidget(_body_line);

    _unfolded = new QWidget(this);
    _unfolded->setObjectName("rowUnfolded");
    auto* unfolded = new QVBoxLayout(_unfolded);
    unfolded->setContentsMargins(20, 2, 8, 4);
    unfolded->setSpacing(4);
    QLabel* full_title = row_label(_unfolded, "rowTitle");
    full_title->setWordWrap(true);
    ui::show_plain(full_title, QString::fromStdString(_notif.title));
    unfolded->addWidget(full_title);
    if (!_notif.body.empty()) {
        QLabel* full_body = row_label(_unfolded, "rowDim");
        full_body->setWordWrap(true);
        ui::show_plain(full_body, QString::fromStdString(_notif.body));
        unfolded->addWidget(full_body);
    }
    if (action && url_opener) {
        _action_button = new QPushButton(QString::fromStdString(action->label), _unfolded);
        _action_button->setFixedWidth(110);
        _action_button->setCursor(Qt::PointingHandCursor);
        _action_button->setObjectName("rowAction");
        const std::string url = action->data;
        connect(_action_button, &QPushButton::clicked, this,
                [url_opener, url] { ui::open_web_link(*url_opener, url); });
        unfolded->addWidget(_action_button);
    }
    _unfolded->hide();
    layout->addWidget(_unfolded);
}

void OverlayNotificationRow::apply_read_look() {
    for (QWidget* widget : {static_cast<QWidget*>(this), _dot}) {
        widget->setProperty("read", _marked_read);
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    update();
}

void OverlayNotificationRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!_marked_read) {
        _marked_read = true;
        apply_read_look();
        emit clicked(QString::fromStdString(_notif.id));
    }
    _expanded = !_expanded;
    _title->setVisible(!_expanded);
    _body_line->setVisible(!_expanded);
    _unfolded->setVisible(_expanded);
    if (_expanded) {
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(NOTIFICATIONS_ROW_HEIGHT);
    }
}

NotificationsOverlay::NotificationsOverlay(const NotificationsOverlayArgs& args)
    : OverlayWidget(
          {args.config, args.config_path, "notifications_overlay_position", args.manager, args.file_ops}),
      _notif_manager(args.notif_manager),
      _clock(args.clock ? *args.clock : system_clock()),
      _url_opener(args.url_opener) {
    setWindowTitle("Vardant Notifications");
    setFixedSize(NOTIFICATIONS_WIDTH, NOTIFICATIONS_HEIGHT);
    new ui::RelativeTimeTicker(this, args.time_refresh, [this] { refresh_times(); });

    // Scoped to the panel: the base style's padding would reach every row's labels.
    _container->setObjectName("notificationsPanel");
    _container->setStyleSheet(
        "#notificationsPanel { background-color: rgba(20, 20, 30, 180); border-radius: 8px; }");
    auto* panel = new QVBoxLayout(_container);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    auto* title_bar = new QWidget(_container);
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
    _mark_all = new QPushButton("Mark all read", title_bar);
    _mark_all->setFlat(true);
    _mark_all->setCursor(Qt::PointingHandCursor);
    _mark_all->setStyleSheet(
        QString("QPushButton { color: %1; font-size: 12px; border: none; background: transparent; }"
                "QPushButton:hover { color: %2; }")
            .arg(ACCENT, NOTIFICATIONS_ACCENT_HOVER));
    connect(_mark_all, &QPushButton::clicked, this, &NotificationsOverlay::on_mark_all_read);
    title_row->addWidget(_mark_all);
    _close = new QPushButton(title_bar);
    _close->setFixedSize(18, 18);
    _close->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    _close->setStyleSheet("QPushButton { border: none; background: transparent; }");
    connect(_close, &QPushButton::clicked, this, [this] { set_wants_visible(false); });
    title_row->addWidget(_close);
    panel->addWidget(title_bar);

    auto* scroll = new QScrollArea(_container);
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
    list->setStyleSheet("QWidget#notificationList { background: transparent; }" + row_style_sheet());
    _list = new QVBoxLayout(list);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    _list->addStretch(1);
    scroll->setWidget(list);
    panel->addWidget(scroll, 1);
    hide();
}

void NotificationsOverlay::refresh() {
    for (OverlayNotificationRow* row : _rows) {
        _list->removeWidget(row);
        delete row;
    }
    _rows.clear();
    if (!_notif_manager) return;
    const LocalDateTime now = _clock.local_now();
    for (notifications::Notification& notification :
         _notif_manager->get_notifications(NOTIFICATIONS_LIST_LIMIT)) {
        const std::string age = notifications::time_ago(notification.timestamp, now);
        std::optional<ToastAction> action = get_row_action(notification, _config);
        auto* row = new OverlayNotificationRow(std::move(notification), std::move(action), age, _url_opener);
        connect(row, &OverlayNotificationRow::clicked, this, &NotificationsOverlay::on_row_clicked);
        _list->insertWidget(_list->count() - 1, row);  // before the closing stretch
        _rows.push_back(row);
    }
}

void NotificationsOverlay::refresh_times() {
    const LocalDateTime now = _clock.local_now();
    for (OverlayNotificationRow* row : _rows)
        row->age_label()->setText(
            QString::fromStdString(notifications::time_ago(row->notification().timestamp, now)));
}

void NotificationsOverlay::showEvent(QShowEvent* event) {
    OverlayWidget::showEvent(event);
    refresh();
}

void NotificationsOverlay::on_row_clicked(const QString& notification_id) {
    if (_notif_manager) _notif_manager->mark_read(notification_id.toStdString());
    emit read_state_changed();
}

void NotificationsOverlay::on_mark_all_read() {
    if (_notif_manager) _notif_manager->mark_all_read();
    refresh();
    emit read_state_changed();
}

}  // namespace vardant::overlay
