/*
 * Draws the window's own title bar: navigation and window buttons, dragging and edge snapping, and
 * a search field with a results popup. Typing restarts a timer; when it fires, a worker thread
 * runs the search and posts the results back, where they are ranked, kept in last_scored_ and
 * shown. search_version_ lets only the newest search through. The popup is a separate window, so
 * an event filter on the field, the popup and the host window passes keys to it and hides it when
 * the focus leaves or the window moves. A drag lives in drag_pos_ from press to release.
 */
#include "client/ui/shell/title_bar.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleOption>

#include "client/api/data_client.h"
#include "client/core/gui_handoff.h"
#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/shell/search_popup.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

constexpr int kNavButtonWidth = 28;
constexpr int kWindowButtonWidth = 46;
constexpr int kSearchHeight = 22;
constexpr int kIconSize = 16;
constexpr int kPopupGap = 2;
constexpr int kPopupScreenMargin = 8;
constexpr int kPopupHeightWithoutScreen = 400;
// Counted by char_count(), so a single emoji of two UTF-16 units is still one character and starts
// no search.
constexpr int kMinQueryLength = 2;

const QString kRestoreGlyph = QStringLiteral("\u2750");
const QString kMaximizeGlyph = QStringLiteral("\u25a1");

// All eight colours go in through one arg() call, which fills the places in a single pass and lets
// %2, %3, %4 and %6 appear more than once.
QString bar_style() {
    using namespace theme;
    return QStringLiteral(
               "#titleBar { background: %1; border: none; border-bottom: 1px solid %2; }"
               "QLabel#titleLogo { background: transparent; }"
               "QLabel#titleLabel { color: %3; font-size: 12px; padding-left: 8px; background: transparent; }"
               "QPushButton#updateButton, QPushButton#backButton, QPushButton#forwardButton"
               " { background: transparent; border: none; border-radius: 0px; padding: 0px; min-height: 0px; "
               "}"
               "QPushButton#updateButton:hover, QPushButton#backButton:hover, QPushButton#forwardButton:hover"
               " { background: %4; }"
               "QPushButton#backButton:disabled, QPushButton#forwardButton:disabled { background: "
               "transparent; }"
               "QLineEdit#titleSearch { background: %5; color: %6; border: 1px solid %2; border-radius: 3px;"
               " padding: 0px 8px; font-size: 12px; min-height: 0px; }"
               "QLineEdit#titleSearch:focus { border-color: %7; }"
               "QPushButton#minimizeButton, QPushButton#maximizeButton, QPushButton#closeButton"
               " { background: transparent; color: %3; border: none; border-radius: 0px; padding: 0px;"
               " min-height: 0px; font-size: 13px; }"
               "QPushButton#maximizeButton { font-size: 16px; }"
               "QPushButton#minimizeButton:hover, QPushButton#maximizeButton:hover { background: %4; color: "
               "%6; }"
               "QPushButton#closeButton:hover { background: %8; color: #ffffff; }")
        .arg(MAIN_DARK, BORDER, TEXT_MUTED, HOVER, SECONDARY, TEXT, ACCENT, TITLE_BAR_CLOSE_HOVER);
}

QPushButton* bar_button(const char* object_name, int width, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(object_name));
    button->setFixedSize(width, theme::TITLE_BAR_HEIGHT);
    // A click on a button that takes no focus leaves the keyboard where it is, for instance in the
    // search field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Characters as a person counts them, not UTF-16 units.
qsizetype char_count(const QString& text) { return text.toUcs4().size(); }

}  // namespace

UpdateButton::UpdateButton(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("updateButton"));
    setFixedSize(kNavButtonWidth, theme::TITLE_BAR_HEIGHT);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setIcon(
        icons::svg_icon(QString::fromLatin1(icons::UPDATE), QString::fromLatin1(theme::ACCENT), kIconSize));
    setIconSize(QSize(kIconSize, kIconSize));
    setToolTip(QStringLiteral("Update available"));
}

void UpdateButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QString::fromLatin1(theme::SUCCESS)));
    painter.drawEllipse(QRect(width() - UPDATE_DOT_SIZE - 4, 4, UPDATE_DOT_SIZE, UPDATE_DOT_SIZE));
}

CustomTitleBar::CustomTitleBar(QWidget* window, TitleBarArgs args)
    : QWidget(window), data_client_(std::move(args.data_client)), timing_(args.timing) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(theme::TITLE_BAR_HEIGHT);
    setStyleSheet(bar_style());

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(0);

    logo_ = new QLabel(this);
    logo_->setObjectName(QStringLiteral("titleLogo"));
    logo_->setFixedSize(kIconSize, kIconSize);
    logo_->setPixmap(icons::vardant_logo_pixmap(kIconSize));
    row->addWidget(logo_);

    title_label_ = new QLabel(QStringLiteral("Vardant"), this);
    title_label_->setObjectName(QStringLiteral("titleLabel"));
    row->addWidget(title_label_);

    update_btn_ = new UpdateButton(this);
    update_btn_->hide();
    connect(update_btn_, &QPushButton::clicked, this, &CustomTitleBar::update_clicked);
    row->addWidget(update_btn_);
    row->addStretch();

    back_btn_ = bar_button("backButton", kNavButtonWidth, this);
    back_btn_->setToolTip(QStringLiteral("Back"));
    back_btn_->setIconSize(QSize(kIconSize, kIconSize));
    connect(back_btn_, &QPushButton::clicked, this, &CustomTitleBar::back_clicked);
    row->addWidget(back_btn_);
    forward_btn_ = bar_button("forwardButton", kNavButtonWidth, this);
    forward_btn_->setToolTip(QStringLiteral("Forward"));
    forward_btn_->setIconSize(QSize(kIconSize, kIconSize));
    connect(forward_btn_, &QPushButton::clicked, this, &CustomTitleBar::forward_clicked);
    row->addWidget(forward_btn_);
    set_nav_enabled(false, false);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("titleSearch"));
    search_->setPlaceholderText(QStringLiteral("Search Vardant..."));
    search_->setFixedHeight(kSearchHeight);
    search_->setMinimumWidth(SEARCH_MIN_WIDTH);
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, &CustomTitleBar::on_search_text_changed);
    row->addWidget(search_);
    row->addStretch();

    min_btn_ = bar_button("minimizeButton", kWindowButtonWidth, this);
    min_btn_->setText(QStringLiteral("\u2014"));
    connect(min_btn_, &QPushButton::clicked, this, [this] { this->window()->showMinimized(); });
    row->addWidget(min_btn_);
    max_btn_ = bar_button("maximizeButton", kWindowButtonWidth, this);
    max_btn_->setText(kMaximizeGlyph);
    connect(max_btn_, &QPushButton::clicked, this, &CustomTitleBar::toggle_maximize);
    row->addWidget(max_btn_);
    close_btn_ = bar_button("closeButton", kWindowButtonWidth, this);
    close_btn_->setText(QStringLiteral("\u2715"));
    connect(close_btn_, &QPushButton::clicked, this, [this] { this->window()->close(); });
    row->addWidget(close_btn_);

    search_timer_.setSingleShot(true);
    search_timer_.setInterval(timing_.search_debounce);
    connect(&search_timer_, &QTimer::timeout, this, &CustomTitleBar::perform_search);

    search_popup_ = new SearchResultsPopup(this);
    search_popup_->installEventFilter(this);
    // The popup is closed before the signal goes on, here and in the two handlers below, so a
    // listener that moves the focus back to the field finds the re-show already suppressed.
    connect(search_popup_, &SearchResultsPopup::search_submitted, this, [this](const QString& query) {
        close_popup_for_choice();
        emit search_submitted(query, last_scored_);
    });
    connect(search_popup_, &SearchResultsPopup::result_selected, this, [this](const Json& record) {
        close_popup_for_choice();
        emit result_selected(record);
    });
    connect(search_popup_, &SearchResultsPopup::create_requested, this, [this](const QString& path) {
        close_popup_for_choice();
        emit create_requested(path);
    });
    // An empty array and not null, so a submit before the first search still hands listeners a
    // list.
    last_scored_ = Json::array();
}

// Workers still running keep only a guarded pointer to the bar; their results
// are dropped once it is gone.
CustomTitleBar::~CustomTitleBar() = default;

void CustomTitleBar::set_nav_enabled(bool back, bool forward) {
    const auto tint = [](QPushButton* button, const char* shape, bool enabled) {
        button->setEnabled(enabled);
        const char* color = enabled ? theme::TEXT_MUTED : theme::DISABLED;
        // The tint is the whole disabled look: Qt's own greying of disabled icons would change it.
        const QPixmap pixmap =
            icons::svg_pixmap(QString::fromLatin1(shape), QString::fromLatin1(color), kIconSize);
        QIcon icon;
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Disabled);
        button->setIcon(icon);
    };
    tint(back_btn_, icons::ARROW_LEFT, back);
    tint(forward_btn_, icons::ARROW_RIGHT, forward);
}

void CustomTitleBar::show_update_available(const QString& version) {
    update_btn_->setToolTip(plain_tooltip(QStringLiteral("Update available: v") + version));
    update_btn_->show();
}

void CustomTitleBar::hide_update_indicator() { update_btn_->hide(); }

void CustomTitleBar::update_maximize_icon() {
    max_btn_->setText(window()->isMaximized() ? kRestoreGlyph : kMaximizeGlyph);
}

void CustomTitleBar::toggle_maximize() {
    QWidget* host = window();
    if (host->isMaximized())
        host->showNormal();
    else
        host->showMaximized();
}

// Runs on the release of a drag. The top edge is tested first, so a corner maximises instead of
// filling half. availableGeometry() leaves out a taskbar, and its left and top offsets matter on a
// second screen: an area starting at x 1920 and 1920 wide puts the right half at 1920 + 960 =
// 2880.
void CustomTitleBar::try_snap(const QPoint& global_point) {
    QWidget* host = window();
    QScreen* screen = QGuiApplication::screenAt(global_point);
    if (screen == nullptr || host->isMaximized()) return;
    const QRect area = screen->availableGeometry();
    const int half = area.width() / 2;
    if (global_point.y() <= area.top() + SNAP_THRESHOLD) {
        // Remembered before the window changes, so that dragging it out of the maximised state can
        // give back its old size.
        pre_snap_geometry_ = host->geometry();
        host->showMaximized();
    } else if (global_point.x() <= area.left() + SNAP_THRESHOLD) {
        pre_snap_geometry_ = host->geometry();
        host->setGeometry(area.left(), area.top(), half, area.height());
    } else if (global_point.x() >= area.right() - SNAP_THRESHOLD) {
        pre_snap_geometry_ = host->geometry();
        host->setGeometry(area.left() + half, area.top(), half, area.height());
    }
}

// A share of the window's width, not of the bar's, rounded down and never below SEARCH_MIN_WIDTH.
void CustomTitleBar::update_search_width() {
    const int share = static_cast<int>(std::floor(window()->width() * SEARCH_WIDTH_RATIO));
    search_->setFixedWidth(std::max(SEARCH_MIN_WIDTH, share));
}

// Works in global coordinates, as the popup is a window of its own. With the field's lower edge at
// y 30 the popup starts at 32; on a screen whose last row is 1079 it may grow to 1079 - 32 - 8 =
// 1039 pixels.
void CustomTitleBar::position_popup() {
    const QPoint top_left = search_->mapToGlobal(search_->rect().bottomLeft()) + QPoint(0, kPopupGap);
    int max_height = kPopupHeightWithoutScreen;
    if (const QScreen* screen = search_->screen()) {
        max_height = screen->availableGeometry().bottom() - top_left.y() - kPopupScreenMargin;
    }
    search_popup_->move(top_left);
    search_popup_->show_popup(max_height, search_->width());
}

void CustomTitleBar::on_search_text_changed(const QString& text) {
    if (char_count(text.trimmed()) < kMinQueryLength) {
        search_popup_->hide();
        search_timer_.stop();
        // A search still under way was for a text that is gone; its results
        // must not bring the popup back.
        ++search_version_;
        return;
    }
    // start() on a running timer begins the wait anew: with the default 300 ms, keys at 0, 100 and
    // 250 ms lead to one search at 550 ms.
    search_timer_.start();
}

void CustomTitleBar::perform_search() {
    const QString query = search_->text().trimmed();
    if (char_count(query) < kMinQueryLength || !data_client_) {
        search_popup_->hide();
        return;
    }
    // Each search takes the next number. If "map" got 4 and "maps" got 5, the answer to 4 is
    // thrown away in on_search_results(), whichever arrives first.
    const int version = ++search_version_;
    const QPointer<CustomTitleBar> receiver(this);
    search_worker_ = start_thread(
        "title-search",
        [client = data_client_, text = query.toStdString(), query, version, receiver] {
            Json results = client->search(text);
            // Back to the GUI thread: ranking and widgets are touched only there, and the guarded
            // pointer is tested there too, so the bar cannot vanish between test and call.
            vardant::post_to_gui([receiver, results = std::move(results), query, version] {
                if (receiver) receiver->on_search_results(results, query, version);
            });
        },
        /*daemon=*/true);
}

void CustomTitleBar::on_search_results(const Json& results, const QString& query, int version) {
    if (version != search_version_) return;
    // The ranked list, not the raw results, is stored as well as shown, so a later submit hands on
    // the same order.
    last_scored_ = rank_by_name(results, query.toStdString());
    search_popup_->set_results(last_scored_, query);
    position_popup();
    watch_window();
}

// Filters the top-level window the bar sits in now and lets go of the former one, so one host
// window is watched at a time. Called after results are shown, it returns at once when the window
// is unchanged.
void CustomTitleBar::watch_window() {
    QWidget* host = window();
    if (watched_window_ == host) return;
    if (watched_window_) watched_window_->removeEventFilter(this);
    host->installEventFilter(this);
    watched_window_ = host;
}

// Runs focus_loss_hide after the field lost the focus and decides by what holds then: a field that
// has the focus again keeps the popup, and so does a cursor over it, as a click or scroll there
// may be in progress.
void CustomTitleBar::maybe_hide_popup() {
    if (search_->hasFocus()) return;
    if (search_popup_->isVisible() && search_popup_->geometry().contains(QCursor::pos())) return;
    search_popup_->hide();
}

// The flag is used up by the next FocusIn of the field, which would otherwise bring the list back
// right after a choice.
void CustomTitleBar::close_popup_for_choice() {
    suppress_reshow_ = true;
    search_popup_->hide();
}

// True means the key is used up and the field never sees it. A visible popup decides alone; with
// it hidden, only Enter or Return with a long enough text is taken, and submits without waiting
// for the debounce.
bool CustomTitleBar::on_search_key(QKeyEvent* event) {
    if (search_popup_->isVisible()) return search_popup_->handle_key(event->key());
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    const QString query = search_->text().trimmed();
    if (char_count(query) < kMinQueryLength) return false;
    search_popup_->hide();
    emit search_submitted(query, last_scored_);
    return true;
}

bool CustomTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_) {
        switch (event->type()) {
            case QEvent::KeyPress:
                return on_search_key(static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn:
                // After the click that gave the focus has placed the cursor.
                QTimer::singleShot(0, search_, &QLineEdit::selectAll);
                // The last list is shown again without a new search, unless a choice has just
                // closed it.
                if (suppress_reshow_) {
                    suppress_reshow_ = false;
                } else if (!last_scored_.empty() && char_count(search_->text()) >= kMinQueryLength) {
                    position_popup();
                }
                break;
            case QEvent::FocusOut:
                QTimer::singleShot(timing_.focus_loss_hide, this, &CustomTitleBar::maybe_hide_popup);
                break;
            default:
                break;
        }
        return false;
    }
    if (watched == search_popup_ && event->type() == QEvent::WindowActivate) {
        // The popup never keeps the keyboard: the field's window gets it back.
        window()->activateWindow();
        return false;
    }
    if (watched == watched_window_) {
        switch (event->type()) {
            case QEvent::WindowDeactivate:
                // Some window systems activate any window that is shown; the
                // popup taking the activation is no reason to close it.
                if (QApplication::activeWindow() == search_popup_) break;
                search_->clearFocus();
                search_popup_->hide();
                break;
            // The popup was placed at fixed screen coordinates and does not follow the window, so
            // it is closed instead.
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                search_popup_->hide();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CustomTitleBar::mousePressEvent(QMouseEvent* event) {
    // Children (logo, title, buttons, field) never start a drag, even those
    // that pass their presses on.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) != nullptr) {
        event->ignore();
        return;
    }
    // The cursor's offset from the window frame's corner. A press at (500, 12) on a window at
    // (400, 0) stores (100, 12); a move to (520, 40) then puts the window at (420, 28).
    drag_pos_ = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    event->accept();
}

void CustomTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !drag_pos_) return QWidget::mouseMoveEvent(event);
    QWidget* host = window();
    const QPoint global = event->globalPosition().toPoint();
    if (host->isMaximized()) {
        // Out of maximisation under the cursor, at the same relative x.
        const double share = width() == 0 ? 0.5 : event->position().x() / width();
        // The share is taken before this call, which narrows the bar. At x 1440 of 1920 it is
        // 0.75, so a window restored to 1000 pixels starts 750 to the left of the cursor.
        host->showNormal();
        // The size is given back once; the position comes from the cursor and not from the stored
        // geometry.
        if (pre_snap_geometry_) {
            host->resize(pre_snap_geometry_->size());
            pre_snap_geometry_.reset();
        }
        host->move(static_cast<int>(global.x() - host->width() * share), global.y() - drag_pos_->y());
        // Measured anew from where the window now stands, so the next move takes the plain branch
        // without a jump.
        drag_pos_ = global - host->frameGeometry().topLeft();
    } else {
        host->move(global - *drag_pos_);
    }
    event->accept();
}

void CustomTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    // drag_pos_ is set only by a press on the bare bar, so a release after a press on a child does
    // not snap.
    if (event->button() == Qt::LeftButton && drag_pos_) {
        try_snap(event->globalPosition().toPoint());
        drag_pos_.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Two quick clicks on a button or the logo must not maximise the window.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) != nullptr) {
        event->ignore();
        return;
    }
    toggle_maximize();
    event->accept();
}

void CustomTitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update_search_width();
}

// A plain QWidget subclass shows the background and border of #titleBar only when it draws
// PE_Widget itself.
void CustomTitleBar::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace vardant::ui
