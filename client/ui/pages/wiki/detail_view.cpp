/*
 * Lays out the common frame of a wiki entry, which subclasses fill through the protected helpers.
 * The constructor makes two rows inside the infobox and a hidden description box under it; widgets
 * then appear in the order of the helper calls, so a picture meant to stand left of the title has
 * to be added before it. A picture goes from load_image_async on a worker to show_picture_bytes on
 * the GUI thread, and success or failure both clear picture_loading_ before picture_finished is
 * emitted. Description HTML is tested for visible text, sanitised, put in the box and measured,
 * and it is measured again on resize.
 */
#include "client/ui/pages/wiki/detail_view.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "client/api/http_client.h"
#include "client/core/thread.h"
#include "client/ui/entity_types.h"
#include "client/ui/gui_post.h"
#include "client/ui/outside_text.h"
#include "client/ui/pages/wiki/detail_blocks.h"
#include "client/ui/theme.h"
#include "client/ui/worker_fetch.h"

namespace vardant::ui {

namespace {

// Shows outside HTML after the sanitiser and never loads a resource: no
// picture, style sheet or file reaches the document, and links open only as
// web addresses through the opener.
class DescriptionBox : public QTextBrowser {
public:
    explicit DescriptionBox(QWidget* parent) : QTextBrowser(parent) {
        // With both settings off a click only emits anchorClicked, so the browser never navigates
        // by itself and the view's handler decides what happens to the link.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        viewport()->installEventFilter(this);
    }
    QVariant loadResource(int, const QUrl&) override { return {}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The page scrolls, never the box.
        if (watched == viewport() && event->type() == QEvent::Wheel) {
            // Ignoring the event lets Qt offer it to the parent widget, while returning true keeps
            // the browser from scrolling itself. Both are needed: an accepted event would stop
            // here and the page would not move.
            event->ignore();
            return true;
        }
        return QTextBrowser::eventFilter(watched, event);
    }
};

constexpr char kEditIconSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" stroke="white" stroke-width="2" )"
    R"(stroke-linecap="round" stroke-linejoin="round"><path d="M11 4H4a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 )"
    R"(0 2-2v-7"/><path d="M18.5 2.5a2.1 2.1 0 0 1 3 3L12 15l-4 1 1-4 9.5-9.5z"/></svg>)";

QIcon edit_icon() {
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before the strokes are drawn over
    // it.
    image.fill(Qt::transparent);
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    QSvgRenderer renderer{QByteArray(kEditIconSvg)};
    QPainter painter(&image);
    renderer.render(&painter);
    // Painting has to end before the image is converted, since the painter is still active on it
    // until then.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// Stands for a value that is not there. The title line compares against this exact text, so value
// getters that report a gap must give the same "-".
const QString kMissing = QStringLiteral("-");
const QString kSeparator = QStringLiteral("·");

}  // namespace

WikiDetailView::WikiDetailView(DetailViewArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)) {
    main_column_ = new QVBoxLayout(this);
    main_column_->setContentsMargins(0, 0, 0, 0);
    main_column_->setSpacing(12);

    auto* infobox = new QFrame(this);
    infobox->setObjectName(QStringLiteral("wikiInfobox"));
    // The selector names the object, so the border and background apply to the card alone and are
    // not inherited by the labels inside it.
    infobox->setStyleSheet(
        QStringLiteral("#wikiInfobox { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(theme::SECONDARY, theme::BORDER));
    infobox_ = infobox;
    auto* infobox_layout = new QVBoxLayout(infobox);
    infobox_layout->setContentsMargins(16, 16, 16, 16);
    infobox_layout->setSpacing(12);
    header_row_ = new QHBoxLayout();
    header_row_->setSpacing(16);
    sections_row_ = new QHBoxLayout();
    sections_row_->setSpacing(8);
    sections_row_->setAlignment(Qt::AlignLeft);
    // The header row goes in first and therefore stays above the stat cards, whichever of them is
    // filled first.
    infobox_layout->addLayout(header_row_);
    infobox_layout->addLayout(sections_row_);
    main_column_->addWidget(infobox);

    description_ = new DescriptionBox(this);
    description_->setStyleSheet(
        QStringLiteral("QTextBrowser { background: %1; color: %2; font-size: 13px; "
                       "border: 1px solid %3; border-radius: 8px; padding: 8px 12px; }")
            .arg(theme::SECONDARY, theme::TEXT, theme::BORDER));
    // Neither scroll bar is ever shown, so the box has to be as tall as its text;
    // fit_description() sees to that.
    description_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    description_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    description_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // A default style sheet affects only HTML set afterwards, so it is given here, before
    // set_description_html() can run.
    description_->document()->setDefaultStyleSheet(QStringLiteral("a { color: %1; }").arg(theme::ACCENT));
    connect(description_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (args_.url_opener) open_web_link(*args_.url_opener, url.toEncoded().toStdString());
    });
    // Stays hidden until set_description_html() finds text worth showing, so an entry without a
    // description leaves no empty frame.
    description_->hide();
    main_column_->addWidget(description_);
}

// The widget and layout members point to objects in this view's Qt child tree, which deletes them,
// so nothing is freed by hand.
WikiDetailView::~WikiDetailView() = default;

// Needed before a downloaded picture arrives: without the label, show_picture_bytes() discards the
// bytes and reports false.
void WikiDetailView::add_image_placeholder(const QString& text) {
    image_label_ = new ImagePlaceholder(text, IMAGE_SIZE, infobox_);
    header_row_->addWidget(image_label_, 0, Qt::AlignTop);
}

// Without a client it returns before picture_loading_ is set, and then picture_finished is not
// emitted either, so a caller must not wait for the signal in that case.
void WikiDetailView::load_image_async(const std::string& url) {
    // The worker gets its own copies of the client pointer, address and timeout. It never reads
    // args_, which may be destroyed with the view during the download.
    auto client = args_.pictures;
    if (!client) return;
    picture_loading_ = true;
    const auto timeout = args_.timing.picture_timeout;
    fetch_then_post(
        "img-load", QPointer<WikiDetailView>(this),
        [client, url, timeout] {
            api::HttpRequest request;
            request.url = url;
            request.timeout = timeout;
            // Shared, so passing the result to the GUI thread copies a pointer and not up to 10
            // MiB of picture data.
            auto body = std::make_shared<std::string>();
            bool too_large = false;
            request.sink = [body, &too_large](std::string_view chunk) {
                // The check comes before the append, so the buffer never grows past the limit:
                // exactly 10485760 bytes are accepted, and a chunk that would add one more is
                // refused.
                if (body->size() + chunk.size() > PICTURE_MAX_BYTES) {
                    too_large = true;
                    return false;
                }
                body->append(chunk);
                return true;
            };
            const api::HttpResult result = client->send(request);
            // The flag is tested on its own because a refused chunk leaves the earlier part in the
            // body, which could otherwise pass for a complete picture with status 200.
            const bool ok =
                !too_large && result.has_response() && result.response().status == 200 && !body->empty();
            return std::pair{ok, body};
        },
        [](WikiDetailView& view, const std::pair<bool, std::shared_ptr<std::string>>& picture) {
            const auto& [ok, body] = picture;
            if (ok) {
                view.show_picture_bytes(*body);
            } else {
                view.picture_loading_ = false;
                emit view.picture_finished(false);
            }
        });
}

void WikiDetailView::show_picture_bytes(const std::string& bytes) {
    QImage image;
    const bool decoded =
        image_label_ != nullptr &&
        image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
    if (decoded) image_label_->show_picture(image);
    // Cleared before the signal, so a slot that asks picture_loading() already gets false. Bytes
    // that do not decode leave the placeholder as it was.
    picture_loading_ = false;
    emit picture_finished(decoded);
}

bool shows_title_badge(const QString& badge) { return !badge.isEmpty() && badge != kMissing; }

// Remembers a separator and writes it only once another text follows. For "-", "·", "Rifle", "·",
// "", "·", "Laser" the first separator has nothing before it and is dropped, the next two collapse
// into one, and the result is "Rifle", "·", "Laser". A trailing separator is never written.
std::vector<QString> shown_subtitles(const std::vector<QString>& subtitles) {
    std::vector<QString> shown;
    bool separator_pending = false;
    for (const QString& text : subtitles) {
        if (text == kSeparator) {
            separator_pending = !shown.empty();
        } else if (!text.isEmpty() && text != kMissing) {
            if (separator_pending) shown.push_back(kSeparator);
            separator_pending = false;
            shown.push_back(text);
        }
    }
    return shown;
}

// The badge is a child of the infobox but sits in no layout yet; the caller places it by passing
// it to add_infobox_title().
QWidget* WikiDetailView::make_badge(const QString& text) {
    auto* badge = new QLabel(infobox_);
    show_plain(badge, text.toUpper());
    badge->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 10px; font-weight: 600; "
                                        "border-radius: 4px; padding: 2px 8px;")
                             .arg(theme::ACCENT));
    return badge;
}

QWidget* WikiDetailView::make_subtitle_text(const QString& text) {
    auto* label = new QLabel(infobox_);
    show_plain(label, text);
    label->setObjectName(QStringLiteral("wikiSubtitle"));
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; background: transparent;").arg(theme::TEXT_MUTED));
    return label;
}

void WikiDetailView::add_infobox_title(const QString& name, const std::vector<QWidget*>& subtitle_widgets) {
    auto* area = new QWidget(infobox_);
    area->setObjectName(QStringLiteral("wikiTitleArea"));
    area->setStyleSheet(
        QStringLiteral("#wikiTitleArea, #wikiTitle, #wikiSubtitle { background: transparent; }"));
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    auto* title = new QLabel(area);
    show_plain(title, name);
    title->setObjectName(QStringLiteral("wikiTitle"));
    title->setWordWrap(true);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 18px; font-weight: 600; background: transparent;")
            .arg(theme::TEXT));
    layout->addWidget(title);
    if (!subtitle_widgets.empty()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        for (QWidget* widget : subtitle_widgets) row->addWidget(widget, 0, Qt::AlignVCenter);
        row->addStretch(1);
        // Joining the row to the area's layout also moves the badges and subtitle labels from the
        // infobox to the area, so they come under its style sheet.
        layout->addLayout(row);
    }
    header_row_->addWidget(area, 0, Qt::AlignTop);
    // This stretch pushes later headline cards to the right edge, and set_edit_url() looks for it
    // to find the button's place.
    header_row_->addStretch(1);
}

// Headline cards go in the header row at a minimum width; the others share the second row evenly,
// each up to SECTION_MAX_WIDTH.
void WikiDetailView::add_section(InfoboxSection* section) {
    section->setParent(infobox_);
    if (section->is_tier1()) {
        section->setMinimumWidth(TIER1_WIDTH);
        section->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        header_row_->addWidget(section, 0, Qt::AlignTop);
        return;
    }
    section->setMaximumWidth(SECTION_MAX_WIDTH);
    sections_row_->addWidget(section, 1, Qt::AlignTop);
}

// The row becomes a link only when there is a value and the entity type has a wiki path. Otherwise
// the caller's options are used unchanged and no signal is connected.
StatRow* WikiDetailView::linked_stat_row(const QString& label, const QString& value,
                                         const std::string& entity_type, const StatRowOptions& options,
                                         QWidget* parent) {
    StatRowOptions row_options = options;
    const bool linked = !value.isEmpty() && !wiki_path(entity_type).isEmpty();
    if (linked) row_options.entity = Json{{"Name", value.toStdString()}, {"Type", entity_type}};
    auto* row = new StatRow(label, value, row_options, parent);
    if (linked) connect(row, &StatRow::entity_clicked, this, &WikiDetailView::entity_navigate);
    return row;
}

void WikiDetailView::set_description_html(const QString& html) {
    const QString trimmed = html.trimmed();
    QString visible = trimmed;
    // Tags are stripped only to test for visible text: "<p> </p>" leaves a blank and hides the
    // box. What is displayed comes from the sanitiser, not from this copy.
    visible.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    if (visible.trimmed().isEmpty()) {
        description_->hide();
        return;
    }
    const QString safe = sanitized_rich_text(trimmed, description_rich_text_policy());
    // Both values go in through one arg() call, so a "%1" inside the description is kept as text
    // and not replaced.
    description_->setHtml(
        QStringLiteral("<div style=\"color: %1; font-size: 13px;\">%2</div>").arg(theme::TEXT, safe));
    description_->show();
    fit_description();
}

void WikiDetailView::fit_description() {
    // Tests isHidden() and not isVisible(), because the box also has to be measured while the page
    // around it is not on screen yet.
    if (description_->isHidden()) return;
    QTextDocument* document = description_->document();
    // The height depends on where lines wrap, so the width is set first. The extra 20 pixels cover
    // the frame: 8 of padding and 1 of border, above and below, take 18.
    document->setTextWidth(description_->viewport()->width());
    description_->setFixedHeight(static_cast<int>(document->size().height()) + 20);
}

void WikiDetailView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_description();
}

void WikiDetailView::add_article_section(QWidget* widget) {
    widget->setParent(this);
    main_column_->addWidget(widget);
    articles_.push_back(widget);
}

void WikiDetailView::set_edit_url(const std::string& url) {
    // Only the first call counts; a later one with another address changes nothing.
    if (edit_button_) return;
    edit_button_ = new QToolButton(infobox_);
    edit_button_->setFixedSize(32, 32);
    edit_button_->setIcon(edit_icon());
    edit_button_->setIconSize(QSize(20, 20));
    edit_button_->setToolTip(QStringLiteral("Edit on website"));
    edit_button_->setCursor(Qt::PointingHandCursor);
    edit_button_->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 4px; "
                       "padding: 4px; } QToolButton:hover { background: %3; }")
            .arg(theme::SECONDARY, theme::BORDER, theme::HOVER));
    connect(edit_button_, &QToolButton::clicked, this, [this, url] {
        if (args_.url_opener) open_web_link(*args_.url_opener, url);
    });
    // The first spacer is the stretch behind the title, so inserting after it works whether or not
    // headline cards were already added. Without a title there is no spacer, and the button goes
    // to the end of the row.
    for (int i = 0; i < header_row_->count(); ++i) {
        if (header_row_->itemAt(i)->spacerItem()) {
            header_row_->insertWidget(i + 1, edit_button_, 0, Qt::AlignTop);
            return;
        }
    }
    header_row_->addWidget(edit_button_, 0, Qt::AlignTop);
}

}  // namespace vardant::ui
