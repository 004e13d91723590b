#include "client/overlay/community/community_card.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "client/api/url_encoding.h"
#include "client/core/config.h"
#include "client/overlay/card_icons.h"
#include "client/overlay/community/community_palette.h"
#include "client/overlay/elided_label.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay::community {

namespace {

QString css(const char* text) { return QString::fromLatin1(text); }

QPushButton* title_button(QWidget* parent, const char* icon, const QString& tooltip) {
    auto* button = new QPushButton(parent);
    button->setFixedSize(18, 18);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    button->setIcon(ui::icons::svg_icon(icon, TEXT_DIM, 14));
    button->setIconSize(QSize(14, 14));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 3px; }"
                       "QPushButton:hover { background: rgba(60, 60, 80, 200); }"));
    return button;
}

}  // namespace

CommunityCard::CommunityCard(const ProfileOverlayArgs& args, const std::string& position_key,
                             const Shell& shell)
    : EntityOverlay({args.config, args.config_path, position_key, args.manager, args.file_ops}), _args(args) {
    setWindowTitle(shell.window_title);
    // The window takes its content's size: folding the body shrinks it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    _container->setFixedWidth(PROFILE_WIDTH);
    _container->setObjectName(QStringLiteral("communityCard"));
    _container->setAttribute(Qt::WA_StyledBackground, true);
    _container->setStyleSheet(
        QStringLiteral("#communityCard { background: %1; border-radius: 8px; }").arg(css(BG_COLOR)));
    if (_container->layout() != nullptr) delete _container->layout();
    auto* column = new QVBoxLayout(_container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    build_title_bar(shell);
    column->addWidget(_title_bar);

    _body = new QWidget(_container);
    _body->setFixedHeight(BODY_HEIGHT);
    auto* body_column = new QVBoxLayout(_body);
    body_column->setContentsMargins(0, 0, 0, 0);
    body_column->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _content_stack = new QStackedWidget(_body);
    _content_stack->setStyleSheet(QStringLiteral("QStackedWidget { background: transparent; }"));
    row->addWidget(_content_stack, 1);
    body_column->addLayout(row, 1);
    build_footer(shell.footer_text);
    body_column->addWidget(_footer_button->parentWidget());
    column->addWidget(_body);

    _rebuild_tab_strip({TabDef{card_icons::PERSON, QStringLiteral("General"), 0}});
    _content_stack->addWidget(_loading_page());
    _switch_tab(0);
}

void CommunityCard::build_title_bar(const Shell& shell) {
    _title_bar = new QWidget(_container);
    _title_bar->setObjectName(QStringLiteral("cardTitleBar"));
    _title_bar->setFixedHeight(TITLE_HEIGHT);
    _title_bar->setAttribute(Qt::WA_StyledBackground, true);
    _title_bar->setStyleSheet(
        QStringLiteral(
            "#cardTitleBar { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px; }")
            .arg(css(TITLE_BG)));
    auto* row = new QHBoxLayout(_title_bar);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);

    _pin_button = title_button(_title_bar, card_icons::PIN, QStringLiteral("Pin"));
    connect(_pin_button, &QPushButton::clicked, this, [this] { set_pinned(!_pinned); });
    row->addWidget(_pin_button, 0, Qt::AlignVCenter);

    _title = new ElidedLabel(_title_bar);
    _title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; font-weight: bold; background: transparent;")
            .arg(css(TEXT_COLOR)));
    _title->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    _title->set_full_text(QString::fromStdString(_args.name));
    row->addWidget(_title, 1, Qt::AlignVCenter);

    if (shell.copy_button) {
        _copy_button = title_button(_title_bar, card_icons::COPY, QStringLiteral("Copy EU name"));
        row->addWidget(_copy_button, 0, Qt::AlignVCenter);
    }

    auto* badge = new QLabel(shell.badge, _title_bar);
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 2px; font-size: 10px; padding: 0 4px;")
            .arg(css(TEXT_DIM), css(BADGE_BG)));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    badge->setFixedHeight(14);
    badge->setAlignment(Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    _close_button = title_button(_title_bar, ui::icons::CLOSE, QString());
    connect(_close_button, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(_close_button, 0, Qt::AlignVCenter);
}

void CommunityCard::build_footer(const QString& text) {
    auto* footer = new QWidget(_body);
    footer->setObjectName(QStringLiteral("cardFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QStringLiteral("#cardFooter { background: %1; border-bottom-right-radius: 8px; }")
                              .arg(css(FOOTER_BG)));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(TAB_STRIP_W + 4, 2, 4, 3);
    row->setSpacing(0);
    _footer_button = new QPushButton(text, footer);
    _footer_button->setFlat(true);
    _footer_button->setCursor(Qt::PointingHandCursor);
    _footer_button->setIcon(ui::icons::svg_icon(card_icons::LINK, ACCENT, 12));
    _footer_button->setIconSize(QSize(12, 12));
    _footer_button->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 11px; background: "
                                                 "transparent; border: none; text-align: left; }")
                                      .arg(css(ACCENT)));
    row->addWidget(_footer_button, 0, Qt::AlignLeft);
    row->addStretch(1);
}

void CommunityCard::set_pinned(bool pinned) {
    EntityOverlay::set_pinned(pinned);
    redraw_pin();
}

void CommunityCard::redraw_pin() {
    _pin_button->setIcon(ui::icons::svg_icon(card_icons::PIN, _pinned ? ACCENT : TEXT_DIM, 14));
    _pin_button->setToolTip(_pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
}

QSize CommunityCard::sizeHint() const {
    QSize hint = EntityOverlay::sizeHint();
    hint.setWidth(PROFILE_WIDTH);
    return hint;
}

QWidget* CommunityCard::_make_scroll(QVBoxLayout** column) {
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral(
        "QScrollArea { background: transparent; border: none; }"
        "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
        "QScrollBar::handle:vertical { background: rgba(100, 100, 120, 120); border-radius: 3px; min-height: "
        "20px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("cardPage"));
    page->setStyleSheet(QStringLiteral("#cardPage { background: transparent; }"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->setAlignment(Qt::AlignTop);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    *column = layout;
    return scroll;
}

QWidget* CommunityCard::_loading_page() {
    auto* label = new QLabel(QStringLiteral("Loading..."));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(css(TEXT_DIM)));
    return label;
}

QWidget* CommunityCard::_error_page(const QString& message, std::function<void()> retry) {
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* label = new QLabel(message, page);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(css(ERROR_COLOR)));
    column->addWidget(label);
    if (retry) {
        auto* button = new QPushButton(QStringLiteral("Retry"), page);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-size: 11px; background: transparent;"
                           " border: 1px solid rgba(100, 100, 120, 150); border-radius: 3px;"
                           " padding: 2px 10px; }")
                .arg(css(ACCENT)));
        connect(button, &QPushButton::clicked, this, std::move(retry));
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

void CommunityCard::_show_single_page(QWidget* page) {
    while (_content_stack->count() > 0) {
        QWidget* old = _content_stack->widget(0);
        _content_stack->removeWidget(old);
        old->deleteLater();
    }
    _content_stack->addWidget(page);
    _content_stack->setCurrentIndex(0);
    _current_tab = 0;
    restyle_tabs();
}

void CommunityCard::_rebuild_tab_strip(std::vector<TabDef> tabs) {
    if (_tab_strip != nullptr) {
        _tab_strip->hide();
        _tab_strip->deleteLater();
    }
    while (_content_stack->count() > 0) {
        QWidget* old = _content_stack->widget(0);
        _content_stack->removeWidget(old);
        old->deleteLater();
    }
    _tab_defs = std::move(tabs);
    _tab_ids.clear();
    _tab_buttons.clear();
    _tab_strip = new QWidget(_body);
    _tab_strip->setObjectName(QStringLiteral("cardTabStrip"));
    _tab_strip->setAttribute(Qt::WA_StyledBackground, true);
    _tab_strip->setFixedWidth(TAB_STRIP_W);
    _tab_strip->setStyleSheet(
        QStringLiteral("#cardTabStrip { background: %1; border-bottom-left-radius: 8px; }").arg(css(TAB_BG)));
    auto* column = new QVBoxLayout(_tab_strip);
    column->setContentsMargins(3, 4, 3, 4);
    column->setSpacing(2);
    for (size_t i = 0; i < _tab_defs.size(); ++i) {
        _tab_ids.push_back(_tab_defs[i].id);
        auto* button = new QPushButton(_tab_strip);
        button->setFixedSize(TAB_BTN_SIZE, TAB_BTN_SIZE);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(_tab_defs[i].tooltip);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { _switch_tab(static_cast<int>(i)); });
        column->addWidget(button);
        _tab_buttons.push_back(button);
    }
    column->addStretch(1);
    // The strip sits before the stack in the body's row; the footer stays under both.
    auto* row = qobject_cast<QHBoxLayout*>(_body->layout()->itemAt(0)->layout());
    row->insertWidget(0, _tab_strip);
    _current_tab = 0;
    restyle_tabs();
}

void CommunityCard::_add_page(QWidget* page) { _content_stack->addWidget(page); }

void CommunityCard::_switch_tab(int index) {
    if (index < 0 || index >= _content_stack->count()) return;
    _content_stack->setCurrentIndex(index);
    _current_tab = index;
    restyle_tabs();
}

void CommunityCard::restyle_tabs() {
    for (size_t i = 0; i < _tab_buttons.size(); ++i) {
        const bool current = static_cast<int>(i) == _current_tab;
        _tab_buttons[i]->setIcon(ui::icons::svg_icon(_tab_defs[i].icon, current ? ACCENT : TEXT_DIM, 16));
        _tab_buttons[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 3px; }"
                           "QPushButton:hover { background: %2; }")
                .arg(current ? css(TAB_ACTIVE_BG) : QStringLiteral("transparent"),
                     current ? css(TAB_ACTIVE_BG) : css(TAB_HOVER_BG)));
    }
}

QLabel* CommunityCard::_section_label(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10px; font-weight: bold; background: transparent;")
            .arg(css(SECTION_COLOR)));
    return label;
}

QWidget* CommunityCard::_stat_row(const QString& label, const QString& value) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    auto* name = new QLabel(label, row);
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(css(TEXT_DIM)));
    auto* shown = new QLabel(row);
    ui::show_plain(shown, value);
    shown->setObjectName(QStringLiteral("statValue"));
    shown->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: bold; background: transparent;")
            .arg(css(TEXT_BRIGHT)));
    layout->addWidget(name);
    layout->addStretch(1);
    layout->addWidget(shown);
    return row;
}

QFrame* CommunityCard::_separator() {
    auto* line = new QFrame();
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(css(SEPARATOR_COLOR)));
    return line;
}

QPushButton* CommunityCard::_link_button(const QString& text, int pixel_size, bool bold) {
    auto* button = new QPushButton();
    // A push button shows no markup, so outside text stays plain; "&" would be a shortcut.
    button->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; font-size: %2px; %3 background: transparent;"
                       " border: none; text-align: left; padding: 0; }")
            .arg(css(ACCENT))
            .arg(pixel_size)
            .arg(bold ? QStringLiteral("font-weight: bold;") : QString()));
    return button;
}

std::string CommunityCard::site_base() const {
    return api::strip_trailing_slash(site_base_url(_args.config));
}

void CommunityCard::open_site_path(const std::string& path) { open_address(site_base() + path); }

void CommunityCard::open_address(const std::string& address) {
    if (_args.url_opener != nullptr) ui::open_web_link(*_args.url_opener, address);
}

void CommunityCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) _press_global = event->globalPosition().toPoint();
    EntityOverlay::mousePressEvent(event);
}

void CommunityCard::mouseReleaseEvent(QMouseEvent* event) {
    EntityOverlay::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !_press_global) return;
    const QPoint press = *_press_global;
    _press_global.reset();
    const QPoint moved = event->globalPosition().toPoint() - press;
    if (moved.manhattanLength() >= 5) return;
    const int title_bottom = _title_bar->mapTo(this, QPoint(0, _title_bar->height())).y();
    if (mapFromGlobal(press).y() > title_bottom) return;
    _body->setVisible(!_body->isVisible());
}

}  // namespace vardant::overlay::community
