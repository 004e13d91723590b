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
constexpr int kMinQueryLength = 2;

const QString kRestoreGlyph = QStringLiteral("\u2750");
const QString kMaximizeGlyph = QStringLiteral("\u25a1");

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

    _logo = new QLabel(this);
    _logo->setObjectName(QStringLiteral("titleLogo"));
    _logo->setFixedSize(kIconSize, kIconSize);
    _logo->setPixmap(icons::vardant_logo_pixmap(kIconSize));
    row->addWidget(_logo);

    _title_label = new QLabel(QStringLiteral("Vardant"), this);
    _title_label->setObjectName(QStringLiteral("titleLabel"));
    row->addWidget(_title_label);

    _update_btn = new UpdateButton(this);
    _update_btn->hide();
    connect(_update_btn, &QPushButton::clicked, this, &CustomTitleBar::update_clicked);
    row->addWidget(_update_btn);
    row->addStretch();

    _back_btn = bar_button("backButton", kNavButtonWidth, this);
    _back_btn->setToolTip(QStringLiteral("Back"));
    _back_btn->setIconSize(QSize(kIconSize, kIconSize));
    connect(_back_btn, &QPushButton::clicked, this, &CustomTitleBar::back_clicked);
    row->addWidget(_back_btn);
    _forward_btn = bar_button("forwardButton", kNavButtonWidth, this);
    _forward_btn->setToolTip(QStringLiteral("Forward"));
    _forward_btn->setIconSize(QSize(kIconSize, kIconSize));
    connect(_forward_btn, &QPushButton::clicked, this, &CustomTitleBar::forward_clicked);
    row->addWidget(_forward_btn);
    set_nav_enabled(false, false);

    _search = new QLineEdit(this);
    _search->setObjectName(QStringLiteral("titleSearch"));
    _search->setPlaceholderText(QStringLiteral("Search Vardant..."));
    _search->setFixedHeight(kSearchHeight);
    _search->setMinimumWidth(SEARCH_MIN_WIDTH);
    _search->installEventFilter(this);
    connect(_search, &QLineEdit::textChanged, this, &CustomTitleBar::_on_search_text_changed);
    row->addWidget(_search);
    row->addStretch();

    _min_btn = bar_button("minimizeButton", kWindowButtonWidth, this);
    _min_btn->setText(QStringLiteral("\u2014"));
    connect(_min_btn, &QPushButton::clicked, this, [this] { this->window()->showMinimized(); });
    row->addWidget(_min_btn);
    _max_btn = bar_button("maximizeButton", kWindowButtonWidth, this);
    _max_btn->setText(kMaximizeGlyph);
    connect(_max_btn, &QPushButton::clicked, this, &CustomTitleBar::_toggle_maximize);
    row->addWidget(_max_btn);
    _close_btn = bar_button("closeButton", kWindowButtonWidth, this);
    _close_btn->setText(QStringLiteral("\u2715"));
    connect(_close_btn, &QPushButton::clicked, this, [this] { this->window()->close(); });
    row->addWidget(_close_btn);

    _search_timer.setSingleShot(true);
    _search_timer.setInterval(timing_.search_debounce);
    connect(&_search_timer, &QTimer::timeout, this, &CustomTitleBar::_perform_search);

    _search_popup = new SearchResultsPopup(this);
    _search_popup->installEventFilter(this);
    connect(_search_popup, &SearchResultsPopup::search_submitted, this, [this](const QString& query) {
        _close_popup_for_choice();
        emit search_submitted(query, _last_scored);
    });
    connect(_search_popup, &SearchResultsPopup::result_selected, this, [this](const Json& record) {
        _close_popup_for_choice();
        emit result_selected(record);
    });
    connect(_search_popup, &SearchResultsPopup::create_requested, this, [this](const QString& path) {
        _close_popup_for_choice();
        emit create_requested(path);
    });
    _last_scored = Json::array();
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
    tint(_back_btn, icons::ARROW_LEFT, back);
    tint(_forward_btn, icons::ARROW_RIGHT, forward);
}

void CustomTitleBar::show_update_available(const QString& version) {
    _update_btn->setToolTip(plain_tooltip(QStringLiteral("Update available: v") + version));
    _update_btn->show();
}

void CustomTitleBar::hide_update_indicator() { _update_btn->hide(); }

void CustomTitleBar::update_maximize_icon() {
    _max_btn->setText(window()->isMaximized() ? kRestoreGlyph : kMaximizeGlyph);
}

void CustomTitleBar::_toggle_maximize() {
    QWidget* host = window();
    if (host->isMaximized())
        host->showNormal();
    else
        host->showMaximized();
}

void CustomTitleBar::_try_snap(const QPoint& global_point) {
    QWidget* host = window();
    QScreen* screen = QGuiApplication::screenAt(global_point);
    if (screen == nullptr || host->isMaximized()) return;
    const QRect area = screen->availableGeometry();
    const int half = area.width() / 2;
    if (global_point.y() <= area.top() + SNAP_THRESHOLD) {
        _pre_snap_geometry = host->geometry();
        host->showMaximized();
    } else if (global_point.x() <= area.left() + SNAP_THRESHOLD) {
        _pre_snap_geometry = host->geometry();
        host->setGeometry(area.left(), area.top(), half, area.height());
    } else if (global_point.x() >= area.right() - SNAP_THRESHOLD) {
        _pre_snap_geometry = host->geometry();
        host->setGeometry(area.left() + half, area.top(), half, area.height());
    }
}

void CustomTitleBar::_update_search_width() {
    const int share = static_cast<int>(std::floor(window()->width() * SEARCH_WIDTH_RATIO));
    _search->setFixedWidth(std::max(SEARCH_MIN_WIDTH, share));
}

void CustomTitleBar::_position_popup() {
    const QPoint top_left = _search->mapToGlobal(_search->rect().bottomLeft()) + QPoint(0, kPopupGap);
    int max_height = kPopupHeightWithoutScreen;
    if (const QScreen* screen = _search->screen()) {
        max_height = screen->availableGeometry().bottom() - top_left.y() - kPopupScreenMargin;
    }
    _search_popup->move(top_left);
    _search_popup->show_popup(max_height, _search->width());
}

void CustomTitleBar::_on_search_text_changed(const QString& text) {
    if (char_count(text.trimmed()) < kMinQueryLength) {
        _search_popup->hide();
        _search_timer.stop();
        // A search still under way was for a text that is gone; its results
        // must not bring the popup back.
        ++_search_version;
        return;
    }
    _search_timer.start();
}

void CustomTitleBar::_perform_search() {
    const QString query = _search->text().trimmed();
    if (char_count(query) < kMinQueryLength || !data_client_) {
        _search_popup->hide();
        return;
    }
    const int version = ++_search_version;
    const QPointer<CustomTitleBar> receiver(this);
    _search_worker = start_thread(
        "title-search",
        [client = data_client_, text = query.toStdString(), query, version, receiver] {
            Json results = client->search(text);
            vardant::post_to_gui([receiver, results = std::move(results), query, version] {
                if (receiver) receiver->_on_search_results(results, query, version);
            });
        },
        /*daemon=*/true);
}

void CustomTitleBar::_on_search_results(const Json& results, const QString& query, int version) {
    if (version != _search_version) return;
    _last_scored = rank_by_name(results, query.toStdString());
    _search_popup->set_results(_last_scored, query);
    _position_popup();
    _watch_window();
}

void CustomTitleBar::_watch_window() {
    QWidget* host = window();
    if (_watched_window == host) return;
    if (_watched_window) _watched_window->removeEventFilter(this);
    host->installEventFilter(this);
    _watched_window = host;
}

void CustomTitleBar::_maybe_hide_popup() {
    if (_search->hasFocus()) return;
    if (_search_popup->isVisible() && _search_popup->geometry().contains(QCursor::pos())) return;
    _search_popup->hide();
}

void CustomTitleBar::_close_popup_for_choice() {
    _suppress_reshow = true;
    _search_popup->hide();
}

bool CustomTitleBar::_on_search_key(QKeyEvent* event) {
    if (_search_popup->isVisible()) return _search_popup->handle_key(event->key());
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
    const QString query = _search->text().trimmed();
    if (char_count(query) < kMinQueryLength) return false;
    _search_popup->hide();
    emit search_submitted(query, _last_scored);
    return true;
}

bool CustomTitleBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _search) {
        switch (event->type()) {
            case QEvent::KeyPress:
                return _on_search_key(static_cast<QKeyEvent*>(event));
            case QEvent::FocusIn:
                // After the click that gave the focus has placed the cursor.
                QTimer::singleShot(0, _search, &QLineEdit::selectAll);
                if (_suppress_reshow) {
                    _suppress_reshow = false;
                } else if (!_last_scored.empty() && char_count(_search->text()) >= kMinQueryLength) {
                    _position_popup();
                }
                break;
            case QEvent::FocusOut:
                QTimer::singleShot(timing_.focus_loss_hide, this, &CustomTitleBar::_maybe_hide_popup);
                break;
            default:
                break;
        }
        return false;
    }
    if (watched == _search_popup && event->type() == QEvent::WindowActivate) {
        // The popup never keeps the keyboard: the field's window gets it back.
        window()->activateWindow();
        return false;
    }
    if (watched == _watched_window) {
        switch (event->type()) {
            case QEvent::WindowDeactivate:
                // Some window systems activate any window that is shown; the
                // popup taking the activation is no reason to close it.
                if (QApplication::activeWindow() == _search_popup) break;
                _search->clearFocus();
                _search_popup->hide();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::WindowStateChange:
                _search_popup->hide();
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
    _drag_pos = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
    event->accept();
}

void CustomTitleBar::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !_drag_pos) return QWidget::mouseMoveEvent(event);
    QWidget* host = window();
    const QPoint global = event->globalPosition().toPoint();
    if (host->isMaximized()) {
        // Out of maximisation under the cursor, at the same relative x.
        const double share = width() == 0 ? 0.5 : event->position().x() / width();
        host->showNormal();
        if (_pre_snap_geometry) {
            host->resize(_pre_snap_geometry->size());
            _pre_snap_geometry.reset();
        }
        host->move(static_cast<int>(global.x() - host->width() * share), global.y() - _drag_pos->y());
        _drag_pos = global - host->frameGeometry().topLeft();
    } else {
        host->move(global - *_drag_pos);
    }
    event->accept();
}

void CustomTitleBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && _drag_pos) {
        _try_snap(event->globalPosition().toPoint());
        _drag_pos.reset();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CustomTitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) != nullptr) {
        event->ignore();
        return;
    }
    _toggle_maximize();
    event->accept();
}

void CustomTitleBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _update_search_width();
}

void CustomTitleBar::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace vardant::ui
