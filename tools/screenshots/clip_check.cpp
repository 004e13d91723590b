/*
 * Finds text that its widget cuts off and keeps the findings by screenshot. clipped_texts picks
 * the check for a widget's kind, which compares the space the text needs with the space it has and
 * adds a record when that is short. ClipCheck listens to the application's events: between
 * begin_shot and end_shot, the first paint of a grab makes it check the grabbed widget and its
 * visible descendants. end_shot hands back the shot's findings and files them for record. Outside
 * such a pair the empty shot name keeps the filter idle.
 */
#include "tools/screenshots/clip_check.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include "client/overlay/elided_label.h"

namespace vardant::tools {

namespace {

// The cells read per view: a shot shows far fewer.
constexpr int kCellRowsRead = 300;

// The style options and measures Qt keeps for a widget's own drawing. Naming
// a protected member through a class derived from its owner gives a pointer
// to the owner's member, which may be called on any object of that owner.
struct PaintAccess : QWidget {
    // Gives the device that painting is redirected to, or null when the widget paints to its own
    // window. The offset is asked for because the call takes it, and is then dropped.
    static QPaintDevice* device_of(const QWidget& widget) {
        QPoint offset;
        return (widget.*(&PaintAccess::redirected))(&offset);
    }
};
// The filled option carries the icon and its size, which the width of a button's text line depends
// on. This struct and its siblings are never instantiated; they only lend access to the member.
struct PushButtonAccess : QPushButton {
    static void init(const QPushButton& button, QStyleOptionButton* option) {
        (button.*(&PushButtonAccess::initStyleOption))(option);
    }
};
struct CheckBoxAccess : QCheckBox {
    static void init(const QCheckBox& box, QStyleOptionButton* option) {
        (box.*(&CheckBoxAccess::initStyleOption))(option);
    }
};
struct RadioButtonAccess : QRadioButton {
    static void init(const QRadioButton& button, QStyleOptionButton* option) {
        (button.*(&RadioButtonAccess::initStyleOption))(option);
    }
};
struct ToolButtonAccess : QToolButton {
    static void init(const QToolButton& button, QStyleOptionToolButton* option) {
        (button.*(&ToolButtonAccess::initStyleOption))(option);
    }
};
// currentText and currentIcon in the option are what the closed box draws, which is what gets
// measured.
struct ComboBoxAccess : QComboBox {
    static void init(const QComboBox& box, QStyleOptionComboBox* option) {
        (box.*(&ComboBoxAccess::initStyleOption))(option);
    }
};
// tabSizeHint is virtual, and a call through a member pointer still dispatches by the object, so a
// tab bar class with its own size hint is measured by that hint.
struct TabBarAccess : QTabBar {
    static QSize needed(const QTabBar& bar, int tab) { return (bar.*(&TabBarAccess::tabSizeHint))(tab); }
};
struct HeaderAccess : QHeaderView {
    static QSize needed(const QHeaderView& header, int section) {
        return (header.*(&HeaderAccess::sectionSizeFromContents))(section);
    }
};
// Gives the view's general settings, such as font and wrapping, before an index is known;
// DelegateAccess then adds what belongs to one cell.
struct ViewAccess : QAbstractItemView {
    static void init(const QAbstractItemView& view, QStyleOptionViewItem* option) {
        (view.*(&ViewAccess::initViewItemOption))(option);
    }
};
// Adds the index's own text, font and icon to an option that the view has already set up. It must
// run second, as it builds on those settings.
struct DelegateAccess : QStyledItemDelegate {
    static void init(const QStyledItemDelegate& delegate, QStyleOptionViewItem* option,
                     const QModelIndex& index) {
        (delegate.*(&DelegateAccess::initStyleOption))(option, index);
    }
};

// One step of a widget's path. A named widget gives Class#name; an unnamed one gives Class[n],
// where n counts the widgets before it among its siblings, whatever their class. With a layout, a
// label and a button as children, the button is number 1, because the layout is no widget. An
// unnamed widget without a parent gives its class alone.
QString step_of(const QWidget& widget) {
    const QString name = QString::fromLatin1(widget.metaObject()->className());
    if (!widget.objectName().isEmpty()) return name + u'#' + widget.objectName();
    const QWidget* parent = widget.parentWidget();
    if (!parent) return name;
    int index = 0;
    for (const QObject* sibling : parent->children()) {
        if (sibling == &widget) break;
        if (sibling->isWidgetType()) ++index;
    }
    return name + u'[' + QString::number(index) + u']';
}

// Climbs from the widget to its topmost parent and puts each step in front, so the path reads from
// the outside in, as in QDialog/QWidget[0]/QLabel[2]. Steps with a number change when siblings are
// added or reordered; named ones do not.
QString path_of(const QWidget& widget) {
    QStringList steps;
    for (const QWidget* step = &widget; step; step = step->parentWidget()) steps.prepend(step_of(*step));
    return steps.join(u'/');
}

QString needs(int needed, int has) { return QStringLiteral("needs %1 px, has %2").arg(needed).arg(has); }

// Takes the text apart from the widget because one tab bar, header or view can give several
// records that share class, name and path.
void report(std::vector<ClippedText>& out, const QWidget& widget, const QString& text, const QString& why) {
    out.push_back({QString::fromLatin1(widget.metaObject()->className()), widget.objectName(),
                   path_of(widget), text, why});
}

// One line of button text with its icon beside it. The text may run into the
// style's padding; it is cut where it leaves the widget.
void check_button_text(std::vector<ClippedText>& out, const QAbstractButton& button,
                       QStyle::SubElement contents, const QStyleOptionButton& option, bool centred) {
    const QString text = button.text();
    if (text.isEmpty()) return;
    const QRect room = button.style()->subElementRect(contents, &option, &button);
    // TextShowMnemonic leaves the & of a shortcut out of the width, as the button does not draw
    // it.
    int needed = button.fontMetrics().size(Qt::TextShowMnemonic, text).width();
    // The icon takes its own width and 4 px more: a text of 60 px with a 16 px icon needs 80.
    if (!option.icon.isNull()) needed += option.iconSize.width() + 4;
    // Centred text spills over on both sides, so either edge may fail. In a room of 100 px from 10
    // on in a button 120 wide, 110 px start at 5 and end at 115, which fits; 130 px start at -5
    // and are reported. Text that is not centred starts at the room's left edge, so that offset is
    // added to the needed width: 90 px from 20 on need 110.
    const int left = centred ? room.left() + (room.width() - needed) / 2 : room.left();
    if (left < 0 || left + needed > button.width())
        report(out, button, text, needs(centred ? needed : left + needed, button.width()));
}

// A line that overflows its label is cut on the side away from its
// alignment; blanks there show nothing when cut (a right-aligned label
// indented with leading spaces), so only the rest must fit.
QString without_blank_overflow(QString text, Qt::Alignment alignment) {
    // Text of several lines and centred text come back unchanged. Otherwise the blanks on the
    // overflowing side go: a right-aligned "  12" is measured as "12", a left-aligned "12  "
    // likewise.
    if (text.contains(QLatin1Char('\n')) || (alignment & Qt::AlignHCenter)) return text;
    if (alignment & Qt::AlignRight) {
        qsizetype first = 0;
        while (first < text.size() && text.at(first).isSpace()) ++first;
        return text.mid(first);
    }
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace()) --end;
    return text.left(end);
}

void check_label(std::vector<ClippedText>& out, const QLabel& label) {
    // Such a label shortens its text by itself, so measuring what it shows would find nothing. It
    // counts as clipped when the shown text differs from the full one and the tooltip does not
    // hold the full one either.
    if (auto* elided = qobject_cast<const overlay::ElidedLabel*>(&label)) {
        if (elided->text() != elided->full_text() && !elided->toolTip().contains(elided->full_text()))
            report(out, label, elided->full_text(), QStringLiteral("elided without a tooltip"));
        return;
    }
    const QString text = label.text();
    if (text.trimmed().isEmpty()) return;
    QRect room =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    // A negative indent leaves the choice to Qt and zero means none, so only a positive one takes
    // room. It is taken off the left whatever the alignment, since only the width and height of
    // the room are used.
    if (label.indent() > 0) room.adjust(label.indent(), 0, 0, 0);
    if (label.wordWrap()) {
        // heightForWidth works with the label's outer width and answers with an outer height,
        // margins included, so it is compared with height() and not with the room.
        const int needed = label.heightForWidth(label.width());
        if (needed > label.height())
            report(out, label, text,
                   QStringLiteral("wrapped: needs %1 px high, has %2").arg(needed).arg(label.height()));
        return;
    }
    QSize needed;
    // Follows the label's own choice of format, since tags measured as plain text would count as
    // characters.
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        // The document is laid out without a set width, so idealWidth is what the text takes
        // unwrapped. Its own margin is removed, or it would be counted as needed space. Fractions
        // are rounded up: 40.2 px need 41.
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label.font());
        document.setHtml(text);
        needed = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else {
        // A label hides the & of a shortcut only when it has a buddy; otherwise the & is drawn and
        // has to be counted.
        const int flags = label.buddy() ? Qt::TextShowMnemonic : 0;
        needed = label.fontMetrics().size(flags, without_blank_overflow(text, label.alignment()));
    }
    // Height is looked at only when the width fits, so a label gives at most one record here.
    if (needed.width() > room.width()) {
        report(out, label, text, needs(needed.width(), room.width()));
    } else if (needed.height() > room.height()) {
        report(out, label, text,
               QStringLiteral("needs %1 px high, has %2").arg(needed.height()).arg(room.height()));
    }
}

// The style's measure of each tab, with the tab's own font and padding.
void check_tabs(std::vector<ClippedText>& out, const QTabBar& bar) {
    // The other shapes stand at the left or right side, where a tab's length runs downwards and
    // its height is what the text has to fit.
    const bool horizontal = bar.shape() == QTabBar::RoundedNorth || bar.shape() == QTabBar::RoundedSouth ||
                            bar.shape() == QTabBar::TriangularNorth ||
                            bar.shape() == QTabBar::TriangularSouth;
    for (int tab = 0; tab < bar.count(); ++tab) {
        if (!bar.isTabVisible(tab)) continue;
        const QString text = bar.tabText(tab);
        if (text.isEmpty()) continue;
        const QSize needed = TabBarAccess::needed(bar, tab);
        const QRect rect = bar.tabRect(tab);
        const int want = horizontal ? needed.width() : needed.height();
        const int has = horizontal ? rect.width() : rect.height();
        if (want <= has) continue;
        // A bar that elides may shorten a tab when its tooltip holds the whole text. The & is
        // removed first, so a tab named &File is satisfied by a tooltip with File. A bar that does
        // not elide gets no such pardon.
        if (bar.elideMode() != Qt::ElideNone && bar.tabToolTip(tab).contains(QString(text).remove(u'&')))
            continue;
        report(out, bar, text, QStringLiteral("tab ") + needs(want, has));
    }
}

void check_header(std::vector<ClippedText>& out, const QHeaderView& header) {
    const QAbstractItemModel* model = header.model();
    // Header texts come from the model, so without one there is nothing to measure.
    if (!model) return;
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section)) continue;
        const int size = header.sectionSize(section);
        const bool horizontal = header.orientation() == Qt::Horizontal;
        if (size <= 0) continue;
        const QString text = model->headerData(section, header.orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        // Here a tooltip of whatever text is enough; it is not compared with the header text.
        if (!model->headerData(section, header.orientation(), Qt::ToolTipRole).toString().isEmpty()) continue;
        // The style's measure, with the section's own font and padding; it
        // leaves room for the sort arrow on every section once arrows show.
        QSize needed = HeaderAccess::needed(header, section);
        // The arrow's share is taken back from sections that do not carry it. With a needed size
        // of 100 by 24 and a header margin of 4, the arrow takes 24 + 4 = 28, so the text needs 72
        // and a section of 80 passes. The sorted section keeps the full 100.
        if (header.isSortIndicatorShown() && header.sortIndicatorSection() != section) {
            const int arrow = (horizontal ? needed.height() : needed.width()) +
                              header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
            (horizontal ? needed.rwidth() : needed.rheight()) -= arrow;
        }
        const int want = horizontal ? needed.width() : needed.height();
        if (want > size) report(out, header, text, QStringLiteral("section ") + needs(want, size));
    }
}

// Measures one cell as the style would lay it out and records it when the text does not fit and no
// tooltip makes up for it. Cells out of sight or without text are passed over.
void check_cell(std::vector<ClippedText>& out, const QAbstractItemView& view,
                const QStyledItemDelegate& delegate, const QModelIndex& index) {
    if (view.indexWidget(index)) return;  // looked at as a widget of its own
    const QRect rect = view.visualRect(index);
    // A cell scrolled partly out of view still counts, and is measured by its full rectangle.
    if (rect.isEmpty() || !view.viewport()->rect().intersects(rect)) return;
    QStyleOptionViewItem option;
    ViewAccess::init(view, &option);
    // The rectangle is set before the style is asked for the text's place, because that place is
    // worked out inside it.
    option.rect = rect;
    DelegateAccess::init(delegate, &option, index);
    if (option.text.isEmpty()) return;
    const QStyle* style = view.style();
    // The text rectangle is narrowed by this margin on both sides. With a focus margin of 2 the
    // margin is 3, so a rectangle 100 wide leaves 94 for the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    const QRect text_rect = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    const int room = text_rect.width() - 2 * margin;
    const QFontMetrics metrics(option.font);
    QString why;
    if (option.features.testFlag(QStyleOptionViewItem::WrapText)) {
        // The style elides the last line that shows.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, std::max(room, 1), 1 << 20), Qt::TextWordWrap, option.text);
        // Wrapped text can still be too wide, when a single word is longer than the room. Height
        // is compared only once the width fits.
        if (needed.width() > room) {
            why = needs(needed.width(), room);
        } else if (needed.height() > text_rect.height()) {
            why = QStringLiteral("needs %1 px high, has %2").arg(needed.height()).arg(text_rect.height());
        }
    } else if (const int needed = metrics.horizontalAdvance(option.text); needed > room) {
        why = needs(needed, room);
    }
    if (why.isEmpty()) return;
    // Asked last, so the model is queried for a tooltip only when a cell falls short.
    if (!index.data(Qt::ToolTipRole).toString().isEmpty()) return;
    report(out, view, option.text,
           QStringLiteral("cell (%1, %2) elided without a tooltip: ").arg(index.row()).arg(index.column()) +
               why);
}

// Walks the rows under parent and goes down into expanded tree branches. budget is shared by
// reference over the whole descent, so it limits the rows of the view and not of one level: a row
// with 10 open children uses 11. A branch can bring it to 0 and its parent row then to -1, which
// is why the loop tests for more than 0.
void check_cells(std::vector<ClippedText>& out, const QAbstractItemView& view, const QModelIndex& parent,
                 int& budget) {
    const QAbstractItemModel* model = view.model();
    const auto* tree = qobject_cast<const QTreeView*>(&view);
    for (int row = 0; row < model->rowCount(parent) && budget > 0; ++row, --budget) {
        const QModelIndex first = model->index(row, 0, parent);
        // A hidden row still uses up one of the budget, and its children are skipped with it.
        if (tree && tree->isRowHidden(row, parent)) continue;
        for (int column = 0; column < model->columnCount(parent); ++column) {
            auto* delegate = qobject_cast<const QStyledItemDelegate*>(view.itemDelegateForIndex(first));
            if (delegate) check_cell(out, view, *delegate, model->index(row, column, parent));
        }
        // Rows under a closed branch are not drawn, so they are not read.
        if (tree && tree->isExpanded(first)) check_cells(out, view, first, budget);
    }
}

}  // namespace

// The first matching kind decides, so the order counts where classes derive from one another:
// QHeaderView is itself a QAbstractItemView and has to be asked for first, or headers would be
// checked as cells. A widget of no listed kind gives an empty list. Children are not visited here;
// eventFilter passes them in one by one.
std::vector<ClippedText> clipped_texts(const QWidget& widget) {
    std::vector<ClippedText> out;
    if (auto* label = qobject_cast<const QLabel*>(&widget)) {
        check_label(out, *label);
    } else if (auto* push = qobject_cast<const QPushButton*>(&widget)) {
        QStyleOptionButton option;
        PushButtonAccess::init(*push, &option);
        check_button_text(out, *push, QStyle::SE_PushButtonContents, option, true);
    } else if (auto* box = qobject_cast<const QCheckBox*>(&widget)) {
        QStyleOptionButton option;
        CheckBoxAccess::init(*box, &option);
        check_button_text(out, *box, QStyle::SE_CheckBoxContents, option, false);
    } else if (auto* radio = qobject_cast<const QRadioButton*>(&widget)) {
        QStyleOptionButton option;
        RadioButtonAccess::init(*radio, &option);
        check_button_text(out, *radio, QStyle::SE_RadioButtonContents, option, false);
    } else if (auto* tool = qobject_cast<const QToolButton*>(&widget)) {
        QStyleOptionToolButton option;
        ToolButtonAccess::init(*tool, &option);
        // Text counts only where the button draws it. With the style deciding, that is taken to be
        // the case only for a button without an icon.
        if (!option.text.isEmpty() && option.toolButtonStyle != Qt::ToolButtonIconOnly &&
            (option.toolButtonStyle != Qt::ToolButtonFollowStyle || option.icon.isNull())) {
            const int frame = tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, tool);
            // The frame is taken off both sides: 80 px with a frame of 2 leave 76.
            const int room = tool->width() - 2 * frame;
            const int needed = tool->fontMetrics().size(Qt::TextShowMnemonic, option.text).width();
            if (needed > room) report(out, *tool, option.text, needs(needed, room));
        }
    } else if (auto* combo = qobject_cast<const QComboBox*>(&widget); combo && !combo->isEditable()) {
        // An editable box does not get here, as its text is drawn by a line edit inside it.
        QStyleOptionComboBox option;
        ComboBoxAccess::init(*combo, &option);
        const QRect room =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        int needed = combo->fontMetrics().horizontalAdvance(option.currentText);
        if (!option.currentIcon.isNull()) needed += option.iconSize.width() + 4;
        if (!option.currentText.isEmpty() && needed > room.width())
            report(out, *combo, option.currentText, needs(needed, room.width()));
    } else if (auto* bar = qobject_cast<const QTabBar*>(&widget)) {
        check_tabs(out, *bar);
    } else if (auto* header = qobject_cast<const QHeaderView*>(&widget)) {
        check_header(out, *header);
    } else if (auto* view = qobject_cast<const QAbstractItemView*>(&widget)) {
        // Both tests are needed before the first index is asked for: a view may have no model, and
        // an empty one has no row to measure.
        if (view->model() && view->model()->rowCount(view->rootIndex()) > 0) {
            // A view lower than its first row cuts every row it shows.
            const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
            const int row_height = view->visualRect(first).height();
            if (row_height > view->viewport()->height())
                report(out, *view, first.data(Qt::DisplayRole).toString(),
                       QStringLiteral("no whole row shows: needs %1 px high, has %2")
                           .arg(row_height)
                           .arg(view->viewport()->height()));
            // A fresh budget for each view, used up by check_cells through the reference.
            int budget = kCellRowsRead;
            check_cells(out, *view, view->rootIndex(), budget);
        }
    }
    return out;
}

// Sits on the application and so sees the events of its widgets without being attached to them one
// by one. The application object must exist before this one and outlast it, because the destructor
// uses it again.
ClipCheck::ClipCheck() { qApp->installEventFilter(this); }

ClipCheck::~ClipCheck() { qApp->removeEventFilter(this); }

// Naming the shot is what switches the filter on. The name must not be empty, or nothing is
// checked. Findings of a shot that was never ended are dropped.
void ClipCheck::begin_shot(const std::string& name) {
    shot_ = name;
    current_.clear();
    checked_.clear();
}

// Closes the shot and returns its findings. They are copied out first, because filing them moves
// the set away. A shot without findings leaves no entry, and a name used twice keeps the later
// findings unless these are empty.
std::vector<ClippedText> ClipCheck::end_shot() {
    std::vector<ClippedText> clipped(current_.begin(), current_.end());
    if (!current_.empty()) shots_[shot_] = std::move(current_);
    // A moved-from container has no certain content, so it is cleared before the next shot.
    current_.clear();
    checked_.clear();
    shot_.clear();
    return clipped;
}

// Gives an object keyed by shot name, each holding a list of its findings. Shots without findings
// are missing from it, and so is one still under way.
Json ClipCheck::record() const {
    Json shots = Json::object();
    for (const auto& [name, clipped] : shots_) {
        Json list = Json::array();
        for (const ClippedText& text : clipped) {
            list.push_back({{"class", text.widget_class.toStdString()},
                            {"object", text.object_name.toStdString()},
                            {"path", text.path.toStdString()},
                            {"text", text.text.toStdString()},
                            {"why", text.why.toStdString()}});
        }
        shots[name] = std::move(list);
    }
    return shots;
}

// Looks on without interfering: it returns false on each path, so the paint goes ahead as usual.
// Checking at paint time means that layout and texts are as the picture shows them.
bool ClipCheck::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Paint || shot_.empty() || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // A grab paints into a pixmap; the window's own backing store is an image.
    const QPaintDevice* device = PaintAccess::device_of(*widget);
    // Keeps ordinary repaints on the screen out of the record, as they are not part of a picture.
    if (!device || device->devType() != QInternal::Pixmap) return false;
    // The grabbed widget paints first, its children after it.
    if (checked_.count(widget)) return false;
    std::vector<const QWidget*> widgets{widget};
    // isVisibleTo asks whether the child would show if the grabbed widget did, so hidden pages are
    // left out even when that widget itself is not on the screen.
    for (const QWidget* child : widget->findChildren<QWidget*>()) {
        if (child->isVisibleTo(widget)) widgets.push_back(child);
    }
    for (const QWidget* each : widgets) {
        // A widget already checked in this shot is passed over, so a second grab or a child's own
        // paint does not measure it again.
        if (!checked_.insert(each).second) continue;
        for (ClippedText& text : clipped_texts(*each)) current_.insert(std::move(text));
    }
    return false;
}

}  // namespace vardant::tools
