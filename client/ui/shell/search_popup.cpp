/*
 * Shows search results, or offers to create an entry when there are none, in a tool window that
 * never takes the focus. set_results sorts the records into groups and rebuilds the rows;
 * show_popup then sizes the window to them, so it belongs after set_results. flat_results_ and
 * row_widgets_ run in parallel, so one index serves the highlight, a mouse press and Enter.
 * Because the window has no focus, keys have to be passed in through handle_key. Choices leave as
 * signals, and acting on them is up to the receiver.
 */
#include "client/ui/shell/search_popup.h"

#include <algorithm>
#include <functional>
#include <utility>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "client/ui/fuzzy_line_edit.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"
#include "client/ui/utf8_text.h"

namespace vardant::ui {

namespace {

// Sheet of the popup and everything in it. Rows change their look through
// the "highlighted" property, so a highlight restyles one widget only.
QString popup_style() {
    using namespace theme;
    // The selectors match the object names given to the widgets below; renaming one side alone
    // loses the styling without an error. The numbers follow the order of the arguments, so %5 is
    // ACCENT and %6 is HOVER.
    return QStringLiteral(
               "#searchPopup { background: %1; border: 1px solid %2; border-radius: 6px; }"
               "#searchRowsArea, #searchRowsScroll, #searchRowsScroll > QWidget { background: transparent; }"
               "QLabel#searchGroupHeader { color: %3; font-size: 10px; font-weight: bold; letter-spacing: "
               "0.5px;"
               " padding: 4px 8px; background: %4; border: none; border-bottom: 1px solid %2; }"
               "#searchResultRow, #searchCreateRow { border: 1px solid transparent; background: transparent; "
               "}"
               "#searchResultRow[highlighted=\"true\"], #searchCreateRow[highlighted=\"true\"]"
               " { border: 1px solid %5; background: %6; }"
               "QLabel#searchResultName, QLabel#searchCreateLabel { color: %7; font-size: 12px; }"
               "QLabel#searchResultBadge { color: %3; font-size: 11px; background: %8; border-radius: 3px;"
               " padding: 2px 6px; }"
               "QLabel#searchEmptyTitle { color: %3; font-size: 12px; padding: 10px 10px 2px 10px; }"
               "QLabel#searchEmptyHint { color: %5; font-size: 11px; padding: 2px 10px 8px 10px; }")
        .arg(SECONDARY, BORDER, TEXT_MUTED, MAIN_DARK, ACCENT, HOVER, TEXT, PRIMARY);
}

// One clickable line of the popup. Its labels let the mouse through, so the
// row alone sees enter, leave and press.
class PopupRow : public QWidget {
public:
    PopupRow(const char* object_name, QWidget* parent) : QWidget(parent) {
        setObjectName(QString::fromLatin1(object_name));
        // A QWidget subclass does not paint a style sheet's background and border without this
        // attribute, so the highlight would stay invisible.
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QHBoxLayout(this);
        // The row's own inset (1 px, 8 px) and frame (1 px), then the content margins (2 px, 8 px).
        layout->setContentsMargins(17, 4, 17, 4);
        layout->setSpacing(6);
    }

    QLabel* add_label(const char* object_name, const QString& text, int stretch) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(object_name));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        show_plain(label, text);
        // The cast holds because the constructor installs a QHBoxLayout and nothing replaces it.
        static_cast<QHBoxLayout*>(layout())->addWidget(label, stretch);
        return label;
    }

    // Unset callbacks are skipped. Result rows leave on_leave unset, so their highlight stays
    // where the mouse left it and the arrow keys go on from there; create rows set it to drop
    // their look.
    std::function<void()> on_enter;
    std::function<void()> on_leave;
    std::function<void()> on_press;

protected:
    void enterEvent(QEnterEvent* event) override {
        QWidget::enterEvent(event);
        if (on_enter) on_enter();
    }
    void leaveEvent(QEvent* event) override {
        QWidget::leaveEvent(event);
        if (on_leave) on_leave();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // Other buttons go to the base class, which ignores the press and so lets it travel on to
        // the parent.
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        event->accept();
        // Stays last: the callback may lead to set_results, which detaches this row and schedules
        // its deletion.
        if (on_press) on_press();
    }
};

void set_highlighted_look(QWidget* row, bool highlighted) {
    row->setProperty("highlighted", highlighted);
    // Changing a property does not make Qt match the style rules again; taking the style off and
    // putting it back does.
    row->style()->unpolish(row);
    row->style()->polish(row);
    row->update();
}

// The members point into the JSON passed to grouped, so a group must not outlive those results.
struct Group {
    std::string name;
    std::vector<const Json*> members;
};

// Groups by display type in the order their first member came, then the
// group whose first member ranks best first: an exact name before any score,
// then the higher score (stable among equals).
std::vector<Group> grouped(const Json& results, std::string_view query) {
    std::vector<Group> groups;
    // Anything but an array gives no groups, which set_results shows as the empty state.
    if (!results.is_array()) return groups;
    for (const auto& record : results) {
        // Grouping goes by the display name, so different raw types that share one end up in the
        // same group.
        const std::string name = get_type_name(string_member_view(record, "Type"));
        auto it =
            std::find_if(groups.begin(), groups.end(), [&name](const Group& g) { return g.name == name; });
        if (it == groups.end()) it = groups.insert(groups.end(), Group{name, {}});
        it->members.push_back(&record);
    }
    const auto first_rank = [query](const Group& group) {
        // front is valid because a group is created just before its first member is added. Members
        // keep the order of the results, so this is the first that came, not necessarily the one
        // with the highest score.
        const Json& first = *group.members.front();
        const auto it = first.find("_score");
        const double score = it != first.end() && it->is_number() ? it->get<double>() : 0.0;
        // Pairs compare the flag first: an exact name with score 40 goes before another with score
        // 90. A missing or non-numeric score counts as 0.
        return std::pair{is_exact_name(string_member_view(first, "Name"), query), score};
    };
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const Group& a, const Group& b) { return first_rank(a) > first_rank(b); });
    return groups;
}

}  // namespace

// The flags and attributes keep the popup from taking the focus when it is shown or clicked, so
// typing can go on in the field that opened it.
SearchResultsPopup::SearchResultsPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("searchPopup"));
    setAttribute(Qt::WA_StyledBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(popup_style());

    // The style sheet draws the 1 px frame on this widget, but a plain widget's
    // layout ignores it: keep the rows inside it so headers don't paint over it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    // Rows keep their height; past the popup's cap they scroll.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("searchRowsScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    // Rows are fitted to the width, and long names wrap instead of scrolling sideways.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    rows_area_ = new QWidget(scroll_);
    rows_area_->setObjectName(QStringLiteral("searchRowsArea"));
    rows_area_->setAttribute(Qt::WA_StyledBackground);
    rows_layout_ = new QVBoxLayout(rows_area_);
    rows_layout_->setContentsMargins(0, 0, 0, 0);
    rows_layout_->setSpacing(0);
    rows_layout_->setAlignment(Qt::AlignTop);
    scroll_->setWidget(rows_area_);
    outer->addWidget(scroll_);
}

void SearchResultsPopup::set_results(const Json& results, const QString& query) {
    query_ = query;
    // With no row highlighted and no arrow used, Enter submits the query itself.
    highlighted_index_ = -1;
    has_used_arrows_ = false;
    // Cleared together with row_widgets_, since both are read with the same index.
    flat_results_.clear();
    row_widgets_.clear();
    // Hidden during the rebuild and shown again at the end, so the new rows appear together.
    rows_area_->hide();
    while (QLayoutItem* item = rows_layout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Detached first: a row may be rebuilt from inside its own press.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt hands over the layout item but not its widget, so the two are disposed of
        // separately.
        delete item;
    }

    int total = 0;
    for (const Group& group : grouped(results, query.toStdString())) {
        // Checked before the header is added, so no header stands without rows.
        if (total >= MAX_TOTAL) break;
        // The smallest of three limits: with room for two more rows, a group of five gives at most
        // two. Headers do not count towards the total.
        const int take =
            std::min({MAX_PER_CATEGORY, MAX_TOTAL - total, static_cast<int>(group.members.size())});
        add_header(qs(group.name));
        for (int i = 0; i < take; ++i) add_result_row(*group.members[static_cast<size_t>(i)]);
        total += take;
    }
    if (total == 0) build_empty_state(query);
    rows_area_->show();
}

void SearchResultsPopup::add_header(const QString& name) {
    auto* header = new QLabel(rows_area_);
    header->setObjectName(QStringLiteral("searchGroupHeader"));
    show_plain(header, name);
    rows_layout_->addWidget(header);
}

void SearchResultsPopup::add_result_row(const Json& record) {
    // Taken before the row is added, so it equals the position that the record and the row get in
    // their vectors below.
    const int index = static_cast<int>(row_widgets_.size());
    auto* row = new PopupRow("searchResultRow", rows_area_);
    std::string_view name = string_member_view(record, "DisplayName");
    // DisplayName is optional for the row's text; Name steps in when it is empty.
    if (name.empty()) name = string_member_view(record, "Name");
    row->add_label("searchResultName", qs(name), 1)->setWordWrap(true);
    row->add_label("searchResultBadge", qs(get_display_type(record)), 0);
    row->on_enter = [this, index] { set_highlight(index); };
    row->on_press = [this, index] {
        // A copy: a receiver may fill the popup anew, which drops this record.
        const Json chosen = flat_results_[static_cast<size_t>(index)];
        emit result_selected(chosen);
    };
    flat_results_.push_back(record);
    row_widgets_.push_back(row);
    rows_layout_->addWidget(row);
}

// The create rows are not put in row_widgets_, so the arrow keys pass them by and Enter still
// submits the query. They handle their hover look themselves instead of going through
// set_highlight.
void SearchResultsPopup::build_empty_state(const QString& query) {
    auto* title = new QLabel(rows_area_);
    title->setObjectName(QStringLiteral("searchEmptyTitle"));
    title->setAlignment(Qt::AlignCenter);
    show_plain(title, QStringLiteral("Can't find \"%1\"?").arg(query));
    rows_layout_->addWidget(title);
    auto* hint = new QLabel(rows_area_);
    hint->setObjectName(QStringLiteral("searchEmptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    show_plain(hint, QStringLiteral("Add it to the wiki"));
    rows_layout_->addWidget(hint);

    for (const CreatableGroup& group : CREATABLE_CATEGORIES) {
        add_header(qs(group.name));
        for (const CreatableCategory& category : group.categories) {
            auto* row = new PopupRow("searchCreateRow", rows_area_);
            row->add_label("searchCreateLabel", qs(category.label), 1);
            // The captured pointer cannot outlive the row, because the row itself holds this
            // callback.
            row->on_enter = [row] { set_highlighted_look(row, true); };
            row->on_leave = [row] { set_highlighted_look(row, false); };
            const QString path = qs(category.path);
            row->on_press = [this, path] { emit create_requested(path); };
            rows_layout_->addWidget(row);
        }
    }
}

// With a 1 px frame, width 300 leaves 298 for the rows. Content of 200 makes the popup 202 high
// without a scroll bar. Content of 500 under a cap of 400 makes it 400 high and scrolling, and a
// bar 14 wide leaves the rows 284.
void SearchResultsPopup::show_popup(int max_height, int width) {
    const QMargins frame = layout()->contentsMargins();
    const int inner_width = width - frame.left() - frame.right();
    // Makes the layout take in rows added just now, so the height measured next is not an old one.
    rows_layout_->activate();
    // Wrapped names make the height depend on the width. heightForWidth gives -1 when the layout
    // has no such dependence, and the size hint is used then.
    const int content_height = rows_area_->heightForWidth(inner_width) > 0
                                   ? rows_area_->heightForWidth(inner_width)
                                   : rows_area_->sizeHint().height();
    const int height = std::min(content_height + frame.top() + frame.bottom(), max_height);
    // The rows leave room for the scroll bar only when they need it.
    const bool scrolls = height < content_height + frame.top() + frame.bottom();
    rows_area_->setFixedWidth(inner_width - (scrolls ? scroll_->verticalScrollBar()->sizeHint().width() : 0));
    scroll_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setFixedSize(width, height);
    if (!isVisible()) show();
    raise();
}

// Returns true for the keys it uses up, so the caller can handle the rest, such as typed
// characters, as usual.
bool SearchResultsPopup::handle_key(int key) {
    const int count = static_cast<int>(row_widgets_.size());
    switch (key) {
        case Qt::Key_Down:
            has_used_arrows_ = true;
            // The first Down moves from -1 to row 0. The highlight stops at either end and does
            // not wrap round.
            if (highlighted_index_ < count - 1) set_highlight(highlighted_index_ + 1);
            return true;
        case Qt::Key_Up:
            has_used_arrows_ = true;
            if (highlighted_index_ > 0) set_highlight(highlighted_index_ - 1);
            return true;
        case Qt::Key_Enter:
        case Qt::Key_Return:
            // Hovering moves the highlight but does not set has_used_arrows_, so a mouse that
            // merely rests on a row does not change what Enter does.
            if (has_used_arrows_ && highlighted_index_ >= 0 && highlighted_index_ < count) {
                // Copied for the same reason as on a mouse press: the receiver may refill the
                // popup and clear flat_results_.
                const Json chosen = flat_results_[static_cast<size_t>(highlighted_index_)];
                emit result_selected(chosen);
            } else {
                emit search_submitted(query_);
            }
            return true;
        case Qt::Key_Escape:
            // Hides the popup but keeps its rows and highlight until the next set_results.
            hide();
            return true;
        default:
            return false;
    }
}

void SearchResultsPopup::set_highlight(int index) {
    const int count = static_cast<int>(row_widgets_.size());
    // The old index is -1 before the first highlight, hence the check. An index out of range
    // passed in removes the highlight without setting a new one.
    if (highlighted_index_ >= 0 && highlighted_index_ < count) {
        set_highlighted_look(row_widgets_[static_cast<size_t>(highlighted_index_)], false);
    }
    highlighted_index_ = index;
    if (index >= 0 && index < count) {
        QWidget* row = row_widgets_[static_cast<size_t>(index)];
        set_highlighted_look(row, true);
        // Scrolls just as far as needed to bring the row into view, so a row already visible
        // causes no movement.
        scroll_->ensureWidgetVisible(row, 0, 0);
    }
}

}  // namespace vardant::ui
