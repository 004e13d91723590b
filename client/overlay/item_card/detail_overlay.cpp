/*
 * Builds the detail card's title bar and body, and drives it from clicks: browsing history,
 * pinning, minifying, expanding and the side stats panel. history_ and history_index_ are the
 * shared state; a click on a linked row comes through entity_click to navigate_to, which changes
 * both and then loads the current entry and refreshes the arrows. The constructor must store the
 * first reference and build both halves before it loads, since loading and the arrows work on
 * those parts. Window events pass to EntityOverlay first and then move, sync or hide the stats
 * panel, except closing, which drops the panel first.
 */
#include "client/overlay/item_card/detail_overlay.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "client/data/wiki_record.h"
#include "client/overlay/card_icons.h"
#include "client/overlay/elided_label.h"
#include "client/overlay/entity_reference.h"
#include "client/overlay/item_card/detail_tabs.h"
#include "client/ui/entity_types.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay::item_card {

namespace {

constexpr char WIKI_BOOK[] =
    R"(<path d="M18 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V4a2 2 0 0 0-2-2zM6 4h5v8l-2.5-1.5L6 12z"/>)";
constexpr char TRIANGLE_DOWN[] = R"(<path d="M6 9h12l-6 7z"/>)";
constexpr char TRIANGLE_UP[] = R"(<path d="M6 15h12l-6-7z"/>)";

// Makes a title bar button without its picture: the callers set the icon, since pin, back and
// forward change colour with the card's state.
QPushButton* title_button(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(18, 18);
    button->setIconSize(QSize(14, 14));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(BTN_STYLE);
    return button;
}

// %2 fills both bottom corners. Open, they are 0px so the bar meets the body squarely; minified,
// the bar is the whole card and needs its own 8px rounding at the bottom.
QString title_bar_style(bool minified) {
    return QString(
               "#detailTitleBar { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px;"
               " border-bottom-left-radius: %2; border-bottom-right-radius: %2; }")
        .arg(TITLE_BG, minified ? "8px" : "0px");
}

}  // namespace

// `args` is used only during construction: the shared clients are held by shared_ptr, while
// url_opener_ and navigation_ are plain pointers that the card doesn't own and that must outlive
// it.
DetailOverlayWidget::DetailOverlayWidget(const DetailOverlayArgs& args)
    : EntityOverlay({args.config, args.config_path, "detail_overlay_position", args.manager, args.file_ops}),
      data_client_(args.data_client),
      vardant_client_(args.vardant_client),
      url_opener_(args.url_opener),
      navigation_(args.navigation),
      calculators_(args.calculators) {
    setWindowTitle("Vardant Item");
    // From here on history_ is never empty, which current_reference() relies on: it indexes
    // without a check.
    history_.push_back(args.reference);
    // The window takes the size its content asks for. Hiding the body or changing its fixed height
    // therefore resizes the window without an explicit resize call.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    container_->setObjectName("detailCard");
    container_->setFixedWidth(DETAIL_WIDTH);
    container_->setStyleSheet(QString("#detailCard { background: %1; border-radius: 8px; }").arg(BG_COLOR));
    auto* column = new QVBoxLayout(container_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    build_title_bar(column);
    build_body(column);
    update_nav_buttons();
    // The fetch is held back here and started on the last line, once the card is built and asked
    // to be visible. Later loads, from navigation, start their own fetch.
    load_item(current_reference(), false);
    set_wants_visible(true);
    activateWindow();
    fetch_entity();
}

// closeEvent drops the panel too, so this can be the second call. It covers a card destroyed
// without having been closed.
DetailOverlayWidget::~DetailOverlayWidget() { drop_stats_panel(); }

void DetailOverlayWidget::build_title_bar(QVBoxLayout* column) {
    title_bar_ = new QWidget(container_);
    title_bar_->setObjectName("detailTitleBar");
    title_bar_->setFixedHeight(TITLE_HEIGHT);
    title_bar_->setAttribute(Qt::WA_StyledBackground);
    title_bar_->setStyleSheet(title_bar_style(false));
    auto* row = new QHBoxLayout(title_bar_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    pin_button_ = title_button(title_bar_);
    connect(pin_button_, &QPushButton::clicked, this, [this] { set_pinned(!pinned()); });
    row->addWidget(pin_button_);
    back_button_ = title_button(title_bar_);
    back_button_->setToolTip("Back");
    connect(back_button_, &QPushButton::clicked, this, &DetailOverlayWidget::navigate_back);
    row->addWidget(back_button_);
    forward_button_ = title_button(title_bar_);
    forward_button_->setToolTip("Forward");
    connect(forward_button_, &QPushButton::clicked, this, &DetailOverlayWidget::navigate_forward);
    row->addWidget(forward_button_);
    title_ = new ElidedLabel(title_bar_);
    title_->setObjectName("detailTitle");
    title_->setStyleSheet(
        QString("color: %1; font-size: 13px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    // With the title and badge transparent to the mouse, a press on them lands on the bar beneath
    // and reaches the card's own handlers, so dragging and click-to-minify work over the text as
    // well.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title_, 1);
    badge_ = new QLabel(title_bar_);
    badge_->setObjectName("detailTypeBadge");
    badge_->setTextFormat(Qt::PlainText);
    badge_->setStyleSheet(
        QString("color: %1; background: %2; font-size: 10px; border-radius: 2px; padding: 1px 4px;")
            .arg(TEXT_DIM, BADGE_BG));
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    close_button_ = title_button(title_bar_);
    close_button_->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    connect(close_button_, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close_button_);
    column->addWidget(title_bar_);
    // Needs pin_button_ to exist, so it can't move above the button's creation.
    redraw_pin();
}

void DetailOverlayWidget::build_body(QVBoxLayout* column) {
    body_ = new QWidget(container_);
    body_->setObjectName("detailBody");
    body_->setFixedHeight(BODY_HEIGHT);
    auto* body_layout = new QVBoxLayout(body_);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    tab_strip_ = new QWidget(body_);
    tab_strip_->setObjectName("detailTabStrip");
    tab_strip_->setFixedWidth(TAB_STRIP_W);
    tab_strip_->setAttribute(Qt::WA_StyledBackground);
    tab_strip_->setStyleSheet(
        QString("#detailTabStrip { background: %1; border-bottom-left-radius: 8px; }").arg(TAB_BG));
    auto* strip_layout = new QVBoxLayout(tab_strip_);
    strip_layout->setContentsMargins(3, 4, 3, 4);
    strip_layout->setSpacing(2);
    // The trailing stretch takes the spare height, so buttons inserted before it stay packed at
    // the top of the strip.
    strip_layout->addStretch(1);
    middle->addWidget(tab_strip_);
    stack_ = new QStackedWidget(body_);
    stack_->setStyleSheet("background: transparent;");
    middle->addWidget(stack_, 1);
    body_layout->addLayout(middle, 1);

    auto* footer = new QWidget(body_);
    footer->setObjectName("detailFooter");
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(
        QString("#detailFooter { background: %1; border-bottom-right-radius: 8px; }").arg(FOOTER_BG));
    auto* footer_row = new QHBoxLayout(footer);
    footer_row->setContentsMargins(32, 2, 4, 3);
    footer_row->setSpacing(4);
    wiki_button_ = new QPushButton("Open in Wiki", footer);
    wiki_button_->setIcon(ui::icons::svg_icon(WIKI_BOOK, ACCENT, 12));
    wiki_button_->setIconSize(QSize(12, 12));
    wiki_button_->setFlat(true);
    wiki_button_->setCursor(Qt::PointingHandCursor);
    wiki_button_->setStyleSheet(
        QString("QPushButton { color: %1; font-size: 11px; background: transparent; border: none; }")
            .arg(ACCENT));
    // The reference is read at click time, not captured, so after browsing the button opens the
    // entry now shown and not the one the card started with.
    connect(wiki_button_, &QPushButton::clicked, this, [this] { emit open_in_wiki(current_reference()); });
    footer_row->addWidget(wiki_button_);
    footer_row->addStretch(1);
    expand_button_ = new QPushButton(footer);
    expand_button_->setFixedSize(TAB_BTN_SIZE, TAB_BTN_SIZE);
    expand_button_->setIconSize(QSize(16, 16));
    expand_button_->setFlat(true);
    expand_button_->setCursor(Qt::PointingHandCursor);
    expand_button_->setStyleSheet(BTN_STYLE);
    expand_button_->setIcon(ui::icons::svg_icon(TRIANGLE_DOWN, TEXT_DIM, 16));
    expand_button_->setToolTip("Expand");
    connect(expand_button_, &QPushButton::clicked, this, &DetailOverlayWidget::toggle_expand);
    footer_row->addWidget(expand_button_);
    body_layout->addWidget(footer);
    column->addWidget(body_);
}

// Overridden so that a pin change made through this method, by the button or by other code, also
// recolours the icon. The base call goes first because redraw_pin reads pinned().
void DetailOverlayWidget::set_pinned(bool pinned) {
    EntityOverlay::set_pinned(pinned);
    redraw_pin();
}

void DetailOverlayWidget::redraw_pin() {
    pin_button_->setIcon(ui::icons::svg_icon(card_icons::PIN, pinned() ? ACCENT : TEXT_DIM, 14));
}

// The colours are drawn into the icons, so they are renewed along with the enabled state. With
// three entries, index 1 enables both arrows, index 0 only forward and index 2 only back. Call it
// after every change of history_ or history_index_.
void DetailOverlayWidget::update_nav_buttons() {
    const bool back = history_index_ > 0;
    const bool forward = history_index_ + 1 < static_cast<int>(history_.size());
    back_button_->setEnabled(back);
    forward_button_->setEnabled(forward);
    back_button_->setIcon(ui::icons::svg_icon(ui::icons::ARROW_LEFT, back ? TEXT_DIM : NAV_DISABLED, 14));
    forward_button_->setIcon(
        ui::icons::svg_icon(ui::icons::ARROW_RIGHT, forward ? TEXT_DIM : NAV_DISABLED, 14));
}

void DetailOverlayWidget::renew_title() {
    const Json& current = current_reference();
    title_->set_full_text(QString::fromStdString(data::get_item_name(current)));
    const std::string type = ui::get_display_type(current);
    badge_->setText(QString::fromStdString(type));
    // An entity without a display type gets no badge at all, rather than an empty coloured box.
    badge_->setVisible(!type.empty());
}

// Takes the reference by value, so it stays valid while history_ is reshaped. An entity with the
// same name and type as the current one is ignored, so repeated clicks add no duplicate steps.
void DetailOverlayWidget::navigate_to(Json reference) {
    const Json& current = current_reference();
    if (ref_name(reference) == ref_name(current) && ref_type(reference) == ref_type(current)) return;
    // Cuts off the forward entries, as a browser does: with A, B, C and index 0, going to D leaves
    // A, D and index 1. `current` must not be used after this line, since push_back may move the
    // elements.
    history_.resize(static_cast<size_t>(history_index_) + 1);
    history_.push_back(std::move(reference));
    history_index_ = static_cast<int>(history_.size()) - 1;
    load_item(current_reference());
    update_nav_buttons();
}

// At the first entry nothing is loaded. Entries stay in history_ when stepping back, which is what
// keeps forward possible.
void DetailOverlayWidget::navigate_back() {
    if (history_index_ > 0) {
        --history_index_;
        load_item(current_reference());
    }
    update_nav_buttons();
}

void DetailOverlayWidget::navigate_forward() {
    if (history_index_ + 1 < static_cast<int>(history_.size())) {
        ++history_index_;
        load_item(current_reference());
    }
    update_nav_buttons();
}

// The flag is set by entity_click_handler on a middle click. Such a click leaves this card as it
// is and asks the owner, by signal, to open the entity; others browse in place.
void DetailOverlayWidget::handle_entity_click(const Json& reference) {
    const auto it = reference.find("_force_new");
    if (it != reference.end() && *it == true) {
        emit open_entity(reference);
        return;
    }
    navigate_to(reference);
}

// The callback may outlive the card, so it holds a QPointer and does nothing once the card is
// gone. It copies the reference into the posted function, because the caller's object may not live
// until then.
EntityClick DetailOverlayWidget::entity_click() {
    QPointer<DetailOverlayWidget> self(this);
    return [self](const Json& reference) {
        if (!self) return;
        // Navigating deletes the page that holds the clicked row: run after the press.
        QTimer::singleShot(0, self.data(), [self, reference] {
            if (self) self->handle_entity_click(reference);
        });
    };
}

// Asks for the body's own hidden flag, not isVisible(): that would also be false while the whole
// window is hidden, and the card would wrongly count as minified.
bool DetailOverlayWidget::minified() const { return body_->isHidden(); }

void DetailOverlayWidget::toggle_minify() {
    const bool minify = !minified();
    body_->setVisible(!minify);
    title_bar_->setStyleSheet(title_bar_style(minify));
    // The window takes its new size now, not on a later turn of the loop.
    layout()->activate();
    sync_stats_panel();
}

void DetailOverlayWidget::toggle_expand() {
    expanded_ = !expanded_;
    // 560 pixels expanded, 280 otherwise. This also works while minified: the new height shows
    // when the body comes back.
    body_->setFixedHeight(expanded_ ? 2 * BODY_HEIGHT : BODY_HEIGHT);
    expand_button_->setIcon(ui::icons::svg_icon(expanded_ ? TRIANGLE_UP : TRIANGLE_DOWN, TEXT_DIM, 16));
    expand_button_->setToolTip(expanded_ ? "Collapse" : "Expand");
    layout()->activate();
    // Placed on a later turn of the event loop; with `this` as context the call is dropped if the
    // card dies first.
    if (stats_panel_) QTimer::singleShot(0, this, [this] { position_calc_stats_panel(); });
}

void DetailOverlayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) click_origin_ = event->globalPosition().toPoint();
    EntityOverlay::mousePressEvent(event);
}

// Tells a click from a drag: the origin set by the left press must be less than 5 pixels away,
// counted as horizontal plus vertical distance. A move of 2 and 2 still toggles; 3 and 2 doesn't.
// The origin is cleared first, so one press can't serve two releases.
void DetailOverlayWidget::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<QPoint> origin = click_origin_;
    click_origin_.reset();
    EntityOverlay::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !origin) return;
    if ((event->globalPosition().toPoint() - *origin).manhattanLength() >= 5) return;
    // Tested with the press position, mapped to the card, so only clicks that began on the title
    // bar minify or restore it.
    if (mapFromGlobal(*origin).y() <= TITLE_HEIGHT) toggle_minify();
}

void DetailOverlayWidget::moveEvent(QMoveEvent* event) {
    EntityOverlay::moveEvent(event);
    position_calc_stats_panel();
}

void DetailOverlayWidget::resizeEvent(QResizeEvent* event) {
    EntityOverlay::resizeEvent(event);
    position_calc_stats_panel();
}

void DetailOverlayWidget::showEvent(QShowEvent* event) {
    EntityOverlay::showEvent(event);
    sync_stats_panel();
}

// Hidden but kept, so the panel is still there when the card is shown again; closing is what drops
// it.
void DetailOverlayWidget::hideEvent(QHideEvent* event) {
    EntityOverlay::hideEvent(event);
    if (stats_panel_) stats_panel_->set_wants_visible(false);
}

void DetailOverlayWidget::closeEvent(QCloseEvent* event) {
    drop_stats_panel();
    EntityOverlay::closeEvent(event);
}

}  // namespace vardant::overlay::item_card
