/*
 * Shows the manager's newest notifications as rows that fold and unfold, beside a tab of rule
 * settings. The list is rebuilt from the manager when the panel is shown, after mark_all_read, and
 * through refresh, which queues one rebuild for a whole burst of calls. Between rebuilds a ticker
 * only rewrites the time texts. A first press on an unread row travels back as a signal: the row
 * changes its own look, then the panel tells the manager and emits read_state_changed. The list
 * layout is the only record of the rows, so rows() walks it on each call.
 */
#include "client/ui/widgets/notification_center.h"

#include "client/core/app_services.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/notifications/manager.h"
#include "client/notifications/notification_records.h"
#include "client/notifications/time_ago.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/widgets/empty_state.h"
#include "client/ui/widgets/notification_rules.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace vardant::ui {
namespace {

// Used both at construction and when a row folds again, so the row returns to exactly its first
// height.
constexpr int FOLDED_HEIGHT = 56;
// Applies to the folded title and body alike, whatever width the row really has.
constexpr int ELIDE_WIDTH = 200;
constexpr size_t LIST_LIMIT = 50;

struct SourceLook {
    std::string_view source;
    const char* label;
    const char* color;
};
constexpr std::array<SourceLook, 6> SOURCE_LOOKS = {{
    {notifications::SOURCE_GLOBAL, "Global", theme::WARNING},
    {notifications::SOURCE_TRADE_CHAT, "Trade", theme::ACCENT},
    {notifications::SOURCE_VARDANT, "Vardant", theme::SUCCESS},
    {notifications::SOURCE_SYSTEM, "System", theme::TEXT_MUTED},
    {notifications::SOURCE_STREAM, "Stream", STREAM_COLOR},
    {notifications::SOURCE_EXCHANGE, "Exchange", EXCHANGE_COLOR},
}};

// An unknown source still gets a tag, a muted "?". In that case the result's source views the
// argument, so it must not outlive that string.
SourceLook source_look(const std::string& source) {
    for (const auto& look : SOURCE_LOOKS) {
        if (look.source == source) return look;
    }
    return {source, "?", theme::TEXT_MUTED};
}

QLabel* text_label(const QString& text, const QString& sheet, QWidget* parent) {
    auto* label = new QLabel(parent);
    // QLabel guesses the format of its text by default and would render markup found in a title,
    // so text goes in through show_plain.
    show_plain(label, text);
    label->setStyleSheet(sheet);
    return label;
}

QString font_sheet(int pixels, const char* color, bool bold = false) {
    return QStringLiteral("color: %1; font-size: %2px;%3 background: transparent;")
        .arg(QLatin1String(color))
        .arg(pixels)
        .arg(bold ? QStringLiteral(" font-weight: bold;") : QString());
}

// The text cut at the right to `width` pixels in the label's own font.
QLabel* elided_label(const QString& text, const QString& sheet, QWidget* parent) {
    QLabel* label = text_label(text, sheet, parent);
    // The font set by the style sheet reaches label->font() only once the label is polished;
    // measured earlier, the text would be cut for the wrong font.
    label->ensurePolished();
    show_plain(label, QFontMetrics(label->font()).elidedText(text, Qt::ElideRight, ELIDE_WIDTH));
    return label;
}

bool starts_with_web_scheme(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

}  // namespace

QString notification_time_ago(const notifications::Notification& notification, const Clock& clock) {
    return QString::fromStdString(notifications::time_ago(notification.timestamp, clock.local_now()));
}

// The order of the tests decides the button: the service's own notifications get one
// unconditionally, a stream only if its metadata holds a string with a web scheme. A stream that
// fails the test falls through to no action, so its row has no button.
std::optional<NotificationAction> notification_action(const notifications::Notification& notification,
                                                      const AppConfig& config) {
    if (notification.source == notifications::SOURCE_VARDANT) {
        return NotificationAction{QStringLiteral("Open on Vardant"), site_base_url(config)};
    }
    if (notification.source == notifications::SOURCE_STREAM) {
        // Metadata that is no object takes the end iterator, so the check below stops before url
        // is dereferenced.
        const auto url = notification.metadata.is_object() ? notification.metadata.find("channel_url")
                                                           : notification.metadata.end();
        if (url != notification.metadata.end() && url->is_string() &&
            starts_with_web_scheme(url->get<std::string>())) {
            return NotificationAction{QStringLiteral("Watch"), url->get<std::string>()};
        }
    }
    return std::nullopt;
}

// Builds both views at once, the folded texts in the head line and the hidden whole texts under
// it, so a press only has to switch visibility. The id, time and read flag are copied, and the row
// does not need the notification afterwards. The opener is kept by reference in the button's
// handler and must outlive the row.
NotificationRow::NotificationRow(const notifications::Notification& notification, const QString& time_text,
                                 std::optional<NotificationAction> action, platform::UrlOpener& url_opener,
                                 QWidget* parent)
    : QFrame(parent),
      id_(QString::fromStdString(notification.id)),
      timestamp_(notification.timestamp),
      read_(notification.read) {
    setObjectName(QStringLiteral("notificationRow"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(FOLDED_HEIGHT);
    const QString title = QString::fromStdString(notification.title);
    const QString body = QString::fromStdString(notification.body);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    dot_ = new QWidget(this);
    dot_->setFixedSize(8, 8);
    head->addWidget(dot_);
    const SourceLook look = source_look(notification.source);
    QLabel* source = text_label(
        QLatin1String(look.label),
        font_sheet(10, look.color, true) + theme::source_tag_declarations(QLatin1String(look.color)), this);
    source->setAlignment(Qt::AlignCenter);
    // 42 px in the design's font; a wider font gets the room of the longest label, so
    // no label is cut and the texts of all rows stay aligned.
    source->ensurePolished();
    source->setFixedWidth(
        std::max(42, QFontMetrics(source->font()).horizontalAdvance(QStringLiteral("Exchange")) +
                         theme::SOURCE_TAG_EXTRA_WIDTH));
    head->addWidget(source, 0, Qt::AlignVCenter);  // a tag, not a column-high box
    folded_texts_ = new QWidget(this);
    folded_texts_->setAttribute(Qt::WA_TranslucentBackground);
    folded_texts_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* texts = new QVBoxLayout(folded_texts_);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(elided_label(title, font_sheet(12, theme::TEXT, true), folded_texts_));
    texts->addWidget(elided_label(body, font_sheet(11, theme::TEXT_MUTED), folded_texts_));
    head->addWidget(folded_texts_, 1);
    time_ = text_label(time_text, font_sheet(10, theme::TEXT_MUTED), this);
    head->addWidget(time_);
    layout->addLayout(head);

    unfolded_ = new QWidget(this);
    unfolded_->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* whole = new QVBoxLayout(unfolded_);
    // The left margin of 58 equals the dot (8), the gap (8) and the tag at its smallest width
    // (42), so the whole texts begin where such a tag ends.
    whole->setContentsMargins(58, 0, 8, 4);
    whole->setSpacing(6);
    QLabel* whole_title = text_label(title, font_sheet(12, theme::TEXT, true), unfolded_);
    whole_title->setWordWrap(true);
    whole->addWidget(whole_title);
    // An empty body gets no label, which would otherwise add a gap under the title.
    if (!body.isEmpty()) {
        QLabel* whole_body = text_label(body, font_sheet(11, theme::TEXT_MUTED), unfolded_);
        whole_body->setWordWrap(true);
        whole->addWidget(whole_body);
    }
    if (action) {
        auto* button = new QPushButton(action->label, unfolded_);
        button->setFixedWidth(120);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; font-size: 11px;"
                                             " border: none; border-radius: 3px; padding: 3px; }"
                                             "QPushButton:hover { background: %3; }")
                                  .arg(QLatin1String(theme::TEXT), QLatin1String(theme::ACCENT),
                                       QLatin1String(theme::ACCENT_HOVER)));
        // The address is copied into the handler because the action ends with the constructor. A
        // left press on the button is consumed there and does not reach the row, which therefore
        // stays unfolded.
        connect(button, &QPushButton::clicked, this,
                [&url_opener, url = action->url] { open_web_link(url_opener, url); });
        whole->addWidget(button);
    }
    unfolded_->hide();
    layout->addWidget(unfolded_);
    apply_read_look();
}

QString NotificationRow::time_text() const { return time_->text(); }

void NotificationRow::set_time_text(const QString& text) { time_->setText(text); }

void NotificationRow::apply_read_look() {
    // A read row keeps its dot and only makes it transparent; a hidden dot would leave the layout
    // and shift the tag and texts to the left.
    dot_->setStyleSheet(
        read_ ? QStringLiteral("background: transparent;")
              : QStringLiteral("background: %1; border-radius: 4px;").arg(QLatin1String(theme::ACCENT)));
    // The selector names this one object, so the background and the bottom border do not spread to
    // the child widgets.
    setStyleSheet(
        QStringLiteral("#notificationRow { background: %1; border: none; border-bottom: 1px solid %2; }"
                       "#notificationRow:hover { background: %3; }")
            .arg(QLatin1String(read_ ? theme::MAIN_DARK : theme::SECONDARY), QLatin1String(theme::BORDER),
                 QLatin1String(theme::HOVER)));
}

// The first press on an unread row marks it read and also unfolds it; later presses only fold and
// unfold. The signal goes out in the middle, and members are used after it, so a slot must not
// delete the row directly. NotificationCenter::refresh keeps to this by leaving its rebuild to a
// later turn of the event loop.
void NotificationRow::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (!read_) {
        // Set before the signal, so the row already counts as read when the slots run.
        read_ = true;
        apply_read_look();
        emit clicked(id_);
    }
    expanded_ = !expanded_;
    folded_texts_->setVisible(!expanded_);
    unfolded_->setVisible(expanded_);
    if (expanded_) {
        // setFixedHeight fixed both the minimum and the maximum, so both must be released before
        // the row can grow to its whole text.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        setFixedHeight(FOLDED_HEIGHT);
    }
}

NotificationCenter::NotificationCenter(NotificationCenterArgs args, QWidget* parent)
    : QFrame(parent), manager_(args.manager), services_(args.services), url_opener_(args.url_opener) {
    setObjectName(QStringLiteral("notificationCenter"));
    setFixedSize(PANEL_WIDTH, PANEL_HEIGHT);
    setStyleSheet(
        QStringLiteral("#notificationCenter { background: %1; border: 1px solid %2; border-radius: 8px; }"
                       "QTabWidget::pane { border: none; background: %1; }"
                       "QTabBar::tab { font-size: 12px; color: %3; background: %4; padding: 6px 16px;"
                       " border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %5; border-bottom: 2px solid %6; }"
                       "QTabBar::tab:hover { background: %7; }")
            .arg(QLatin1String(theme::PRIMARY), QLatin1String(theme::BORDER),
                 QLatin1String(theme::TEXT_MUTED), QLatin1String(theme::SECONDARY),
                 QLatin1String(theme::TEXT), QLatin1String(theme::ACCENT), QLatin1String(theme::HOVER)));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    tabs_ = new QTabWidget(this);
    tabs_->addTab(build_notifications_tab(), QStringLiteral("Notifications"));
    rules_ =
        new RulesTab(RulesTabArgs{manager_, services_.settings(), args.config_path, args.config_ops}, this);
    tabs_->addTab(rules_, QStringLiteral("Rules"));
    layout->addWidget(tabs_);
    new RelativeTimeTicker(this, args.time_refresh, [this] { refresh_times(); });
}

QWidget* NotificationCenter::build_notifications_tab() {
    auto* tab = new QWidget(this);
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(10, 8, 10, 8);
    head->addWidget(text_label(QStringLiteral("Notifications"), font_sheet(14, theme::TEXT, true), tab));
    head->addStretch();
    auto* mark_all = new QPushButton(QStringLiteral("Mark all read"), tab);
    mark_all->setFlat(true);
    mark_all->setCursor(Qt::PointingHandCursor);
    mark_all->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 11px; border: none;"
                                           " background: transparent; }"
                                           "QPushButton:hover { color: %2; }")
                                .arg(QLatin1String(theme::ACCENT), QLatin1String(theme::ACCENT_HOVER)));
    connect(mark_all, &QPushButton::clicked, this, &NotificationCenter::mark_all_read);
    head->addWidget(mark_all);
    layout->addLayout(head);

    auto* scroll = new QScrollArea(tab);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll->viewport());
    content->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(theme::PRIMARY)));
    list_ = new QVBoxLayout(content);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(0);
    // This stretch stays the last item. It takes the spare height and so keeps a few rows at the
    // top instead of spreading them out.
    list_->addStretch();
    scroll->setWidget(content);
    layout->addWidget(scroll);
    // The emptiness is asked from the layout through this callback, so it needs a refresh after
    // the rows have changed; rebuild does that as its last step.
    empty_ = new EmptyState(
        scroll, [this] { return rows().empty(); }, QString::fromUtf8(NO_NOTIFICATIONS_TEXT));
    return tab;
}

// Catches up on what arrived while the panel was hidden, since refresh ignores calls in that time.
void NotificationCenter::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    rebuild();
}

void NotificationCenter::refresh() {
    if (!isVisible() || rebuild_pending_) return;
    // A burst of notifications (hundreds after one ingestion poll) costs one
    // rebuild per turn of the event loop instead of one each.
    rebuild_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a refresh called during it can queue the next one.
            // Visibility is tested again because the panel may have been hidden since the call was
            // queued.
            rebuild_pending_ = false;
            if (isVisible()) rebuild();
        },
        Qt::QueuedConnection);
}

// Every row is made anew, so unfolded rows come back folded. The old rows are deleted at once, so
// this must not run inside a row's own signal.
void NotificationCenter::rebuild() {
    ++rebuild_count_;
    // rows() returns a separate vector, so the loop is not disturbed when each deleted row leaves
    // the layout.
    for (NotificationRow* row : rows()) delete row;
    const auto notifications = manager_.get_notifications(LIST_LIMIT);
    int position = 0;
    for (const auto& notification : notifications) {
        auto* row = new NotificationRow(notification, notification_time_ago(notification, services_.clock()),
                                        notification_action(notification, services_.settings()), url_opener_,
                                        list_->parentWidget());
        // The row has already changed its look, so only the manager is told. Without a direct
        // rebuild here the row just pressed stays unfolded.
        connect(row, &NotificationRow::clicked, this, [this](const QString& id) {
            manager_.mark_read(id.toStdString());
            emit read_state_changed();
        });
        // Inserting at 0, 1, 2 and so on keeps the manager's order and pushes the stretch along
        // behind the rows; addWidget would put them after it.
        list_->insertWidget(position++, row);
    }
    empty_->refresh();
}

void NotificationCenter::refresh_times() {
    // The clock is read once for all rows, so rows with the same timestamp cannot show different
    // ages.
    const LocalDateTime now = services_.clock().local_now();
    for (NotificationRow* row : rows())
        row->set_time_text(QString::fromStdString(notifications::time_ago(row->timestamp(), now)));
}

// Rows hold their own copy of the read flag, so the manager's change shows only after the rebuild
// that follows it.
void NotificationCenter::mark_all_read() {
    manager_.mark_all_read();
    rebuild();
    emit read_state_changed();
}

std::vector<NotificationRow*> NotificationCenter::rows() const {
    std::vector<NotificationRow*> rows;
    for (int i = 0; i < list_->count(); ++i) {
        // The stretch is an item without a widget; the cast of null gives null and skips it.
        if (auto* row = qobject_cast<NotificationRow*>(list_->itemAt(i)->widget())) rows.push_back(row);
    }
    return rows;
}

}  // namespace vardant::ui
