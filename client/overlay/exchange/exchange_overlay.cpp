/*
 * Builds the floating exchange window and handles the mouse input that moves, collapses and
 * resizes it. The five views live in one ExchangeViews object: the tab, filter and order book
 * methods forward to it, and pointers such as search and item_tree are shortcuts into its Browse
 * view. A press records where the cursor went down, and the release then decides whether it was a
 * click on the title bar or a drag. The grip resizes the window directly and reports once at the
 * end, so the config is written once per drag. Showing and hiding go through set_wants_visible,
 * which keeps the views and their last dialog in step with the window.
 */
#include "client/overlay/exchange/exchange_overlay.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "client/api/vardant_client.h"
#include "client/core/clock.h"
#include "client/core/config.h"
#include "client/exchange/exchange_store.h"
#include "client/exchange/favourites_store.h"
#include "client/exchange/order_utils.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/icons.h"
#include "client/ui/pages/exchange/exchange_browse_view.h"
#include "client/ui/pages/exchange/exchange_dialog_frame.h"
#include "client/ui/pages/exchange/exchange_item_model.h"
#include "client/ui/pages/exchange/exchange_look.h"
#include "client/ui/pages/exchange/exchange_order_book.h"
#include "client/ui/pages/exchange/exchange_views.h"

namespace vardant::overlay {

namespace {

constexpr int kGripSize = 16;
constexpr int kGripMargin = 2;

// Mouse events pass through these labels to the title bar, which leaves them to the overlay's own
// press and release handlers. A press on the icon or the text thus counts as one on the bar.
QLabel* passive_label(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

}  // namespace

ResizeGrip::ResizeGrip(QWidget* window) : QWidget(window) {
    setFixedSize(kGripSize, kGripSize);
    setCursor(Qt::SizeFDiagCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The three strokes are parallel diagonals that get shorter towards the corner. Their coordinates
// are fixed for a 16 pixel square, so a change of kGripSize needs new ones.
void ResizeGrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(ui::TEXT_DIM), 1.5));
    painter.drawLine(QPointF(14, 2), QPointF(2, 14));
    painter.drawLine(QPointF(14, 7), QPointF(7, 14));
    painter.drawLine(QPointF(14, 12), QPointF(12, 14));
}

// Global coordinates are used because the grip itself moves along with the corner during the drag,
// which would shift local ones under the cursor.
void ResizeGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    press_ = event->globalPosition().toPoint();
    start_size_ = window()->size();
    event->accept();
}

void ResizeGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!press_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint moved = event->globalPosition().toPoint() - *press_;
    // The new size comes from the size at the press plus the whole distance moved, so clamping
    // never builds up an error. From 600x450, a move of (-200, 30) gives 500x480. The resize also
    // reaches the overlay's resizeEvent, which puts the grip back into the corner.
    window()->resize(std::max(ExchangeOverlay::MIN_WIDTH, start_size_.width() + moved.x()),
                     std::max(ExchangeOverlay::MIN_HEIGHT, start_size_.height() + moved.y()));
    event->accept();
}

// Only a drag that began with a left press on the grip is reported; without one there is nothing
// to save.
void ResizeGrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!press_) return;
    press_.reset();
    event->accept();
    emit resize_finished();
}

// Without a dialog port in the arguments the window makes and owns one; a port that is passed in
// stays the caller's and is only borrowed.
ExchangeOverlay::ExchangeOverlay(const ExchangeOverlayArgs& args)
    : OverlayWidget(
          {args.config, args.config_path, "exchange_overlay_position", args.manager, args.file_ops}),
      own_dialogs_(args.dialogs ? nullptr : std::make_unique<ui::QtDialogPort>()) {
    setWindowTitle("Vardant Exchange");
    // A stored size below the least one is raised per side: 300x900 opens as 500x900.
    const auto stored = config_.exchange_overlay_size();
    resize(std::max<int>(MIN_WIDTH, int(stored[0])), std::max<int>(MIN_HEIGHT, int(stored[1])));

    // The base's sheet has no selector, so its padding would reach every child.
    container_->setObjectName("exchangePanel");
    container_->setStyleSheet(
        "QWidget#exchangePanel { background-color: rgba(20, 20, 30, 180); border-radius: 8px; }");
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // At the top also while the body is collapsed: the window keeps its size.
    layout->addWidget(build_title_bar(), 0, Qt::AlignTop);

    body = new QWidget(container_);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    // The views are made in the body and styled from it: a filled widget
    // moved, or given a style sheet of its own, is restyled whole.
    body->setStyleSheet(
        QStringLiteral("QStackedWidget#exchangeViews { background: %1; }").arg(ui::CONTENT_BG));
    // Made before the views because they take it by reference. It turns their request to open an
    // entity into this window's signal and hands them this window as a widget.
    host_ = std::make_unique<ui::ExchangeViewsCallbacks>(
        [this](const Json& entity) { emit open_entity(entity); }, [this]() -> QWidget* { return this; });
    views = new ui::ExchangeViews(
        {ui::ExchangeLook::overlay(), *host_, args.store, args.favourites,
         args.dialogs ? *args.dialogs : *own_dialogs_, args.clock ? *args.clock : system_clock()},
        body);
    body_layout->addWidget(views->tabs);
    views->stack->setObjectName("exchangeViews");
    body_layout->addWidget(views->stack, 1);
    layout->addWidget(body, 1);
    // These pointers belong to the Browse view and are valid only as long as the views exist.
    search = views->browse->search;
    category = views->browse->category;
    item_tree = views->browse->item_tree;
    item_model = views->browse->item_model;
    browse_pages = views->browse;
    order_book = views->browse->order_book;
    connect(views, &ui::ExchangeViews::dialog_opened, this,
            [this](ui::ExchangeDialogFrame* dialog) { remember_dialog(dialog); });

    grip = new ResizeGrip(this);
    connect(grip, &ResizeGrip::resize_finished, this, [this] { save_size(); });
    place_grip();
}

// Members are destroyed before the QWidget base deletes its children, so leaving the views to
// their parent would free the callbacks and an owned dialog port first.
ExchangeOverlay::~ExchangeOverlay() {
    // Before the host and the dialog port it refers to.
    delete views;
}

QWidget* ExchangeOverlay::build_title_bar() {
    title_bar = new QWidget(container_);
    title_bar->setObjectName("exchangeTitleBar");
    title_bar->setFixedHeight(TITLE_H);
    title_bar->setStyleSheet(
        QStringLiteral("QWidget#exchangeTitleBar { background: %1; border-top-left-radius: 8px;"
                       " border-top-right-radius: 8px; }")
            .arg(ui::TITLE_BG));
    auto* row = new QHBoxLayout(title_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    QLabel* icon = passive_label(title_bar);
    icon->setPixmap(ui::icons::svg_icon(ui::icons::EXCHANGE, ui::ACCENT, 14).pixmap(14, 14));
    row->addWidget(icon);
    QLabel* title = passive_label(title_bar);
    title->setText("Exchange");
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ui::ACCENT));
    title->setMinimumHeight(20);
    row->addWidget(title, 1);
    close_button = new QPushButton(title_bar);
    close_button->setFixedSize(18, 18);
    close_button->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, ui::TEXT_DIM, 14));
    close_button->setIconSize(QSize(14, 14));
    close_button->setStyleSheet(ui::TITLE_BTN_STYLE);
    close_button->setCursor(Qt::PointingHandCursor);
    close_button->setToolTip("Close");
    // The button withdraws the wish to be visible instead of closing the widget, so the views and
    // an open dialog are told as well.
    connect(close_button, &QPushButton::clicked, this, [this] { set_wants_visible(false); });
    row->addWidget(close_button);
    return title_bar;
}

void ExchangeOverlay::filter_items() { views->filter_items(); }

void ExchangeOverlay::set_tab(int index) { views->set_tab(index); }

int ExchangeOverlay::active_tab() const { return views->active_tab(); }

bool ExchangeOverlay::polling_registered() const { return views->polling_registered(); }

void ExchangeOverlay::update_auth_visibility() { views->update_auth_visibility(); }

void ExchangeOverlay::show_order_book(int64_t item_id) { views->show_order_book(item_id); }

// Asks for the body's own hidden flag, so an expanded body counts as visible even while the whole
// window is hidden.
bool ExchangeOverlay::body_visible() const { return !body->isHidden(); }

void ExchangeOverlay::set_wants_visible(bool visible) {
    OverlayWidget::set_wants_visible(visible);
    // The views count only changes of the wish, so a repeated one registers nothing more.
    views->set_wanted(visible, true);
    if (visible) {
        ui::ExchangeDialogFrame* dialog = views->last_dialog();
        // Only a dialog that was hidden along with the window comes back; one that was already
        // hidden before stays so.
        if (dialog && dialog_hidden_with_window_ && !dialog->isVisible()) dialog->show();
        dialog_hidden_with_window_ = false;
    } else {
        ui::ExchangeDialogFrame* dialog = views->last_dialog();
        // A repeated hide finds the dialog no longer visible and leaves the flag set, so the next
        // show still restores it.
        if (dialog && dialog->isVisible()) {
            dialog->hide();
            dialog_hidden_with_window_ = true;
        }
    }
}

void ExchangeOverlay::remember_dialog(ui::ExchangeDialogFrame* dialog) {
    views->remember_dialog(dialog);
    // The flag speaks of the remembered dialog, so it must not carry over from the one before.
    dialog_hidden_with_window_ = false;
}

void ExchangeOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    click_origin_ = event->globalPosition().toPoint();
    // Remembered for the release, which may happen elsewhere; drag_pos_ gets the cursor's offset
    // from the window's corner only for a press in the title bar.
    click_in_title_ = event->position().y() <= TITLE_H;
    if (click_in_title_)
        drag_pos_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    else
        drag_pos_.reset();
    event->accept();
}

void ExchangeOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // Copied and cleared before the early returns, so no release leaves an old origin behind for
    // the next one.
    const std::optional<QPoint> origin = click_origin_;
    click_origin_.reset();
    OverlayWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !origin || !click_in_title_) return;
    // Less than 5 pixels of movement, across plus down, is a click: (3, 1) toggles the body, (3,
    // 2) counts as a drag.
    if ((event->globalPosition().toPoint() - *origin).manhattanLength() >= 5) return;
    body->setVisible(body->isHidden());
    place_grip();
}

void ExchangeOverlay::resizeEvent(QResizeEvent* event) {
    OverlayWidget::resizeEvent(event);
    place_grip();
}

void ExchangeOverlay::place_grip() {
    // A resize event can arrive before the constructor has made the grip.
    if (!grip) return;
    // In a 500x400 window the grip lands at (482, 382). Raising it keeps it above the container,
    // which would otherwise be able to cover it.
    grip->move(width() - kGripSize - kGripMargin, height() - kGripSize - kGripMargin);
    grip->raise();
}

// Reached only from the grip's release, so a size set by code is not written until the user next
// drags the grip.
void ExchangeOverlay::save_size() {
    config_.set_exchange_overlay_size({width(), height()});
    save_config(config_, config_path_, *file_ops_);
}

}  // namespace vardant::overlay
