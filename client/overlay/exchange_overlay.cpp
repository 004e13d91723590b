/*
 * Builds the exchange window: a title bar above a body with a tab strip and stacked views, plus a
 * corner grip that resizes the window. Item data comes from the store, whose items_changed signal
 * leads to rebuild_items, which refills the table model and applies the search and category filter
 * again. Double-clicking a row swaps the item list for the order book, and the book's back signal
 * swaps it back. set_wants_visible starts and stops polling, requests fresh data, and hides or
 * restores the remembered dialog. The store may be null, so calls into it are guarded here.
 */
#include "client/overlay/exchange_overlay.h"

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
#include "client/overlay/exchange_dialog_frame.h"
#include "client/overlay/exchange_item_model.h"
#include "client/overlay/exchange_look.h"
#include "client/overlay/exchange_order_book.h"
#include "client/overlay/overlay_icons.h"
#include "client/ui/icons.h"

namespace vardant::overlay {

using namespace exchange_look;

namespace {

// ResizeGrip::paintEvent draws its three strokes at literal coordinates up to 14, which assume
// this size.
constexpr int kGripSize = 16;
constexpr int kGripMargin = 2;

struct TabEntry {
    const char* tooltip;
    const char* icon;
};
// The position in this array is the tab number: button i and page i share it, and _set_tab
// receives it. Moving an entry means moving its page and its case in _set_tab as well.
const std::array<TabEntry, 5> kTabs = {{{"Browse", icons::MAGNIFIER},
                                       {"Favourites", icons::STAR_FILLED},
                                       {"My Orders", icons::LIST_BULLETED},
                                       {"Inventory", ui::icons::INVENTORY},
                                       {"Trade Requests", icons::TWO_PEOPLE}}};

// Mouse events pass through the label to what lies beneath, so a press on the title's text or icon
// counts as a press on the title bar.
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

void ResizeGrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(TEXT_DIM), 1.5));
    painter.drawLine(QPointF(14, 2), QPointF(2, 14));
    painter.drawLine(QPointF(14, 7), QPointF(7, 14));
    painter.drawLine(QPointF(14, 12), QPointF(12, 14));
}

void ResizeGrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Kept in screen coordinates because the grip moves with the window's corner during the drag,
    // which would shift positions measured relative to the grip.
    _press = event->globalPosition().toPoint();
    _start_size = window()->size();
    event->accept();
}

void ResizeGrip::mouseMoveEvent(QMouseEvent* event) {
    if (!_press || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint moved = event->globalPosition().toPoint() - *_press;
    // The size comes from the size at the press plus the whole distance moved, so no error builds
    // up between events. From 800 by 600, a pointer now 30 right and 10 up gives 830 by 590;
    // either side is raised to its minimum if it falls below.
    window()->resize(std::max(ExchangeOverlay::MIN_WIDTH, _start_size.width() + moved.x()),
                     std::max(ExchangeOverlay::MIN_HEIGHT, _start_size.height() + moved.y()));
    event->accept();
}

// Ends the drag and announces it once, so the size is written to the configuration after the drag
// and not on every move.
void ResizeGrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!_press) return;
    _press.reset();
    event->accept();
    emit resize_finished();
}

ExchangeOverlay::ExchangeOverlay(const ExchangeOverlayArgs& args)
    : OverlayWidget(
          {args.config, args.config_path, "exchange_overlay_position", args.manager, args.file_ops}),
      _store(args.store),
      _favourites(args.favourites),
      _clock(args.clock ? *args.clock : system_clock()) {
    setWindowTitle("Vardant Exchange");
    const auto stored = _config.exchange_overlay_size();
    // Raising both sides to the minimum keeps the window usable when the stored size is zero or
    // too small.
    resize(std::max<int>(MIN_WIDTH, int(stored[0])), std::max<int>(MIN_HEIGHT, int(stored[1])));

    // The base's sheet has no selector, so its padding would reach every child.
    _container->setObjectName("exchangePanel");
    _container->setStyleSheet(
        "QWidget#exchangePanel { background-color: rgba(20, 20, 30, 180); border-radius: 8px; }");
    auto* layout = new QVBoxLayout(_container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(build_title_bar());

    body = new QWidget(_container);
    auto* body_layout = new QHBoxLayout(body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    auto* strip = new QWidget(body);
    strip->setObjectName("exchangeTabStrip");
    strip->setFixedWidth(TAB_STRIP_W);
    strip->setStyleSheet(
        QStringLiteral("QWidget#exchangeTabStrip { background: %1; border-bottom-left-radius: 8px; }")
            .arg(TAB_BG));
    auto* strip_layout = new QVBoxLayout(strip);
    strip_layout->setContentsMargins(3, 4, 3, 4);
    strip_layout->setSpacing(2);
    for (size_t i = 0; i < kTabs.size(); ++i) {
        auto* button = new QPushButton(strip);
        button->setFixedSize(TAB_BTN_SIZE, TAB_BTN_SIZE);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(kTabs[i].tooltip);
        button->setIconSize(QSize(16, 16));
        // The index is captured by value, so each button keeps its own tab number after the loop
        // has ended.
        connect(button, &QPushButton::clicked, this, [this, i] { _set_tab(int(i)); });
        strip_layout->addWidget(button);
        tab_buttons[i] = button;
    }
    strip_layout->addStretch(1);
    body_layout->addWidget(strip);

    views = new QStackedWidget(body);
    views->setObjectName("exchangeViews");
    views->setStyleSheet(QStringLiteral("QStackedWidget#exchangeViews { background: %1; }").arg(CONTENT_BG));
    views->addWidget(build_browse_view());
    // Page 0 is the browse view; one page for each remaining tab keeps page index and tab index
    // equal, as _set_tab relies on.
    for (int i = 1; i < int(kTabs.size()); ++i) views->addWidget(new QWidget(views));
    body_layout->addWidget(views, 1);
    layout->addWidget(body, 1);

    // A child of the window itself and in no layout, so it can float over the content; place_grip
    // has to position it by hand.
    grip = new ResizeGrip(this);
    connect(grip, &ResizeGrip::resize_finished, this, [this] { save_size(); });
    restyle_tabs();
    place_grip();

    // Connecting covers later changes, and the direct call shows whatever the store already holds.
    if (_store) {
        connect(_store.get(), &exchange::ExchangeStore::items_changed, this, [this] { rebuild_items(); });
        rebuild_items();
    }
}

// Gives back the polling registration if the window is destroyed while still wanted. After a hide
// the flag is already false, so polling isn't stopped twice.
ExchangeOverlay::~ExchangeOverlay() {
    if (_registered && _store) _store->stop_polling();
}

QWidget* ExchangeOverlay::build_title_bar() {
    title_bar = new QWidget(_container);
    title_bar->setObjectName("exchangeTitleBar");
    title_bar->setFixedHeight(TITLE_H);
    title_bar->setStyleSheet(
        QStringLiteral("QWidget#exchangeTitleBar { background: %1; border-top-left-radius: 8px;"
                       " border-top-right-radius: 8px; }")
            .arg(TITLE_BG));
    auto* row = new QHBoxLayout(title_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    QLabel* icon = passive_label(title_bar);
    icon->setPixmap(ui::icons::svg_icon(ui::icons::EXCHANGE, ACCENT, 14).pixmap(14, 14));
    row->addWidget(icon);
    QLabel* title = passive_label(title_bar);
    title->setText("Exchange");
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(ACCENT));
    title->setMinimumHeight(20);
    row->addWidget(title, 1);
    close_button = new QPushButton(title_bar);
    close_button->setFixedSize(18, 18);
    close_button->setIcon(ui::icons::svg_icon(icons::CLOSE_CROSS, TEXT_DIM, 14));
    close_button->setIconSize(QSize(14, 14));
    close_button->setStyleSheet(TITLE_BTN_STYLE);
    close_button->setCursor(Qt::PointingHandCursor);
    close_button->setToolTip("Close");
    // Closing goes through the wish instead of a plain hide, so polling stops and an open dialog
    // is hidden too.
    connect(close_button, &QPushButton::clicked, this, [this] { set_wants_visible(false); });
    row->addWidget(close_button);
    return title_bar;
}

// Page 0 holds the filters and the item table, page 1 the order book. _show_order_book and the
// back handler use these numbers, so the two addWidget calls at the end must keep their order.
QWidget* ExchangeOverlay::build_browse_view() {
    browse_pages = new QStackedWidget;
    auto* outer = new QWidget(browse_pages);
    auto* outer_layout = new QVBoxLayout(outer);
    outer_layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new QWidget(outer);
    outer_layout->addWidget(view);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    auto* filters = new QHBoxLayout;
    filters->setSpacing(4);
    search = new QLineEdit(view);
    search->setPlaceholderText("Search items...");
    search->setStyleSheet(_make_input_style());
    category = new QComboBox(view);
    category->setStyleSheet(_make_input_style());
    category->setMinimumContentsLength(15);
    // Must stay the first entry: _filter_items recognises "no category" by index 0, not by this
    // text.
    category->addItem("All Categories");
    for (std::string_view name : exchange::order_utils::CATEGORY_ORDER) category->addItem(qtext(name));
    filters->addWidget(search, 1);
    filters->addWidget(category);
    column->addLayout(filters);

    item_model = new ExchangeItemModel(this);
    _delegate = new SellBuyDelegate(this);
    item_tree = new QTreeView(view);
    // The model is set before the header is configured, because the settings for single sections
    // need the sections it brings.
    item_tree->setModel(item_model);
    item_tree->setUniformRowHeights(true);
    item_tree->setRootIsDecorated(false);
    item_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    item_tree->setStyleSheet(_make_tree_style());
    item_tree->setItemDelegateForColumn(COL_SB, _delegate);
    item_tree->setSortingEnabled(true);
    // setSortingEnabled sorts at once by the header's current indicator, so the wanted starting
    // order is set after it.
    item_tree->sortByColumn(COL_UPDATED, Qt::DescendingOrder);
    QHeaderView* header = item_tree->header();
    // The name column takes the width left by the columns fixed below, which use 120 + 70 + 105 +
    // 60 = 355 pixels. A stretching last section would compete for that space.
    header->setStretchLastSection(false);
    header->setMinimumHeight(24);
    header->setSectionResizeMode(COL_NAME, QHeaderView::Stretch);
    const std::array<std::pair<int, int>, 4> widths = {
        {{COL_TYPE, 120}, {COL_SB, 70}, {COL_MARKUP, 105}, {COL_UPDATED, 60}}};
    for (const auto& [section, width] : widths) {
        header->setSectionResizeMode(section, QHeaderView::Fixed);
        header->resizeSection(section, width);
    }
    column->addWidget(item_tree, 1);

    // Connected only now that the model exists and the box is filled: adding the first category
    // changes the current index, which would otherwise call _filter_items too early.
    connect(search, &QLineEdit::textChanged, this, [this] { _filter_items(); });
    connect(category, &QComboBox::currentIndexChanged, this, [this] { _filter_items(); });
    connect(item_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        // The tree shows item_model directly, without a proxy, so the clicked row can be used as
        // it is. A row without an id is ignored.
        if (auto id = item_model->item_id(index.row())) _show_order_book(*id);
    });

    order_book = new ExchangeOrderBook(_store, _favourites, _clock, this, browse_pages);
    order_book->layout()->setContentsMargins(4, 4, 4, 4);
    connect(order_book, &ExchangeOrderBook::open_entity, this, &ExchangeOverlay::open_entity);
    connect(order_book, &ExchangeOrderBook::back_requested, this,
            [this] { browse_pages->setCurrentIndex(0); });
    connect(order_book, &ExchangeOrderBook::dialog_opened, this,
            [this](ExchangeDialogFrame* dialog) { remember_dialog(dialog); });
    browse_pages->addWidget(outer);
    browse_pages->addWidget(order_book);
    return browse_pages;
}

void ExchangeOverlay::rebuild_items() {
    if (!_store) return;
    // After each refill the filter runs again, so the table keeps matching what the user has typed
    // and chosen. The time is read once for the whole refill.
    item_model->set_items(_store->items(), _clock.utc_now());
    _filter_items();
}

void ExchangeOverlay::_filter_items() {
    item_model->filter(search->text(), category->currentIndex() == 0 ? QString() : category->currentText());
}

// Switches the page first and then requests that tab's data, so the view changes even without a
// store. Clicking the tab that is already open requests its data again. Numbers outside the tab
// range change nothing.
void ExchangeOverlay::_set_tab(int index) {
    if (index < 0 || index >= int(kTabs.size())) return;
    _active_tab = index;
    views->setCurrentIndex(index);
    restyle_tabs();
    if (!_store) return;
    switch (index) {
        case TAB_ORDERS:
            _store->load_my_orders();
            break;
        case TAB_INVENTORY:
            _store->load_inventory();
            break;
        case TAB_TRADES:
            _store->load_trade_requests();
            break;
        default:
            break;
    }
}

// Reads _active_tab, so callers update that first. With _active_tab at 2, the third button gets
// the accent icon and active background, and the others get the dim, transparent look.
void ExchangeOverlay::restyle_tabs() {
    for (size_t i = 0; i < tab_buttons.size(); ++i) {
        const bool active = int(i) == _active_tab;
        tab_buttons[i]->setIcon(ui::icons::svg_icon(kTabs[i].icon, active ? ACCENT : TEXT_DIM, 16));
        tab_buttons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 4px; }"
                           "QPushButton:hover { background: %2; }")
                .arg(active ? TAB_ACTIVE_BG : "transparent", TAB_HOVER_BG));
    }
}

void ExchangeOverlay::_update_auth_visibility() { order_book->_update_auth_visibility(); }

void ExchangeOverlay::_show_order_book(int64_t item_id) {
    browse_pages->setCurrentIndex(1);
    order_book->_show_order_book(item_id);
}

// isHidden tells only whether the body itself was collapsed. isVisible would also be false
// whenever the whole window is not on screen.
bool ExchangeOverlay::body_visible() const { return !body->isHidden(); }

// Turns the wish into side effects, and may be called repeatedly with the same value. _registered
// pairs the polling calls: show, show, hide gives one start and one stop.
void ExchangeOverlay::set_wants_visible(bool visible) {
    OverlayWidget::set_wants_visible(visible);
    if (visible) {
        _update_auth_visibility();
        // One registration per wish, however often the wish is repeated.
        if (_store && !_registered) {
            _store->start_polling();
            _registered = true;
        }
        if (_store) {
            // An empty store is asked to load, and the rows arrive later through items_changed.
            // Otherwise the rows are rebuilt at once with the current time.
            if (_store->items().empty())
                _store->load_items();
            else
                rebuild_items();
            // These three lists belong to the user's account, so they are requested only when
            // signed in.
            if (_store->client() && _store->client()->is_authenticated()) {
                _store->load_my_orders();
                _store->load_inventory();
                _store->load_trade_requests();
            }
        }
        if (_favourites) _favourites->load_from_server();
        // Restores only a dialog that this window hid itself; one the user had closed before stays
        // closed.
        if (_dialog && _dialog_hidden_with_window && !_dialog->isVisible()) _dialog->show();
        _dialog_hidden_with_window = false;
    } else {
        if (_store && _registered) {
            _store->stop_polling();
            _registered = false;
        }
        // A second hide finds the dialog already invisible and leaves the flag set, so the next
        // show still brings it back.
        if (_dialog && _dialog->isVisible()) {
            _dialog->hide();
            _dialog_hidden_with_window = true;
        }
    }
}

// One dialog is tracked at a time. The previous one is told that it is no longer remembered, and
// the flag is cleared because it described that earlier dialog.
void ExchangeOverlay::remember_dialog(ExchangeDialogFrame* dialog) {
    if (_dialog && _dialog != dialog) _dialog->set_remembered(false);
    _dialog = dialog;
    _dialog_hidden_with_window = false;
}

// Only a press in the title strip sets a drag offset. With the window at (200, 100) and a press at
// (250, 110) the offset is (50, 10); a press further down clears it.
void ExchangeOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    _click_origin = event->globalPosition().toPoint();
    _click_in_title = event->position().y() <= TITLE_H;
    if (_click_in_title)
        _drag_pos = event->globalPosition().toPoint() - frameGeometry().topLeft();
    else
        _drag_pos.reset();
    event->accept();
}

void ExchangeOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // Copied and cleared before the early returns, so an old origin can't turn a later release
    // into a click.
    const std::optional<QPoint> origin = _click_origin;
    _click_origin.reset();
    OverlayWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !origin || !_click_in_title) return;
    // Tells a click from a drag by the sum of both distances: 3 across and 1 down is 4 and toggles
    // the body, while 3 and 2 is 5 and does not.
    if ((event->globalPosition().toPoint() - *origin).manhattanLength() >= 5) return;
    body->setVisible(body->isHidden());
    place_grip();
}

void ExchangeOverlay::resizeEvent(QResizeEvent* event) {
    OverlayWidget::resizeEvent(event);
    place_grip();
}

// No layout holds the grip, so this runs after each resize. In a window of 800 by 600 it lands at
// (782, 582), and raise keeps it above the content.
void ExchangeOverlay::place_grip() {
    if (!grip) return;
    grip->move(width() - kGripSize - kGripMargin, height() - kGripSize - kGripMargin);
    grip->raise();
}

void ExchangeOverlay::save_size() {
    _config.set_exchange_overlay_size({width(), height()});
    save_config(_config, _config_path, *_file_ops);
}

}  // namespace vardant::overlay
