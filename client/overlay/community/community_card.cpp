/*
 * Builds the fixed-width card window and runs its tabs, pages and folding. The constructor makes
 * the title bar, then a body with the tab strip beside the page stack and the footer below, and
 * starts with one tab and a loading page. A tab's position is also the index of its page, so
 * rebuild_tab_strip, which empties the stack, has to run before the pages are added, and they must
 * be added in tab order. switch_tab changes the shown page and current_tab_ together, and
 * restyle_tabs redraws the buttons from that. Page widgets take their looks from one style sheet
 * on the stack, through a property.
 */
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
#include <vector>

#include "client/api/url_encoding.h"
#include "client/core/config.h"
#include "client/overlay/card_icons.h"
#include "client/overlay/community/community_palette.h"
#include "client/overlay/community/page_stack.h"
#include "client/overlay/elided_label.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay::community {

namespace {

QString css(const char* text) { return QString::fromLatin1(text); }

// Carries its own sheet because the title bar lies outside the page stack, whose sheet holds the
// looks. The icon starts dim; redraw_pin recolours the pin's later.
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

// Each look's name and rule, in the order of CommunityCard::Look.
struct LookRule {
    // The value the sheet's selector matches. It need not equal the enumerator's spelling:
    // stat_value is "statValue" here.
    const char* name;
    QString css;
};

// Built once, on the first call. set_look indexes this table by the enum's value, so a look added
// to or moved in one of the two must be added or moved in the other at the same place. A table
// that is too short makes at() throw, but a wrong order only shows as wrong colours and sizes.
const std::vector<LookRule>& look_rules() {
    // `extra` is placed directly before "background", so it has to end with its own semicolon and
    // space: "font-weight: bold; " gives "font-size: 10px; font-weight: bold; background:
    // transparent;".
    auto text = [](const char* colour, int pixels, const char* extra = "") {
        return QStringLiteral("color: %1; font-size: %2px; %3background: transparent;")
            .arg(css(colour))
            .arg(pixels)
            .arg(css(extra));
    };
    // Link looks go on push buttons, so they also remove the button's border and padding and move
    // its centred text to the left.
    auto link = [](int pixels) {
        return QStringLiteral(
                   "color: %1; font-size: %2px; background: transparent; border: none; text-align: left;"
                   " padding: 0;")
            .arg(css(ACCENT))
            .arg(pixels);
    };
    static const std::vector<LookRule> rules{
        {"section", text(SECTION_COLOR, 10, "font-weight: bold; ")},
        {"separator", QStringLiteral("background: %1; border: none;").arg(css(SEPARATOR_COLOR))},
        {"text11", text(TEXT_COLOR, 11)},
        {"text12", text(TEXT_COLOR, 12)},
        {"dim10", text(TEXT_DIM, 10)},
        {"dim11", text(TEXT_DIM, 11)},
        {"dim12", text(TEXT_DIM, 12)},
        {"group10", text(TEXT_DIM, 10, "font-weight: bold; margin-top: 4px; ")},
        {"statValue", text(TEXT_BRIGHT, 12, "font-weight: bold; ")},
        {"stale10", text(STALE_COLOR, 10)},
        {"error10", text(ERROR_COLOR, 10)},
        {"link11", link(11)},
        {"link12", link(12)},
    };
    return rules;
}

// The page stack's sheet: its own background and every look.
QString page_sheet() {
    QString sheet = QStringLiteral("QStackedWidget { background: transparent; }");
    // Each look becomes one attribute rule, such as *[look="dim10"] { ... }. The star matches
    // labels, buttons and frames alike, but only inside the widget that carries the sheet.
    for (const LookRule& rule : look_rules())
        sheet += QStringLiteral("*[look=\"%1\"] { %2 }").arg(QLatin1String(rule.name), rule.css);
    return sheet;
}

}  // namespace

// Set the look before the widget is first shown: Qt does not re-evaluate a style sheet when a
// dynamic property changes later, so the widget would keep its old style until it is polished
// again.
void CommunityCard::set_look(QWidget* widget, Look look) {
    widget->setProperty("look", QLatin1String(look_rules().at(static_cast<size_t>(look)).name));
}

// A QLabel by default guesses from the text whether it is rich text, so the text goes through
// ui::show_plain instead of the constructor.
QLabel* CommunityCard::text_label(const QString& text, Look look, QWidget* parent) {
    auto* label = new QLabel(parent);
    ui::show_plain(label, text);
    set_look(label, look);
    return label;
}

CommunityCard::CommunityCard(const ProfileOverlayArgs& args, const std::string& position_key,
                             const Shell& shell)
    : EntityOverlay({args.config, args.config_path, position_key, args.manager, args.file_ops}), args_(args) {
    setWindowTitle(shell.window_title);
    // The window takes its content's size: folding the body shrinks it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    container_->setFixedWidth(PROFILE_WIDTH);
    container_->setObjectName(QStringLiteral("communityCard"));
    container_->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the background and the rounded corners off the child widgets, which a
    // bare rule would reach too.
    container_->setStyleSheet(
        QStringLiteral("#communityCard { background: %1; border-radius: 8px; }").arg(css(BG_COLOR)));
    // A widget holds one layout at a time, and Qt refuses a second, so the one already there must
    // go first. Deleting a layout does not delete the widgets it managed.
    if (container_->layout() != nullptr) delete container_->layout();
    auto* column = new QVBoxLayout(container_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    build_title_bar(shell);
    column->addWidget(title_bar_);

    body_ = new QWidget(container_);
    body_->setFixedHeight(BODY_HEIGHT);
    auto* body_column = new QVBoxLayout(body_);
    body_column->setContentsMargins(0, 0, 0, 0);
    body_column->setSpacing(0);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    content_stack_ = new PageStack(body_);
    content_stack_->setStyleSheet(page_sheet());
    row->addWidget(content_stack_, 1);
    // This row has to stay the first item of the body's column: rebuild_tab_strip finds it with
    // itemAt(0) to insert the strip.
    body_column->addLayout(row, 1);
    build_footer(shell.footer_text);
    // build_footer keeps only the button; its parent is the footer widget that belongs in the
    // column.
    body_column->addWidget(footer_button_->parentWidget());
    column->addWidget(body_);

    // The strip comes before the page because building it clears the stack, and switch_tab comes
    // last because it ignores an index that has no page yet.
    rebuild_tab_strip({TabDef{card_icons::PERSON, QStringLiteral("General"), 0}});
    content_stack_->addWidget(loading_page());
    // Inside the constructor this runs CommunityCard's own switch_tab, even when a derived class
    // overrides it.
    switch_tab(0);
}

void CommunityCard::build_title_bar(const Shell& shell) {
    title_bar_ = new QWidget(container_);
    title_bar_->setObjectName(QStringLiteral("cardTitleBar"));
    title_bar_->setFixedHeight(TITLE_HEIGHT);
    title_bar_->setAttribute(Qt::WA_StyledBackground, true);
    title_bar_->setStyleSheet(
        QStringLiteral(
            "#cardTitleBar { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px; }")
            .arg(css(TITLE_BG)));
    auto* row = new QHBoxLayout(title_bar_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);

    pin_button_ = title_button(title_bar_, card_icons::PIN, QStringLiteral("Pin"));
    // pinned_ is read at the click, not when connecting, and the virtual set_pinned also redraws
    // the icon.
    connect(pin_button_, &QPushButton::clicked, this, [this] { set_pinned(!pinned_); });
    row->addWidget(pin_button_, 0, Qt::AlignVCenter);

    title_ = new ElidedLabel(title_bar_);
    title_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px; font-weight: bold; background: transparent;")
            .arg(css(TEXT_COLOR)));
    // Presses over the title fall through to the bar behind it, so the text does not get in the
    // way of clicking or dragging. The badge does the same.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    title_->set_full_text(QString::fromStdString(args_.name));
    row->addWidget(title_, 1, Qt::AlignVCenter);

    // Without this flag copy_button_ stays null, so users of copy_button() have to check it.
    if (shell.copy_button) {
        copy_button_ = title_button(title_bar_, card_icons::COPY, QStringLiteral("Copy EU name"));
        row->addWidget(copy_button_, 0, Qt::AlignVCenter);
    }

    auto* badge = new QLabel(shell.badge, title_bar_);
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 2px; font-size: 10px; padding: 0 4px;")
            .arg(css(TEXT_DIM), css(BADGE_BG)));
    badge->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    badge->setFixedHeight(14);
    badge->setAlignment(Qt::AlignCenter);
    row->addWidget(badge, 0, Qt::AlignVCenter);

    close_button_ = title_button(title_bar_, ui::icons::CLOSE, QString());
    connect(close_button_, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(close_button_, 0, Qt::AlignVCenter);
}

void CommunityCard::build_footer(const QString& text) {
    auto* footer = new QWidget(body_);
    footer->setObjectName(QStringLiteral("cardFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QStringLiteral("#cardFooter { background: %1; border-bottom-right-radius: 8px; }")
                              .arg(css(FOOTER_BG)));
    auto* row = new QHBoxLayout(footer);
    // The footer runs under the tab strip as well, so the left margin skips the strip's width to
    // bring the link below the pages.
    row->setContentsMargins(TAB_STRIP_W + 4, 2, 4, 3);
    row->setSpacing(0);
    footer_button_ = new QPushButton(text, footer);
    footer_button_->setFlat(true);
    footer_button_->setCursor(Qt::PointingHandCursor);
    footer_button_->setIcon(ui::icons::svg_icon(card_icons::LINK, ACCENT, 12));
    footer_button_->setIconSize(QSize(12, 12));
    footer_button_->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 11px; background: "
                                                 "transparent; border: none; text-align: left; }")
                                      .arg(css(ACCENT)));
    row->addWidget(footer_button_, 0, Qt::AlignLeft);
    row->addStretch(1);
}

void CommunityCard::set_pinned(bool pinned) {
    // The base goes first because redraw_pin reads pinned_; the icon then shows the state the base
    // settled on.
    EntityOverlay::set_pinned(pinned);
    redraw_pin();
}

void CommunityCard::redraw_pin() {
    pin_button_->setIcon(ui::icons::svg_icon(card_icons::PIN, pinned_ ? ACCENT : TEXT_DIM, 14));
    // The tooltip names what the next click will do, not the present state.
    pin_button_->setToolTip(pinned_ ? QStringLiteral("Unpin") : QStringLiteral("Pin"));
}

QSize CommunityCard::sizeHint() const {
    QSize hint = EntityOverlay::sizeHint();
    // Only the width is forced; the height stays the base's hint.
    hint.setWidth(PROFILE_WIDTH);
    return hint;
}

// Returns the scroll area and hands back, through `column`, the layout that the caller fills with
// rows; `column` must not be null. Having the stack as parent does not make the area one of its
// pages: it still has to go through add_page or show_single_page.
QWidget* CommunityCard::make_scroll(QVBoxLayout** column, QWidget* parent) {
    auto* scroll = new QScrollArea(parent != nullptr ? parent : content_stack_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The page follows the viewport's width. With the horizontal bar off, a row whose minimum
    // width is larger is cut off, so long texts must wrap or be elided.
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
    // Keeps the rows of a short page together at the top instead of spreading them over the
    // height.
    layout->setAlignment(Qt::AlignTop);
    // The scroll area takes ownership of the page here, which is why the page was made without a
    // parent.
    scroll->setWidget(page);
    // The viewport is a separate widget with a background fill of its own; with it off, the card's
    // colour shows through.
    scroll->viewport()->setAutoFillBackground(false);
    *column = layout;
    return scroll;
}

// The label has no parent until it is put in the stack, so a caller that does not add it must
// delete it.
QWidget* CommunityCard::loading_page() {
    auto* label = new QLabel(QStringLiteral("Loading..."));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(css(TEXT_DIM)));
    return label;
}

// Centres the message between two stretches. An empty `retry` leaves the button out, for errors
// that trying again cannot cure. Like the loading page, the result has no parent until it is
// added.
QWidget* CommunityCard::error_page(const QString& message, std::function<void()> retry) {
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
        // With the card as context, the connection ends when the card is destroyed, so `retry` may
        // use the card.
        connect(button, &QPushButton::clicked, this, std::move(retry));
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return page;
}

void CommunityCard::clear_pages() {
    // The shown page goes last: taking it out while others remain would show
    // and lay out another page only to delete it.
    QWidget* shown = content_stack_->currentWidget();
    while (content_stack_->count() > 0) {
        // Pages go from the back, stepping over the shown one. With three pages and the last
        // shown, index 0 is removed twice, then the shown page. An empty stack skips the loop.
        QWidget* old = content_stack_->widget(content_stack_->count() - 1);
        if (old == shown && content_stack_->count() > 1) old = content_stack_->widget(0);
        content_stack_->removeWidget(old);
        // removeWidget neither deletes the page nor changes its parent. Deletion waits for the
        // event loop because the call may come from a button on that very page, such as Retry,
        // whose click is still being handled.
        old->deleteLater();
    }
}

// Replaces all pages with one but leaves the tab strip as it is, marking the first tab. Until more
// pages are added, clicks on the other tabs do nothing, since switch_tab finds no page at their
// index. The index is set directly, so a derived switch_tab does not run.
void CommunityCard::show_single_page(QWidget* page) {
    clear_pages();
    content_stack_->addWidget(page);
    content_stack_->setCurrentIndex(0);
    current_tab_ = 0;
    restyle_tabs();
}

void CommunityCard::rebuild_tab_strip(std::vector<TabDef> tabs) {
    if (tab_strip_ != nullptr) {
        // Deletion is deferred because a click on one of the strip's own buttons may have led
        // here. Hiding it at once takes it out of the layout, so the old and new strips never
        // share the row.
        tab_strip_->hide();
        tab_strip_->deleteLater();
    }
    clear_pages();
    // restyle_tabs reads tab_defs_ and tab_buttons_ by the same index, so both are replaced
    // together. The icon pointers are kept and read again at every restyle, so they must outlive
    // the card, as string constants do.
    tab_defs_ = std::move(tabs);
    tab_ids_.clear();
    tab_buttons_.clear();
    tab_strip_ = new QWidget(body_);
    tab_strip_->setObjectName(QStringLiteral("cardTabStrip"));
    tab_strip_->setAttribute(Qt::WA_StyledBackground, true);
    tab_strip_->setFixedWidth(TAB_STRIP_W);
    tab_strip_->setStyleSheet(
        QStringLiteral("#cardTabStrip { background: %1; border-bottom-left-radius: 8px; }").arg(css(TAB_BG)));
    auto* column = new QVBoxLayout(tab_strip_);
    column->setContentsMargins(3, 4, 3, 4);
    column->setSpacing(2);
    for (size_t i = 0; i < tab_defs_.size(); ++i) {
        tab_ids_.push_back(tab_defs_[i].id);
        auto* button = new QPushButton(tab_strip_);
        button->setFixedSize(TAB_BTN_SIZE, TAB_BTN_SIZE);
        button->setIconSize(QSize(16, 16));
        button->setToolTip(tab_defs_[i].tooltip);
        button->setCursor(Qt::PointingHandCursor);
        // The button passes its position, not the tab's id: a tab with id 7 in second place opens
        // page 1. Ids are only stored in tab_ids_, for callers to look up.
        connect(button, &QPushButton::clicked, this, [this, i] { switch_tab(static_cast<int>(i)); });
        column->addWidget(button);
        tab_buttons_.push_back(button);
    }
    column->addStretch(1);
    // The strip sits before the stack in the body's row; the footer stays under both.
    auto* row = qobject_cast<QHBoxLayout*>(body_->layout()->itemAt(0)->layout());
    row->insertWidget(0, tab_strip_);
    current_tab_ = 0;
    // The new buttons get their icons and backgrounds only here.
    restyle_tabs();
}

// Pages are numbered in the order they are added, so the n-th page added after a rebuild belongs
// to the n-th tab.
void CommunityCard::add_page(QWidget* page) { content_stack_->addWidget(page); }

void CommunityCard::switch_tab(int index) {
    // The limit is the number of pages, not of tabs. With three tabs and only a loading page,
    // index 1 is refused and the marked tab stays the one whose page is shown.
    if (index < 0 || index >= content_stack_->count()) return;
    content_stack_->setCurrentIndex(index);
    current_tab_ = index;
    restyle_tabs();
}

void CommunityCard::restyle_tabs() {
    for (size_t i = 0; i < tab_buttons_.size(); ++i) {
        const bool current = static_cast<int>(i) == current_tab_;
        tab_buttons_[i]->setIcon(ui::icons::svg_icon(tab_defs_[i].icon, current ? ACCENT : TEXT_DIM, 16));
        // The current tab has the same colour for hover as for rest, so it does not change under
        // the pointer.
        tab_buttons_[i]->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: none; border-radius: 3px; }"
                           "QPushButton:hover { background: %2; }")
                .arg(current ? css(TAB_ACTIVE_BG) : QStringLiteral("transparent"),
                     current ? css(TAB_ACTIVE_BG) : css(TAB_HOVER_BG)));
    }
}

QLabel* CommunityCard::section_label(const QString& text, QWidget* parent) {
    QLabel* label = text_label(text, Look::section, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QWidget* CommunityCard::stat_row(const QString& label, const QString& value, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 1, 0, 1);
    QLabel* name = text_label(label, Look::dim12, row);
    QLabel* shown = text_label(value, Look::stat_value, row);
    shown->setObjectName(QStringLiteral("statValue"));
    layout->addWidget(name);
    // The stretch pushes the value to the right edge, so the values of successive rows line up
    // there.
    layout->addStretch(1);
    layout->addWidget(shown);
    return row;
}

// The line is just the background of a frame one pixel high, with its colour coming from the look,
// so it needs the page stack's sheet to be seen.
QFrame* CommunityCard::separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    set_look(line, Look::separator);
    return line;
}

// The replacement works on a copy, as replace() edits in place: "R&D" is stored as "R&&D" and
// drawn as "R&D". Connecting the click is up to the caller.
QPushButton* CommunityCard::link_button(const QString& text, Look look, QWidget* parent) {
    auto* button = new QPushButton(parent);
    // A push button shows no markup, so outside text stays plain; "&" would be a shortcut.
    button->setText(QString(text).replace(QLatin1Char('&'), QStringLiteral("&&")));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    set_look(button, look);
    return button;
}

// The slash is stripped from the end of the base because open_site_path appends directly: a path
// has to bring its own leading slash.
std::string CommunityCard::site_base() const {
    return api::strip_trailing_slash(site_base_url(args_.config));
}

void CommunityCard::open_site_path(const std::string& path) { open_address(site_base() + path); }

void CommunityCard::open_address(const std::string& address) {
    if (args_.url_opener != nullptr) ui::open_web_link(*args_.url_opener, address);
}

void CommunityCard::mousePressEvent(QMouseEvent* event) {
    // Kept in screen coordinates because a drag moves the window along with the pointer, so
    // positions inside the window would hardly change and every drag would look like a click.
    if (event->button() == Qt::LeftButton) press_global_ = event->globalPosition().toPoint();
    EntityOverlay::mousePressEvent(event);
}

void CommunityCard::mouseReleaseEvent(QMouseEvent* event) {
    // The base handles the release first, whether it ends a drag or a click.
    EntityOverlay::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !press_global_) return;
    const QPoint press = *press_global_;
    // Cleared before the checks below, so each press is judged once, even when it turns out to be
    // a drag.
    press_global_.reset();
    const QPoint moved = event->globalPosition().toPoint() - press;
    // The sum of both distances decides: 2 across and 2 down make 4, still a click, while 3 and 2
    // make 5, a drag.
    if (moved.manhattanLength() >= 5) return;
    const int title_bottom = title_bar_->mapTo(this, QPoint(0, title_bar_->height())).y();
    // The place of the press counts, not that of the release, so a click that began in the body
    // does not fold the card.
    if (mapFromGlobal(press).y() > title_bottom) return;
    // Hiding the body takes it out of the column, and the layout's fixed-size constraint then
    // shrinks the window to the title bar. The pages are kept, so unfolding shows the same tab.
    body_->setVisible(!body_->isVisible());
}

}  // namespace vardant::overlay::community
