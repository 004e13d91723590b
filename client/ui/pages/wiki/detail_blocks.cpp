/*
 * Supplies the widgets a wiki detail page is put together from: rows and cards for the infobox,
 * collapsible article cards, a picture box, damage and defence breakdowns, and a waypoint button.
 * Label texts pass through plain_label or show_plain, and colours come mostly from the theme.
 * Cards take rows and widgets into their layouts, and Qt's parent chain then owns them. The damage
 * and defence widgets read their JSON once, in the constructor, and keep no reference to it.
 * Widgets that change after construction hold a small state and redraw from it in one method, such
 * as DataSection::refresh or WaypointCopyButton::set_copied_look.
 */
#include "client/ui/pages/wiki/detail_blocks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include "client/core/numbers.h"
#include "client/data/wiki_derived.h"
#include "client/data/wiki_formats.h"
#include "client/data/wiki_record.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

constexpr int ROW_SIDE_ROOM = 6;

// Without a parent the label belongs to nobody until a layout installed on a widget adopts it, so
// callers that omit the parent must add the result to one.
QLabel* plain_label(const QString& text, const QString& style, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    show_plain(label, text);
    label->setStyleSheet(style);
    return label;
}

}  // namespace

// The options are moved into options_ first, so the body must read options_ and not the emptied
// parameter. An indented row starts its label at 6 + 12 = 18 px, while the right margin stays at
// 6.
StatRow::StatRow(const QString& label, const QString& value, StatRowOptions options, QWidget* parent)
    : QFrame(parent), options_(std::move(options)) {
    auto* layout = new QHBoxLayout(this);
    // Every row keeps the 6 px of room that a clickable row's hover fill needs
    // around its text, so labels and values line up whether a row clicks or not.
    layout->setContentsMargins(ROW_SIDE_ROOM + (options_.indent ? 12 : 0), 4, ROW_SIDE_ROOM, 4);
    layout->setSpacing(4);
    const QString label_color = options_.label_color.value_or(QString(theme::TEXT_MUTED));
    label_ = plain_label(
        label, QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(label_color));
    // The first match wins: a row that is both an entity link and highlighted gets the accent
    // colour, and muted_value counts only when neither of the others is set.
    const char* value_color = options_.entity        ? theme::ACCENT
                              : options_.highlight   ? theme::SUCCESS
                              : options_.muted_value ? theme::TEXT_MUTED
                                                     : theme::TEXT;
    value_ = plain_label(
        value, QStringLiteral("color: %1; font-size: 13px; font-weight: 500; background: transparent;")
                   .arg(value_color));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(label_);
    layout->addStretch(1);
    layout->addWidget(value_);
    // The hover fill and hand cursor are looks only; mousePressEvent emits clicked for plain rows
    // too. The sheet selects by object name so that the fill applies to the row and not to the
    // labels inside it.
    if (options_.entity || options_.toggleable) {
        setCursor(Qt::PointingHandCursor);
        setObjectName(QStringLiteral("statRowLink"));
        setStyleSheet(QStringLiteral("#statRowLink { border-radius: 4px; }"
                                     "#statRowLink:hover { background: %1; }")
                          .arg(theme::HOVER));
    }
}

void StatRow::set_value(const QString& text) { show_plain(value_, text); }
void StatRow::set_label(const QString& text) { show_plain(label_, text); }
// Both getters read back from the labels, so they follow set_label and set_value without a second
// copy to keep in step.
QString StatRow::label_text() const { return label_->text(); }
QString StatRow::value_text() const { return value_->text(); }

// Emits clicked first and entity_clicked second, and reads options_ in between. A slot on clicked
// must therefore not delete the row directly; deleteLater is the way to drop it. The base handler
// leaves the event ignored, so the press also travels on to the parent widget.
void StatRow::mousePressEvent(QMouseEvent* event) {
    QFrame::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    emit clicked();
    if (options_.entity) emit entity_clicked(*options_.entity);
}

// The label is shown in upper case but label_text_ keeps the caller's spelling: "Damage" appears
// as "DAMAGE", and label_text() still returns "Damage".
Tier1StatRow::Tier1StatRow(const QString& label, const QString& value, QWidget* parent)
    : QFrame(parent), label_text_(label) {
    setObjectName(QStringLiteral("tier1Row"));
    // White at alpha 26 of 255, about 10%, lightens whatever the parent card has painted, so the
    // headline gradient shows through the row.
    setStyleSheet(QStringLiteral("#tier1Row { background: rgba(255, 255, 255, 26); border-radius: 4px; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    layout->addWidget(
        plain_label(label.toUpper(), QStringLiteral("color: rgba(255, 255, 255, 230); font-size: 13px; "
                                                    "font-weight: 500; background: transparent;")));
    layout->addStretch(1);
    value_ = plain_label(value, QStringLiteral("color: #e8f4ff; font-size: 18px; font-weight: 700; "
                                               "background: transparent;"));
    value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value_);
}

QString Tier1StatRow::value_text() const { return value_->text(); }

// An ordinary card gets its background from the style sheet, while a tier1 card sets none here and
// is painted in paintEvent. The heading goes into the layout but not into rows_, so rows() holds
// only what was added afterwards.
InfoboxSection::InfoboxSection(const QString& title, bool tier1, QWidget* parent)
    : QFrame(parent), title_(title), tier1_(tier1) {
    setObjectName(QStringLiteral("infoboxSection"));
    if (!tier1_) {
        setStyleSheet(
            QStringLiteral("#infoboxSection { background: %1; border-radius: 6px; }").arg(theme::PRIMARY));
    }
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(12, 12, 12, 12);
    layout_->setSpacing(0);
    if (!title.isEmpty()) {
        auto* heading =
            plain_label(title.toUpper(), QStringLiteral("color: %1; font-size: 12px; font-weight: 600; "
                                                        "letter-spacing: 0.5px; margin-bottom: 10px; "
                                                        "background: transparent;")
                                             .arg(theme::TEXT_MUTED));
        layout_->addWidget(heading);
    }
}

// The layout makes the card the row's parent and so its owner. rows_ only borrows the pointer,
// which means a row must not be deleted on its own while rows() is still in use.
void InfoboxSection::add_row(QWidget* row) {
    layout_->addWidget(row);
    rows_.push_back(row);
}

StatRow* InfoboxSection::add_stat_row(const QString& label, const QString& value,
                                      const StatRowOptions& options) {
    auto* row = new StatRow(label, value, options, this);
    add_row(row);
    return row;
}

// Recorded in rows_ just like a stat row, so rows() gives everything in the order it was added,
// and a reader must check the type before treating an entry as a StatRow.
void InfoboxSection::add_widget(QWidget* widget) {
    layout_->addWidget(widget);
    rows_.push_back(widget);
}

// Runs on each repaint with the current rect(), so the gradient keeps running from corner to
// corner after a resize. The radius of 6 matches the one the style sheet gives ordinary cards.
void InfoboxSection::paintEvent(QPaintEvent* event) {
    if (!tier1_) return QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor(theme::TIER1_BLUE_START));
    gradient.setColorAt(1, QColor(theme::TIER1_BLUE_END));
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, gradient);
}

// Stacks header, separator and body without gaps, so the card's own layout has no margins and the
// padding sits in the header and body layouts.
DataSection::DataSection(const QString& title, const QString& subtitle, bool expanded, QWidget* parent)
    : QFrame(parent), title_(title), expanded_(expanded) {
    setObjectName(QStringLiteral("dataSection"));
    setStyleSheet(QStringLiteral("#dataSection { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                 "#dataSectionHeader:hover { background: %3; }"
                                 "#dataSectionContent { background: transparent; }")
                      .arg(theme::SECONDARY, theme::BORDER, theme::HOVER));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    header_ = new QWidget(this);
    header_->setObjectName(QStringLiteral("dataSectionHeader"));
    // Has the plain QWidget draw its style sheet background, which is what the hover fill of the
    // header is.
    header_->setAttribute(Qt::WA_StyledBackground);
    header_->setCursor(Qt::PointingHandCursor);
    // A plain QWidget has no click signal, so the card watches its events instead. Presses that
    // the labels inside leave unhandled reach the header and are caught as well.
    header_->installEventFilter(this);
    auto* header_layout = new QHBoxLayout(header_);
    header_layout->setContentsMargins(16, 12, 16, 12);
    header_layout->setSpacing(8);
    header_layout->addWidget(
        plain_label(title, QStringLiteral("color: %1; font-size: 16px; font-weight: 600; "
                                          "background: transparent;")
                               .arg(theme::TEXT)));
    subtitle_ = plain_label(
        subtitle,
        QStringLiteral("color: %1; font-size: 13px; background: transparent;").arg(theme::TEXT_MUTED));
    header_layout->addWidget(subtitle_, 1);
    chevron_ = new QLabel(header_);
    // A fixed width keeps the header from shifting when the two arrow glyphs differ in width.
    chevron_->setFixedWidth(20);
    chevron_->setAlignment(Qt::AlignCenter);
    chevron_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(theme::TEXT_MUTED));
    header_layout->addWidget(chevron_);
    layout->addWidget(header_);
    separator_ = new QFrame(this);
    separator_->setFixedHeight(1);
    separator_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(theme::BORDER));
    layout->addWidget(separator_);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("dataSectionContent"));
    auto* body_layout = new QVBoxLayout(body_);
    body_layout->setContentsMargins(16, 16, 16, 16);
    body_layout->setSpacing(12);
    layout->addWidget(body_);
    // Comes last because refresh() uses the body, separator, chevron and subtitle, which must all
    // exist by then.
    refresh();
}

void DataSection::toggle() {
    expanded_ = !expanded_;
    refresh();
}

// The refresh is needed because an empty subtitle is hidden: going from empty to some text, or
// back, changes visibility and not just the text.
void DataSection::set_subtitle(const QString& text) {
    show_plain(subtitle_, text);
    refresh();
}

// Appends to the body without clearing it. The next set_content removes the label along with
// everything else there.
void DataSection::set_loading() {
    auto* label = plain_label(QStringLiteral("Loading..."),
                              QStringLiteral("color: %1; font-size: 13px;").arg(theme::TEXT_MUTED));
    label->setAlignment(Qt::AlignCenter);
    body_->layout()->addWidget(label);
}

// Passing null just empties the body. The widget must not be one that is already in the body,
// since the loop would hide it and schedule its deletion before it is added again.
void DataSection::set_content(QWidget* widget) {
    QLayout* layout = body_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            // deleteLater waits for the event loop, so the old widget is hidden at once; otherwise
            // it could stay on screen beside the new one until then.
            old->hide();
            old->deleteLater();
        }
        // takeAt hands the item over to the caller, and deleting a widget's item does not delete
        // the widget, hence the separate deleteLater above.
        delete item;
    }
    if (widget) layout->addWidget(widget);
}

// Reacts to a press of any mouse button, on the press and not the release. Returning true ends the
// handling here, so the header does not process the press itself.
bool DataSection::eventFilter(QObject* watched, QEvent* event) {
    if (watched == header_ && event->type() == QEvent::MouseButtonPress) {
        toggle();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// The one place that turns expanded_ into what is visible; code that changes expanded_ has to call
// it. The subtitle stands in for the hidden body, so it shows only while the card is collapsed and
// has text to show.
void DataSection::refresh() {
    body_->setVisible(expanded_);
    separator_->setVisible(expanded_);
    chevron_->setText(expanded_ ? QStringLiteral("▾") : QStringLiteral("▸"));
    subtitle_->setVisible(!expanded_ && !subtitle_->text().isEmpty());
}

// The plain format is set before the text, so markup in a name would appear as characters. The cut
// to 3 comes before the upper-casing, and size is kept for scaling a later picture.
ImagePlaceholder::ImagePlaceholder(const QString& text, int size, QWidget* parent)
    : QLabel(parent), size_(size) {
    setTextFormat(Qt::PlainText);
    setText(first_characters(text, 3).toUpper());
    setFixedSize(size, size);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; border: 1px solid %2; color: %3; "
                                 "font-size: 24px; font-weight: bold;")
                      .arg(theme::PRIMARY, theme::BORDER, theme::TEXT_MUTED));
}

// The picture is scaled up or down until it fits the square with its proportions kept: at size 160
// a 320 x 160 image becomes 160 x 80 and is centred by the label's alignment. The new sheet
// repeats the frame and drops the text styling, which no longer has a use.
void ImagePlaceholder::show_picture(const QImage& image) {
    setText({});
    setPixmap(QPixmap::fromImage(image.scaled(size_, size_, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    setStyleSheet(QStringLiteral("background: %1; border-radius: 8px; border: 1px solid %2;")
                      .arg(theme::PRIMARY, theme::BORDER));
    has_picture_ = true;
}

namespace {

// A type without an entry in the table gets the muted text colour, so a new damage type still
// displays.
QString damage_color(std::string_view type) {
    for (const auto& entry : theme::DAMAGE_COLORS) {
        if (entry.type == type) return QString(entry.color);
    }
    return QString(theme::TEXT_MUTED);
}

QLabel* empty_text(const QString& text, QWidget* parent) {
    return plain_label(
        text, QStringLiteral("color: %1; font-size: 12px; font-style: italic;").arg(theme::TEXT_MUTED),
        parent);
}

QString one_place(double value) { return QString::fromStdString(format_fixed(value, 1)); }

}  // namespace

MobDamageGridWidget::MobDamageGridWidget(const Json& damage_spread, const QString& label, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (!label.isEmpty()) {
        layout->addWidget(plain_label(label,
                                      QStringLiteral("color: %1; font-size: 11px; font-weight: 600; "
                                                     "letter-spacing: 0.5px;")
                                          .arg(theme::TEXT_MUTED),
                                      this));
    }
    // Collected before any bar is built, because each bar is scaled against the largest value and
    // that is known only after the full pass.
    std::vector<std::pair<std::string_view, double>> active;
    double largest = 0;
    for (std::string_view type : data::DAMAGE_TYPES) {
        // A type without a usable number counts as 0 and, like zero and negative values, gets no
        // bar.
        const double value = data::number_value(data::deep_get(damage_spread, type)).value_or(0.0);
        if (value > 0) {
            active.emplace_back(type, value);
            largest = std::max(largest, value);
        }
    }
    // bars_ stays empty here, so bars() tells this case apart. It also guarantees that largest is
    // above 0 for the division below.
    if (active.empty()) {
        layout->addWidget(empty_text(QStringLiteral("No damage data"), this));
        return;
    }
    for (const auto& [type, value] : active) {
        Bar bar;
        bar.type = QString::fromUtf8(type.data(), static_cast<int>(type.size()));
        // Bars are relative to the largest value, not to 100%. Values of 60 and 20 give fills of
        // 100 and 33 with spacers of 0 and 67. With 60 as the largest, 0.3 would truncate to 0, so
        // the minimum of 1 keeps a visible sliver. The text beside the bar shows the value itself,
        // not the fill.
        bar.fill = std::max(1, static_cast<int>(value / largest * 100));
        bar.spacer = 100 - bar.fill;
        bar.value = one_place(value) + "%";
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* name = plain_label(
            bar.type, QStringLiteral("color: %1; font-size: 11px; font-weight: 500;").arg(damage_color(type)),
            this);
        // Each row is a layout of its own, so the fixed widths of the name and the number are what
        // line the tracks up from row to row.
        name->setFixedWidth(70);
        row->addWidget(name);
        auto* track = new QFrame(this);
        track->setObjectName(QStringLiteral("damageTrack"));
        track->setFixedHeight(8);
        track->setStyleSheet(
            QStringLiteral("#damageTrack { background: rgba(0, 0, 0, 51); border-radius: 4px; }"));
        auto* track_layout = new QHBoxLayout(track);
        track_layout->setContentsMargins(0, 0, 0, 0);
        track_layout->setSpacing(0);
        auto* fill = new QFrame(track);
        fill->setFixedHeight(8);
        fill->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(damage_color(type)));
        // Fill and spacer are stretch factors that share the track's width, so the bar follows a
        // resize with no code. The largest bar has a spacer of 0, gets no stretch item and takes
        // the whole track.
        track_layout->addWidget(fill, bar.fill);
        if (bar.spacer > 0) track_layout->addStretch(bar.spacer);
        row->addWidget(track, 1, Qt::AlignVCenter);
        auto* number = plain_label(
            bar.value, QStringLiteral("color: %1; font-size: 11px;").arg(theme::TEXT_MUTED), this);
        number->setFixedWidth(45);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(number);
        layout->addLayout(row);
        bars_.push_back(bar);
    }
}

DefenseBreakdownWidget::DefenseBreakdownWidget(const Json& defense, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Two empty cases get different texts: a missing or empty map reads "No defense data", while a
    // map without a positive value, such as one holding only zeros, reads "No defense" further
    // down.
    if (!defense.is_object() || defense.empty()) {
        layout->addWidget(empty_text(QStringLiteral("No defense data"), this));
        return;
    }
    double total = 0;
    std::vector<std::pair<std::string_view, double>> positive;
    for (std::string_view type : data::DAMAGE_TYPES) {
        const double value = data::number_value(data::deep_get(defense, type)).value_or(0.0);
        if (value > 0) {
            // Only positive values enter the total, so it is the sum of the rows listed: 10, 5 and
            // -2 give 15.0 and two rows.
            total += value;
            positive.emplace_back(type, value);
        }
    }
    if (positive.empty()) {
        layout->addWidget(empty_text(QStringLiteral("No defense"), this));
        return;
    }
    // The total is rounded from the unrounded sum, so it can differ from adding up the rows: 1.04
    // and 1.04 show as 1.0 each under a total of 2.1.
    layout->addWidget(new StatRow(QStringLiteral("Total"), one_place(total), {}, this));
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(theme::BORDER));
    layout->addWidget(line);
    for (const auto& [type, value] : positive) {
        StatRowOptions options;
        // Colours the label alone; the value keeps the normal text colour because no other option
        // is set.
        options.label_color = damage_color(type);
        layout->addWidget(new StatRow(QString::fromUtf8(type.data(), static_cast<int>(type.size())),
                                      one_place(value), options, this));
    }
}

WaypointCopyButton::WaypointCopyButton(const QString& planet, const Json& coords, const QString& name,
                                       std::chrono::milliseconds restore, QWidget* parent)
    : QPushButton(parent), restore_(restore) {
    // A null coordinate is replaced by the fallback text: empty for longitude and latitude, "100"
    // for altitude. The lambda holds coords by reference, which is fine as it is used only inside
    // the constructor.
    auto number = [&coords](const char* key, const char* absent) {
        const Json& value = data::deep_get(coords, key);
        return value.is_null() ? QString(absent) : QString::fromStdString(data::plain_text(value));
    };
    // All five parts go into one arg call, which substitutes in a single pass, so a "%1" inside a
    // planet or place name stays as it is. Longitude 1000, latitude 2000, no altitude and the name
    // Camp on planet P give "[P, 1000, 2000, 100, Camp]".
    waypoint_ =
        QStringLiteral("[%1, %2, %3, %4, %5]")
            .arg(planet, number("Longitude", ""), number("Latitude", ""), number("Altitude", "100"), name);
    setCursor(Qt::PointingHandCursor);
    // Must follow the assignment of waypoint_, which this call puts on the button.
    set_copied_look(false);
    connect(this, &QPushButton::clicked, this, &WaypointCopyButton::copy);
}

// The command is built from waypoint_ and not from the button's text, which reads "Copied!" for a
// while after a click.
void WaypointCopyButton::copy() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QStringLiteral("/wp ") + waypoint_);
    set_copied_look(true);
    // With the button as context object, the timer's callback is dropped if the button is
    // destroyed before restore_ has passed.
    QTimer::singleShot(restore_, this, [this] { set_copied_look(false); });
}

// Sets text and style together, so the two looks cannot mix. The copied look has no hover rule and
// stays the same under the pointer, which is normally still there after the click.
void WaypointCopyButton::set_copied_look(bool copied) {
    setText(copied ? QStringLiteral("✓ Copied!") : QStringLiteral("/wp ") + waypoint_);
    const QString font =
        QStringLiteral("font-family: monospace; font-size: 12px; padding: 6px 10px; text-align: left;");
    if (copied) {
        setStyleSheet(
            QStringLiteral("QPushButton { background: %1; border: 1px solid %1; border-radius: 4px; "
                           "color: white; %2 }")
                .arg(theme::SUCCESS, font));
        return;
    }
    setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; border: 1px solid %2; border-radius: 4px; color: %3; %4 }"
            "QPushButton:hover { background: %5; border-color: %5; color: white; }")
            .arg(theme::PRIMARY, theme::BORDER, theme::TEXT, font, theme::ACCENT));
}

// Like the two helpers below, returns a label without a parent that the caller must place in a
// layout.
QLabel* section_title_label(const QString& text) {
    return plain_label(text.toUpper(), QStringLiteral("color: %1; font-size: 13px; font-weight: 600; "
                                                      "letter-spacing: 0.5px; margin-bottom: 8px;")
                                           .arg(theme::TEXT_MUTED));
}

// The transparent background lets the card behind it show through, in contrast to no_data_label,
// which paints a box of its own.
QLabel* sub_heading_label(const QString& text) {
    return plain_label(text, QStringLiteral("color: %1; font-size: 11px; font-weight: 600; margin-top: 4px;"
                                            " background: transparent;")
                                 .arg(theme::TEXT_MUTED));
}

QLabel* no_data_label(const QString& text) {
    auto* label =
        plain_label(text, QStringLiteral("color: %1; font-size: 14px; background: %2; border-radius: 6px; "
                                         "padding: 16px;")
                              .arg(theme::TEXT_MUTED, theme::PRIMARY));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace vardant::ui
