/*
 * Collects the skill readings of a scan into a panel with one row per skill, running counts and a
 * total, and hands the list on when it is accepted. Event bus callbacks only emit signals, and
 * queued connections carry those to the slots that change the data and widgets. The list, the name
 * set, the row map and the mismatch count describe the same readings, so they have to change
 * together. Closing, cancelling or accepting sets a dismissed flag that keeps later records from
 * showing the panel, until the hide event clears it.
 */
#include "client/overlay/skills/scan_summary_overlay.h"

#include <cmath>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "client/core/numbers.h"
#include "client/overlay/overlay_palette.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"

namespace vardant::overlay {

namespace {

// The first colour is for the text and the second for the border, so a disabled button can have a
// fainter outline than its label.
QString small_button_style(const QString& color, const QString& border) {
    return QString(
               "QPushButton { color: %1; border: 1px solid %2; border-radius: 3px; font-size: 10px; "
               "padding: 2px 8px; background: transparent; }")
        .arg(color, border);
}

// With the body shown, only the top corners are round because the footer rounds the bottom ones.
// Folded, the title bar is all that is left and needs all four.
QString title_style(bool body_shown) {
    const char* corners =
        body_shown ? "border-top-left-radius: 8px; border-top-right-radius: 8px;" : "border-radius: 8px;";
    return QString("#scanSummaryTitle { background-color: %1; %2 }").arg(TITLE_BG, corners);
}

// A name that does not fit is cut with an ellipsis rather than widening the
// fixed-width panel.
class ElidingNameLabel : public QLabel {
public:
    // The Ignored policy makes the layout disregard the text's width, and the minimum of 1 lets
    // the label shrink below it. Without them a long name would push the rank and points columns
    // aside. Plain text format keeps markup in a name from being rendered.
    ElidingNameLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setTextFormat(Qt::PlainText);
        setMinimumWidth(1);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(text);
    }
    const QString& full_text() const { return full_; }

protected:
    // Cuts from the full name each time, not from the text on display, so a label that grows again
    // gets its lost letters back.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        setText(QFontMetrics(font()).elidedText(full_, Qt::ElideRight, width()));
    }

private:
    // The uncut name; the label's own text may already be shortened.
    QString full_;
};

}  // namespace

// The sign is written by hand only for zero and above, since to_string supplies the minus. With
// 999.70 against an estimate of 1000 the difference rounds to zero and the text is "999.70 (+0)";
// with 996.40 it is "996.40 (-4)".
std::string scan_points_text(double current, double estimated) {
    std::string text = format_fixed(current, 2);
    if (estimated > 0 && current <= 10000) {
        // round_to settles how a tie is rounded, so llround only converts an already whole number;
        // used alone it would round ties away from zero.
        const long long difference = std::llround(round_to(current - estimated, 0));
        text += " (" + std::string(difference >= 0 ? "+" : "") + std::to_string(difference) + ")";
    }
    return text;
}

// Builds the widgets first, then the connections, then the bus subscriptions. An event emitted
// before its signal was connected would be lost.
ScanSummaryOverlay::ScanSummaryOverlay(const ScanSummaryOverlayArgs& args)
    : OverlayWidget(
          {args.config, args.config_path, "scan_summary_overlay_position", args.manager, args.file_ops}),
      event_bus_(args.event_bus),
      get_previous_values_(args.skill_values_fn ? args.skill_values_fn : SkillValuesFn([] {
          // An unset function is replaced by one returning an empty map, so the stored one can be
          // called without a test.
          return std::map<std::string, double, std::less<>>{};
      })) {
    // Queued signals copy their arguments by Qt meta type, so the record types are registered
    // before any of the connections below can deliver one.
    ui::register_payload_types();
    setWindowTitle("Vardant Scan Summary");
    // The window takes its size from its contents, which is what makes it shrink when the body and
    // footer are hidden.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    container_->setFixedWidth(SUMMARY_WIDTH);
    container_->setObjectName("scanSummaryPanel");
    container_->setStyleSheet(
        QString("#scanSummaryPanel { background-color: %1; border-radius: 8px; padding: 0px; }")
            .arg(BG_COLOR));
    auto* panel = new QVBoxLayout(container_);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(0);

    title_bar_ = new QWidget(container_);
    title_bar_->setObjectName("scanSummaryTitle");
    title_bar_->setFixedHeight(24);
    title_bar_->setStyleSheet(title_style(true));
    auto* title_row = new QHBoxLayout(title_bar_);
    title_row->setContentsMargins(4, 0, 4, 0);
    title_row->setSpacing(4);
    auto* title = new QLabel("Scan Summary", title_bar_);
    title->setStyleSheet(
        QString("color: %1; font-size: 13px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    // Mouse presses on the title text fall through to what lies beneath, so the text does not get
    // in the way of the click that folds the panel.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_row->addWidget(title, 1);
    close_ = new QPushButton(title_bar_);
    close_->setFixedSize(18, 18);
    close_->setCursor(Qt::PointingHandCursor);
    close_->setFocusPolicy(Qt::NoFocus);
    close_->setIcon(ui::icons::svg_icon(ui::icons::CLOSE, TEXT_DIM, 14));
    close_->setStyleSheet(
        "QPushButton { border: none; background: transparent; border-radius: 3px; }"
        "QPushButton:hover { background: rgba(60, 60, 80, 200); }");
    connect(close_, &QPushButton::clicked, this, &ScanSummaryOverlay::on_close);
    title_row->addWidget(close_);
    panel->addWidget(title_bar_);

    body_ = new QWidget(container_);
    body_->setStyleSheet("background: transparent;");
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(8, 4, 8, 4);
    body->setSpacing(4);
    auto* header = new QHBoxLayout;
    count_ = new QLabel("0/165 skills read", body_);
    count_->setStyleSheet(
        QString("color: %1; font-size: 11px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    header->addWidget(count_);
    header->addStretch(1);
    warning_ = new QLabel(body_);
    warning_->setStyleSheet(
        QString("color: %1; font-size: 11px; background: transparent;").arg(WARNING_COLOR));
    warning_->hide();
    header->addWidget(warning_);
    body->addLayout(header);

    auto* scroll = new QScrollArea(body_);
    scroll->setFixedHeight(SUMMARY_BODY_HEIGHT);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        "QScrollArea { background: transparent; border: none; }"
        "QScrollBar:vertical { width: 6px; background: transparent; }"
        "QScrollBar::handle:vertical { background: rgba(255,255,255,40); border-radius: 3px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }");
    // Created without a parent because setWidget below hands it to the scroll area, which then
    // owns it.
    auto* list = new QWidget;
    list->setStyleSheet("background: transparent;");
    list_ = new QVBoxLayout(list);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(1);
    // This stretch stays the last item of the list. It keeps the rows packed at the top, and new
    // rows are inserted just before it.
    list_->addStretch(1);
    scroll->setWidget(list);
    body->addWidget(scroll);
    panel->addWidget(body_);

    footer_ = new QWidget(container_);
    footer_->setObjectName("scanSummaryFooter");
    footer_->setStyleSheet(
        QString("#scanSummaryFooter { background-color: %1; border-bottom-left-radius: 8px; "
                "border-bottom-right-radius: 8px; }")
            .arg(FOOTER_BG));
    auto* footer = new QHBoxLayout(footer_);
    footer->setContentsMargins(8, 4, 8, 4);
    total_ = new QLabel("Total: 0", footer_);
    total_->setStyleSheet(
        QString("color: %1; font-size: 10px; font-weight: bold; background: transparent;").arg(TEXT_COLOR));
    footer->addWidget(total_);
    footer->addStretch(1);
    cancel_ = new QPushButton("Cancel", footer_);
    cancel_->setCursor(Qt::PointingHandCursor);
    cancel_->setFocusPolicy(Qt::NoFocus);
    cancel_->setStyleSheet(small_button_style(CANCEL_COLOR, CANCEL_COLOR));
    connect(cancel_, &QPushButton::clicked, this, &ScanSummaryOverlay::on_cancel);
    footer->addWidget(cancel_);
    complete_ = new QPushButton("Mark Complete", footer_);
    complete_->setFocusPolicy(Qt::NoFocus);
    // There is nothing to accept until the first reading arrives. The style does not follow the
    // enabled state by itself, so each change of that state is paired with style_complete_button.
    complete_->setEnabled(false);
    style_complete_button();
    connect(complete_, &QPushButton::clicked, this, &ScanSummaryOverlay::on_mark_complete);
    footer->addWidget(complete_);
    panel->addWidget(footer_);

    // The signals are emitted on the thread that publishes the event, while widgets may be touched
    // only on the GUI thread. Queued delivery makes that switch and keeps the order of emission,
    // so readings sent before a completion are handled before it.
    connect(this, &ScanSummaryOverlay::reading_received, this, &ScanSummaryOverlay::on_reading,
            Qt::QueuedConnection);
    connect(this, &ScanSummaryOverlay::progress_received, this, &ScanSummaryOverlay::on_progress,
            Qt::QueuedConnection);
    connect(this, &ScanSummaryOverlay::complete_received, this, &ScanSummaryOverlay::on_complete,
            Qt::QueuedConnection);
    // A page change keeps the earlier pages' readings: nothing to do.
    connect(
        this, &ScanSummaryOverlay::hide_received, this,
        [this] {
            // The Skills window closed or was lost: reopening it shows the panel again.
            dismissed_ = false;
            // Only visibility changes here; the readings and counts stay for when the panel is
            // shown again.
            set_wants_visible(false);
        },
        Qt::QueuedConnection);

    subscriptions_.emplace_back(event_bus_, ocr::skill_scanned_event,
                                [this](const ocr::SkillReading& reading) { emit reading_received(reading); });
    subscriptions_.emplace_back(
        event_bus_, ocr::ocr_progress_event,
        [this](const ocr::ScanProgress& progress) { emit progress_received(progress); });
    subscriptions_.emplace_back(
        event_bus_, ocr::ocr_complete_event,
        [this](const ocr::SkillScanResult& result) { emit complete_received(result); });
    subscriptions_.emplace_back(event_bus_, ocr::ocr_page_changed_event,
                                [this] { emit page_changed_received(); });
    subscriptions_.emplace_back(event_bus_, ocr::ocr_overlays_hide_event, [this] { emit hide_received(); });
}

// The callbacks capture this object, so they are dropped before any member they could reach
// through its signals is destroyed.
ScanSummaryOverlay::~ScanSummaryOverlay() { subscriptions_.clear(); }

void ScanSummaryOverlay::stop() {
    subscriptions_.clear();
    close();
}

// isHidden tells whether the body itself was folded away, whereas isVisible would also be false
// whenever the whole panel is hidden.
bool ScanSummaryOverlay::body_visible() const { return !body_->isHidden(); }

// The closing stretch is a layout item without a widget, so the null test leaves it out.
std::vector<QWidget*> ScanSummaryOverlay::line_widgets() const {
    std::vector<QWidget*> lines;
    for (int i = 0; i < list_->count(); ++i)
        if (QWidget* widget = list_->itemAt(i)->widget()) lines.push_back(widget);
    return lines;
}

// The returned row has no parent; inserting it into the list's layout gives it one. Rank and
// points have fixed widths so that they line up from row to row, and the name gets the rest: 360
// less 16 of body margins, 8 of row margins, 16 of spacing and 185 of columns leaves 135 pixels,
// or less beside a scroll bar.
QWidget* ScanSummaryOverlay::make_skill_row(const ocr::SkillReading& reading) {
    auto* row = new QWidget;
    row->setObjectName("scanSkillRow");
    row->setFixedHeight(18);
    const char* text_color = reading.is_mismatch ? WARNING_COLOR : TEXT_COLOR;
    row->setStyleSheet(
        reading.is_mismatch
            ? QString("#scanSkillRow { background-color: %1; border-radius: 2px; }").arg(SUMMARY_WARNING_BG)
            : QString("#scanSkillRow { background: transparent; }"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 4, 0);
    line->setSpacing(8);
    auto* name = new ElidingNameLabel(QString::fromStdString(reading.skill_name), row);
    name->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(text_color));
    line->addWidget(name, 1);
    auto* rank = new QLabel(row);
    rank->setFixedWidth(80);
    rank->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(TEXT_DIM));
    ui::show_plain(rank, QString::fromStdString(reading.rank));
    line->addWidget(rank);
    auto* points = new QLabel(row);
    ui::show_plain(
        points, QString::fromStdString(scan_points_text(reading.current_points, reading.estimated_points)));
    points->setFixedWidth(105);
    points->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    points->setStyleSheet(QString("color: %1; font-size: 10px; background: transparent;").arg(text_color));
    line->addWidget(points);
    return row;
}

// A skill read again replaces its earlier reading in place, so it keeps its position and is
// counted once. Only a new skill enables Mark Complete and asks for the panel to be shown.
void ScanSummaryOverlay::on_reading(const ocr::SkillReading& reading) {
    if (skill_set_.contains(reading.skill_name)) {
        // The result is used without an end check because a name enters the set and the vector
        // together and both are cleared together.
        auto listed = std::find_if(skills_.begin(), skills_.end(), [&](const ocr::SkillReading& skill) {
            return skill.skill_name == reading.skill_name;
        });
        // The count moves only when the mismatch state changes. With 2 warnings, a mismatch that
        // is now read correctly leaves 1, while a second mismatched reading of the same skill
        // leaves 2.
        if (listed->is_mismatch && !reading.is_mismatch)
            warning_count_ = std::max(0, warning_count_ - 1);
        else if (!listed->is_mismatch && reading.is_mismatch)
            ++warning_count_;
        *listed = reading;
        // A reference into the map, so assigning the new row below also updates the stored
        // pointer.
        QWidget*& row = skill_rows_[reading.skill_name];
        // The index is taken while the old row is still in the layout; after its removal the
        // position would be unknown. deleteLater only schedules the deletion, so the pointer is
        // still valid for removeWidget.
        const int index = list_->indexOf(row);
        row->deleteLater();
        list_->removeWidget(row);
        row = make_skill_row(reading);
        list_->insertWidget(index, row);
        update_counts();
        return;
    }
    skill_set_.insert(reading.skill_name);
    skills_.push_back(reading);
    if (reading.is_mismatch) ++warning_count_;
    QWidget* row = make_skill_row(reading);
    skill_rows_[reading.skill_name] = row;
    // The last item is the stretch, so one before the end places the row below the earlier ones.
    list_->insertWidget(list_->count() - 1, row);
    update_counts();
    if (!complete_->isEnabled()) {
        complete_->setEnabled(true);
        style_complete_button();
    }
    show_unless_dismissed();
}

// Progress can bring up the panel before any skill has been read, with the expected total already
// in the count.
void ScanSummaryOverlay::on_progress(const ocr::ScanProgress& progress) {
    total_skill_count_ = progress.total_skills_expected;
    update_counts();
    show_unless_dismissed();
}

// A finished scan has nothing left to cancel, and the hidden button is also how on_mark_complete
// knows the scan is over. A scan that ends without readings leaves Mark Complete disabled.
void ScanSummaryOverlay::on_complete(const ocr::SkillScanResult&) {
    cancel_->hide();
    if (!skills_.empty()) {
        complete_->setEnabled(true);
        style_complete_button();
    }
    update_counts();
}

// Every automatic showing goes through here, so the user's dismissal holds against readings and
// progress that are still coming in.
void ScanSummaryOverlay::show_unless_dismissed() {
    if (!dismissed_ && !wants_visible()) set_wants_visible(true);
}

// Adds up the points afresh from the list each time, so a replaced reading cannot be counted twice
// in the total.
void ScanSummaryOverlay::update_counts() {
    count_->setText(QString("%1/%2 skills read").arg(skills_.size()).arg(total_skill_count_));
    if (warning_count_ > 0) {
        warning_->setText(QString("%1 warnings").arg(warning_count_));
        warning_->show();
    } else {
        warning_->hide();
    }
    double sum = 0;
    for (const ocr::SkillReading& skill : skills_) sum += skill.current_points;
    total_->setText(QString::fromStdString("Total: " + format_fixed(sum, 2)));
}

// Reads the button's current state, so it has to be called after setEnabled, not before.
void ScanSummaryOverlay::style_complete_button() {
    if (complete_->isEnabled()) {
        complete_->setStyleSheet(small_button_style(ACCENT, ACCENT));
        complete_->setCursor(Qt::PointingHandCursor);
    } else {
        complete_->setStyleSheet(small_button_style(TEXT_DIM, "rgba(100,100,100,80)"));
        complete_->setCursor(Qt::ArrowCursor);
    }
}

// Returns the panel to its state before the first reading. The expected total and the dismissed
// flag are left alone, so the count restarts at 0 of the same total and the callers decide on
// visibility.
void ScanSummaryOverlay::reset() {
    skills_.clear();
    skill_set_.clear();
    // The rows are taken out through the map before it is cleared, as it holds the pointers needed
    // to find them.
    for (auto& [name, row] : skill_rows_) {
        list_->removeWidget(row);
        row->deleteLater();
    }
    skill_rows_.clear();
    warning_count_ = 0;
    update_counts();
    cancel_->show();
    cancel_->setEnabled(true);
    complete_->setEnabled(false);
    style_complete_button();
}

// Only hides the panel. The scan goes on and readings keep gathering in the list, ready for the
// next showing.
void ScanSummaryOverlay::on_close() {
    dismissed_ = true;
    set_wants_visible(false);
}

// The flag is set as well as hiding the panel because records already queued still arrive after
// the cancel and would otherwise bring it back.
void ScanSummaryOverlay::on_cancel() {
    event_bus_.publish(ocr::ocr_cancel_event);
    dismissed_ = true;
    reset();
    set_wants_visible(false);
}

void ScanSummaryOverlay::on_mark_complete() {
    // isHidden, not isVisible: the panel itself may be hidden behind the game.
    if (!cancel_->isHidden()) event_bus_.publish(ocr::ocr_cancel_event);
    // Listeners get a copy that stays intact even if one of them causes the list to change while
    // the signal is being handled. The reset comes after the signal, when the list has been handed
    // on.
    const std::vector<ocr::SkillReading> accepted = skills_;
    emit scan_marked_complete(accepted);
    dismissed_ = true;
    reset();
    set_wants_visible(false);
}

// Folds the panel down to its title bar or opens it again; body and footer always change together.
void ScanSummaryOverlay::set_body_visible(bool visible) {
    body_->setVisible(visible);
    footer_->setVisible(visible);
    title_bar_->setStyleSheet(title_style(visible));
    // The fixed-size window follows its content now, not at the next layout pass.
    container_->layout()->activate();
    layout()->activate();
}

// Remembers where the left button went down, in screen coordinates, so the release can be compared
// even if the window has moved in between.
void ScanSummaryOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) click_origin_ = event->globalPosition().toPoint();
    OverlayWidget::mousePressEvent(event);
}

// Toggles the body when a press on the title bar is released almost in place. A release 3 pixels
// across and 2 down adds up to 5 and still counts as a click; 4 and 2 make 6 and do not. A release
// without a remembered press is ignored.
void ScanSummaryOverlay::mouseReleaseEvent(QMouseEvent* event) {
    OverlayWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !click_origin_) return;
    const QPoint origin = *click_origin_;
    click_origin_.reset();
    const QPoint release = event->globalPosition().toPoint();
    // Only the lower edge is tested, because the title bar is the topmost part of the panel.
    const int title_bottom = title_bar_->mapToGlobal(QPoint(0, title_bar_->height())).y();
    if ((release - origin).manhattanLength() <= SUMMARY_CLICK_SLOP && origin.y() <= title_bottom)
        set_body_visible(body_->isHidden());
}

}  // namespace vardant::overlay
