// The window's frame: construction order, initial geometry and the remembered
// screen, the resize grips, the first show, closing to the tray, and the
// application-wide press filter.
#include "client/ui/shell/main_window.h"

#include "client/chat_parser/chat_records.h"
#include "client/core/app_services.h"
#include "client/core/config.h"
#include "client/core/event_bus.h"
#include "client/core/gui_handoff.h"
#include "client/core/logger.h"
#include "client/notifications/manager.h"
#include "client/platform/desktop_shell.h"
#include "client/platform/qt/qt_url_opener.h"
#include "client/ui/app_signals.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/icons.h"
#include "client/ui/shell/sidebar.h"
#include "client/ui/shell/status_bar.h"
#include "client/ui/shell/title_bar.h"
#include "client/ui/shell/tray_port.h"
#include "client/ui/shell/update_flow_state.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace vardant::ui {

namespace {

// Corners are tested before single sides because a corner carries two flags: tested the other way
// round, top-left would match the left side and get the horizontal cursor. Opposite corners share
// a diagonal. What is left at the end is the top or bottom edge alone.
Qt::CursorShape grip_cursor(Qt::Edges edges) {
    const bool top = edges & Qt::TopEdge;
    const bool bottom = edges & Qt::BottomEdge;
    const bool left = edges & Qt::LeftEdge;
    const bool right = edges & Qt::RightEdge;
    if ((top && left) || (bottom && right)) return Qt::SizeFDiagCursor;
    if ((top && right) || (bottom && left)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

// The equality test is needed because isAncestorOf is false for the widget itself. A null
// container holds nothing, so callers may pass a panel or button that does not exist yet.
bool is_inside(const QWidget* widget, const QWidget* container) {
    return container && (widget == container || container->isAncestorOf(widget));
}

}  // namespace

ResizeGrip::ResizeGrip(Qt::Edges edges, QWidget* parent) : QWidget(parent), edges_(edges) {
    // The grips lie over the window's content, so they must paint no background of their own or
    // they would show as bars along the edges.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setCursor(grip_cursor(edges));
}

void ResizeGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A hook takes the place of the native request. Without one, the native handle is null until
    // the window has been created, and the press is then accepted without effect.
    if (resize_hook_)
        resize_hook_(edges_);
    else if (QWindow* handle = window()->windowHandle())
        handle->startSystemResize(edges_);
    event->accept();
}

MainWindow::MainWindow(MainWindowArgs args, QWidget* parent)
    : QWidget(parent),
      own_url_opener_(args.url_opener ? nullptr : std::make_unique<platform::QtUrlOpener>()),
      own_desktop_shell_(args.desktop_shell ? nullptr : platform::make_desktop_shell()),
      own_dialogs_(args.dialogs ? nullptr : std::make_unique<QtDialogPort>()),
      services_(args.services),
      config_path_(std::move(args.config_path)),
      signals_(args.app_signals),
      url_opener_(args.url_opener ? *args.url_opener : *own_url_opener_),
      desktop_shell_(args.desktop_shell ? *args.desktop_shell : *own_desktop_shell_),
      dialogs_(args.dialogs ? *args.dialogs : *own_dialogs_),
      update_flow_(std::make_shared<UpdateFlowState>()),
      make_tray_(std::move(args.make_tray)),
      make_sound_(args.make_sound ? std::move(args.make_sound) : qt_sound_factory()) {
    setWindowFlags(Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Vardant"));
    setWindowIcon(icons::vardant_logo_icon(32));
    setMinimumSize(960, 640);

    // The history starts at the default state, the dashboard with no sub-state, before any page is
    // built.
    nav_current_ = NavState{};
    set_initial_geometry();
    hunt_page_factory_ = args.wiring.hunt_page;
    build_content(args.wiring, args.chat_image_host);
    // Must follow build_content: it connects to a signal of the sidebar, which has to exist by
    // then.
    setup_notifications(args.timing);

    connect(&signals_, &AppSignals::api_scope_error, this, &MainWindow::on_api_scope_error);
    connect(&signals_, &AppSignals::inventory_open_wiki, this, &MainWindow::on_inventory_open_wiki);
    // The handler touches no widget itself: it copies the reason, since the error is only lent for
    // the call, and posts the rest to the GUI thread. The QPointer turns null when the window is
    // destroyed, so a post that arrives later does nothing.
    recording_stopped_ =
        std::make_unique<Subscription>(services_.bus(), chat::parser_error_event,
                                       [window = QPointer<MainWindow>(this)](const chat::ParserError& error) {
                                           post_to_gui([window, reason = error.reason] {
                                               if (window) window->on_recording_stopped(qs(reason));
                                           });
                                       });

    // The grips come after the content, so they start out above it in the stacking order.
    create_resize_grips();
}

// No timer fires while the destructor runs, so no new poll starts during the wait.
MainWindow::~MainWindow() { join_background_calls(); }

void MainWindow::join_background_calls() {
    notif_poll_.join();
    stream_poll_.join();
    for (ThreadHandle& refresh : markup_refreshes_) refresh.join();
}

// A saved centre that lies on none of the present screens, for example after a monitor was
// unplugged, falls through to the primary screen. The available area leaves out space the system
// reserves, such as a taskbar. The result is null only when there is no screen at all.
QScreen* MainWindow::find_saved_screen(const std::optional<std::array<int64_t, 2>>& center) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (center && !screens.isEmpty()) {
        const QPoint point(static_cast<int>((*center)[0]), static_cast<int>((*center)[1]));
        for (QScreen* screen : screens) {
            if (screen->availableGeometry().contains(point)) return screen;
        }
    }
    if (QScreen* primary = QGuiApplication::primaryScreen()) return primary;
    return screens.isEmpty() ? nullptr : screens.front();
}

// Only the screen is restored, not the old position or size: the window is centred at up to 1100
// by 700. An available area of 1920 by 1040 at (0, 0) gives x = (1920 - 1100) / 2 = 410 and y =
// (1040 - 700) / 2 = 170. The area's own x and y are added so that this also works on a second
// screen.
void MainWindow::set_initial_geometry() {
    QScreen* screen = find_saved_screen(services_.settings().main_window_screen_center());
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const int width = std::min(1100, area.width());
    const int height = std::min(700, area.height());
    setGeometry(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width,
                height);
}

void MainWindow::save_geometry() {
    const QPoint center = geometry().center();
    services_.settings().set_main_window_screen_center(std::array<int64_t, 2>{center.x(), center.y()});
    save_config(services_.settings(), config_path_);
}

void MainWindow::create_resize_grips() {
    const std::array<Qt::Edges, 8> edges{
        Qt::TopEdge,
        Qt::BottomEdge,
        Qt::LeftEdge,
        Qt::RightEdge,
        Qt::TopEdge | Qt::LeftEdge,
        Qt::TopEdge | Qt::RightEdge,
        Qt::BottomEdge | Qt::LeftEdge,
        Qt::BottomEdge | Qt::RightEdge,
    };
    for (const Qt::Edges edge : edges) grips_.emplace_back(new ResizeGrip(edge, this), edge);
    update_grip_positions();
}

// Runs on each resize and window state change, which can come before the grips are made; the empty
// check covers that. A maximized window shows no grips, and the next call after it is restored
// brings them back.
void MainWindow::update_grip_positions() {
    if (grips_.empty()) return;
    if (isMaximized()) {
        for (auto& [grip, edges] : grips_) grip->hide();
        return;
    }
    const int w = width();
    const int h = height();
    const int g = GRIP;
    for (auto& [grip, edges] : grips_) {
        const bool top = edges & Qt::TopEdge;
        const bool bottom = edges & Qt::BottomEdge;
        const bool left = edges & Qt::LeftEdge;
        const bool right = edges & Qt::RightEdge;
        // Strips are shortened by one grip at each end, so they never overlap the corners. At 1100
        // by 700 with a grip of 6, the top strip is at (6, 0) and measures 1088 by 6, the right
        // strip is at (1094, 6) and measures 6 by 688, and the bottom right corner is at (1094,
        // 694).
        const int x = left ? 0 : (right ? w - g : g);
        const int y = top ? 0 : (bottom ? h - g : g);
        const int gw = (left || right) ? g : w - 2 * g;
        const int gh = (top || bottom) ? g : h - 2 * g;
        grip->setGeometry(x, y, gw, gh);
        grip->show();
        // Raised each time, so that siblings stacked above the grips since the last call do not
        // take their presses.
        grip->raise();
    }
}

void MainWindow::enable_shadow() {
    // winId() creates the native window if there is none yet.
    desktop_shell_.extend_frame_shadow(static_cast<platform::NativeWindow>(winId()));
}

// The window is shown again each time it returns from the tray, so the flag keeps the tray, the
// shadow and the filter to the first show. The filter sits on the application because a press goes
// to the child widget under the pointer, not to the window.
void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shadow_applied_) return;
    shadow_applied_ = true;
    setup_tray();
    enable_shadow();
    qApp->installEventFilter(this);
}

void MainWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (title_bar_) title_bar_->update_maximize_icon();
    update_grip_positions();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    update_grip_positions();
    if (notif_panel_ && notif_panel_->isVisible()) {
        // Keeps the panel's bottom edge on the status bar as the height changes. A panel taller
        // than the room between the bars is held at the title bar's lower edge instead of sliding
        // over it. A hidden panel needs no move: it is placed when it is next opened.
        notif_panel_->move(
            theme::SIDEBAR_WIDTH,
            std::max(theme::TITLE_BAR_HEIGHT, height() - theme::STATUS_BAR_HEIGHT - notif_panel_->height()));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (quitting_) {
        // The application is quitting: Qt closes every window first, and a
        // refusal here would stop the quit.
        event->accept();
        return;
    }
    // Refused first, so Qt does not close the window itself; the code below then decides between
    // quitting and hiding.
    event->ignore();
    // Hidden without a tray icon, the window could be brought back only by a
    // second start: then the close button ends the program as Quit does.
    if (!tray_ || !tray_->is_available()) {
        quit();
        return;
    }
    save_geometry();
    hide();
    tray_->show_message(QStringLiteral("Vardant"),
                        QStringLiteral("Running in background. Right-click tray icon to quit."),
                        QSystemTrayIcon::Information, 2000);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp) {
        // Seen here before the application handles it, so the flag is already set when closeEvent
        // runs for the quit. Returning false lets the event go on.
        if (event->type() == QEvent::Quit) quitting_ = true;
        return false;
    }
    // Only widgets' events: the others include the events worker threads post
    // to the GUI thread's receivers.
    if (!watched->isWidgetType() || event->type() != QEvent::MouseButtonPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Presses in other top-level windows, such as dialogs, must neither hide the panel nor move
    // through the history.
    if (!widget || (widget != this && widget->window() != this)) return false;

    // The bell is left out because its own click toggles the panel: hidden here on the press, the
    // panel would be found closed by the toggle and opened again.
    if (notif_panel_ && notif_panel_->isVisible() && !is_inside(widget, notif_panel_) &&
        !is_inside(widget, sidebar_ ? sidebar_->bell_btn_ : nullptr)) {
        notif_panel_->hide();
    }
    QLineEdit* search = title_bar_ ? title_bar_->search_ : nullptr;
    // Many widgets take no focus when clicked, so without this the search field would keep the
    // keyboard after a press elsewhere.
    if (search && search->hasFocus() && widget != search) search->clearFocus();

    const auto button = static_cast<QMouseEvent*>(event)->button();
    // The side buttons are consumed, so the widget under the pointer never sees the press. Other
    // presses pass on, which means a click that hides the panel still acts on its target.
    if (button == Qt::BackButton) {
        navigate_back();
        return true;
    }
    if (button == Qt::ForwardButton) {
        navigate_forward();
        return true;
    }
    return false;
}

}  // namespace vardant::ui
