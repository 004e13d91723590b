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

QPushButton* title_button(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(18, 18);
    button->setIconSize(QSize(14, 14));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(BTN_STYLE);
    return button;
}

QString title_bar_style(bool minified) {
    return QString(
               "#detailTitleBar { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px;"
               " border-bottom-left-radius: %2; border-bottom-right-radius: %2; }")
        .arg(TITLE_BG, minified ? "8px" : "0px");
}

}  // namespace

DetailOverlayWidget::DetailOverlayWidget(const DetailOverlayArgs& args)
    : EntityOverlay({args.config, args.config_path, "detail_overlay_position", args.manager, args.file_ops}),
      _data_client(args.data_client),
      _vardant_client(args.vardant_client),
      _url_opener(args.url_opener),
      _navigation(args.navigation),
      _calculators(args.calculators) {
    setWindowTitle("Vardant Item");
    _history.push_back(args.reference);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    _container->setObjectName("detailCard");
    _container->setFixedWidth(DETAIL_WIDTH);
    _container->setStyleSheet(QString("#detailCard { background: %1; border-radius: 8px; }").arg(BG_COLOR));
    auto* column = new QVBoxLayout(_container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    build_title_bar(column);
    build_body(column);
    update_nav_buttons();
    _load_item(current_reference(), false);
    set_wants_visible(true);
    activateWindow();
    _fetch_entity();
}

DetailOverlayWidget::~DetailOverlayWidget() { drop_stats_panel(); }

void DetailOverlayWidget::build_title_bar(QVBoxLayout* column) {
    _title_bar = new QWidget(_container);
    _title_bar->setObjectName("detailTitleBar");
    _title_bar->setFixedHeight(TITLE_HEIGHT);
    _title_bar->setAttribute(Qt::WA_StyledBackground);
    _title_bar->setStyleSheet(title_bar_style(false));
    auto* row = new QHBoxLayout(_title_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    _pin_button = title_button(_title_bar);
    connect(_pin_button, &QPushButton::clicked, this, [this] { set_pinned(!pinned()); });
    row->addWidget(_pin_button);
    _back_button = title_button(_title_bar);
    _back_button->setToolTip("Back");
    connect(_back_button, &QPushButton::clicked, this, &DetailOverlayWidget::_navigate_back);
    row->addWidget(_back_button);
    _forward_button = title_button(_title_bar);
    _forward_button->setToolTip("Forward");
    connect(_forward_button, &QPushButton::clicked, this, &DetailOverlayWidget::_navigate_forward);
    row->addWidget(_forward_button);
    _title = new ElidedLabel(_title_bar);
    _title->setObjectName("detailTitle");
    _title->setStyleSheet(
        QString("color: %1; font-size: 13px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    _title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_title, 1);
    _badge = new QLabel(_title_bar);
    _badge->setObjectName("detailTypeBadge");
    _badge->setTextFormat(Qt::PlainText);
    _badge->setStyleSheet(
        QString("color: %1; background: %2; font-size: 10px; border-radius: 2px; padding: 1px 4px;")
            .arg(TEXT_DIM, BADGE_BG));
    _badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(_badge, 0, Qt::AlignVCenter);
    _close_button = title_button(_title_bar);
    _close_button->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    connect(_close_button, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(_close_button);
    column->addWidget(_title_bar);
    redraw_pin();
}

void DetailOverlayWidget::build_body(QVBoxLayout* column) {
    _body = new QWidget(_container);
    _body->setObjectName("detailBody");
    _body->setFixedHeight(BODY_HEIGHT);
    auto* body_layout = new QVBoxLayout(_body);
    body_layout->setContentsMargins(0, 0, 0, 0);
    body_layout->setSpacing(0);
    auto* middle = new QHBoxLayout();
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    _tab_strip = new QWidget(_body);
    _tab_strip->setObjectName("detailTabStrip");
    _tab_strip->setFixedWidth(TAB_STRIP_W);
    _tab_strip->setAttribute(Qt::WA_StyledBackground);
    _tab_strip->setStyleSheet(
        QString("#detailTabStrip { background: %1; border-bottom-left-radius: 8px; }").arg(TAB_BG));
    auto* strip_layout = new QVBoxLayout(_tab_strip);
    strip_layout->setContentsMargins(3, 4, 3, 4);
    strip_layout->setSpacing(2);
    strip_layout->addStretch(1);
    middle->addWidget(_tab_strip);
    _stack = new QStackedWidget(_body);
    _stack->setStyleSheet("background: transparent;");
    middle->addWidget(_stack, 1);
    body_layout->addLayout(middle, 1);

    auto* footer = new QWidget(_body);
    footer->setObjectName("detailFooter");
    footer->setAttribute(Qt::WA_StyledBackground);
    footer->setStyleSheet(
        QString("#detailFooter { background: %1; border-bottom-right-radius: 8px; }").arg(FOOTER_BG));
    auto* footer_row = new QHBoxLayout(footer);
    footer_row->setContentsMargins(32, 2, 4, 3);
    footer_row->setSpacing(4);
    _wiki_button = new QPushButton("Open in Wiki", footer);
    _wiki_button->setIcon(ui::icons::svg_icon(WIKI_BOOK, ACCENT, 12));
    _wiki_button->setIconSize(QSize(12, 12));
    _wiki_button->setFlat(true);
    _wiki_button->setCursor(Qt::PointingHandCursor);
    _wiki_button->setStyleSheet(
        QString("QPushButton { color: %1; font-size: 11px; background: transparent; border: none; }")
            .arg(ACCENT));
    connect(_wiki_button, &QPushButton::clicked, this, [this] { emit open_in_wiki(current_reference()); });
    footer_row->addWidget(_wiki_button);
    footer_row->addStretch(1);
    _expand_button = new QPushButton(footer);
    _expand_button->setFixedSize(TAB_BTN_SIZE, TAB_BTN_SIZE);
    _expand_button->setIconSize(QSize(16, 16));
    _expand_button->setFlat(true);
    _expand_button->setCursor(Qt::PointingHandCursor);
    _expand_button->setStyleSheet(BTN_STYLE);
    _expand_button->setIcon(ui::icons::svg_icon(TRIANGLE_DOWN, TEXT_DIM, 16));
    _expand_button->setToolTip("Expand");
    connect(_expand_button, &QPushButton::clicked, this, &DetailOverlayWidget::_toggle_expand);
    footer_row->addWidget(_expand_button);
    body_layout->addWidget(footer);
    column->addWidget(_body);
}

void DetailOverlayWidget::set_pinned(bool pinned) {
    EntityOverlay::set_pinned(pinned);
    redraw_pin();
}

void DetailOverlayWidget::redraw_pin() {
    _pin_button->setIcon(ui::icons::svg_icon(card_icons::PIN, pinned() ? ACCENT : TEXT_DIM, 14));
}

void DetailOverlayWidget::update_nav_buttons() {
    const bool back = _history_index > 0;
    const bool forward = _history_index + 1 < static_cast<int>(_history.size());
    _back_button->setEnabled(back);
    _forward_button->setEnabled(forward);
    _back_button->setIcon(ui::icons::svg_icon(ui::icons::ARROW_LEFT, back ? TEXT_DIM : NAV_DISABLED, 14));
    _forward_button->setIcon(
        ui::icons::svg_icon(ui::icons::ARROW_RIGHT, forward ? TEXT_DIM : NAV_DISABLED, 14));
}

void DetailOverlayWidget::renew_title() {
    const Json& current = current_reference();
    _title->set_full_text(QString::fromStdString(data::get_item_name(current)));
    const std::string type = ui::get_display_type(current);
    _badge->setText(QString::fromStdString(type));
    _badge->setVisible(!type.empty());
}

void DetailOverlayWidget::_navigate_to(Json reference) {
    const Json& current = current_reference();
    if (ref_name(reference) == ref_name(current) && ref_type(reference) == ref_type(current)) return;
    _history.resize(static_cast<size_t>(_history_index) + 1);
    _history.push_back(std::move(reference));
    _history_index = static_cast<int>(_history.size()) - 1;
    _load_item(current_reference());
    update_nav_buttons();
}

void DetailOverlayWidget::_navigate_back() {
    if (_history_index > 0) {
        --_history_index;
        _load_item(current_reference());
    }
    update_nav_buttons();
}

void DetailOverlayWidget::_navigate_forward() {
    if (_history_index + 1 < static_cast<int>(_history.size())) {
        ++_history_index;
        _load_item(current_reference());
    }
    update_nav_buttons();
}

void DetailOverlayWidget::_handle_entity_click(const Json& reference) {
    const auto it = reference.find("_force_new");
    if (it != reference.end() && *it == true) {
        emit open_entity(reference);
        return;
    }
    _navigate_to(reference);
}

EntityClick DetailOverlayWidget::entity_click() {
    QPointer<DetailOverlayWidget> self(this);
    return [self](const Json& reference) {
        if (!self) return;
        // Navigating deletes the page that holds the clicked row: run after the press.
        QTimer::singleShot(0, self.data(), [self, reference] {
            if (self) self->_handle_entity_click(reference);
        });
    };
}

bool DetailOverlayWidget::minified() const { return _body->isHidden(); }

void DetailOverlayWidget::_toggle_minify() {
    const bool minify = !minified();
    _body->setVisible(!minify);
    _title_bar->setStyleSheet(title_bar_style(minify));
    // The window takes its new size now, not on a later turn of the loop.
    layout()->activate();
    sync_stats_panel();
}

void DetailOverlayWidget::_toggle_expand() {
    _expanded = !_expanded;
    _body->setFixedHeight(_expanded ? 2 * BODY_HEIGHT : BODY_HEIGHT);
    _expand_button->setIcon(ui::icons::svg_icon(_expanded ? TRIANGLE_UP : TRIANGLE_DOWN, TEXT_DIM, 16));
    _expand_button->setToolTip(_expanded ? "Collapse" : "Expand");
    layout()->activate();
    if (_stats_panel) QTimer::singleShot(0, this, [this] { _position_calc_stats_panel(); });
}

void DetailOverlayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _click_origin = event->globalPosition().toPoint();
    EntityOverlay::mousePressEvent(event);
}

void DetailOverlayWidget::mouseReleaseEvent(QMouseEvent* event) {
    const std::optional<QPoint> origin = _click_origin;
    _click_origin.reset();
    EntityOverlay::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !origin) return;
    if ((event->globalPosition().toPoint() - *origin).manhattanLength() >= 5) return;
    if (mapFromGlobal(*origin).y() <= TITLE_HEIGHT) _toggle_minify();
}

void DetailOverlayWidget::moveEvent(QMoveEvent* event) {
    EntityOverlay::moveEvent(event);
    _position_calc_stats_panel();
}

void DetailOverlayWidget::resizeEvent(QResizeEvent* event) {
    EntityOverlay::resizeEvent(event);
    _position_calc_stats_panel();
}

void DetailOverlayWidget::showEvent(QShowEvent* event) {
    EntityOverlay::showEvent(event);
    sync_stats_panel();
}

void DetailOverlayWidget::hideEvent(QHideEvent* event) {
    EntityOverlay::hideEvent(event);
    if (_stats_panel) _stats_panel->set_wants_visible(false);
}

void DetailOverlayWidget::closeEvent(QCloseEvent* event) {
    drop_stats_panel();
    EntityOverlay::closeEvent(event);
}

}  // namespace vardant::overlay::item_card
