/*
 * Builds the scrolling release notes from changelog JSON. entries_newer_than picks the entries to
 * show, and make_changelog_list lays them out by calling add_entry for each, which in turn uses
 * change_badge and change_plain_text for the rows. Widgets belong to the parents they are given
 * and layouts to the layout they are added to, so nothing here is deleted by hand.
 */
#include "client/ui/dialogs/changelog_list.h"

#include <nlohmann/json.hpp>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

#include "client/ui/dialogs/dialog_look.h"
#include "client/ui/theme.h"
#include "client/updater/changelog.h"

namespace vardant::ui {

namespace {

void add_entry(QVBoxLayout* list, const Json& entry, QWidget* parent) {
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    // An entry without a version is still listed, with "v?" as its heading; entries_newer_than, by
    // contrast, leaves such entries out.
    const std::string version = string_member(entry, "version");
    header->addWidget(make_plain_label(
        QStringLiteral("v") + (version.empty() ? QStringLiteral("?") : QString::fromStdString(version)),
        QStringLiteral("color: %1; font-size: 13px; font-weight: bold;").arg(theme::TEXT), parent));
    const std::string date = string_member(entry, "date");
    if (!date.empty()) {
        header->addWidget(
            make_plain_label(QString::fromStdString(date),
                             QStringLiteral("color: %1; font-size: 11px;").arg(theme::TEXT_MUTED), parent));
    }
    header->addStretch(1);
    list->addLayout(header);

    // For an entry that is no object `changes` is only a placeholder, and the test below stops
    // before using it. When "changes" is missing or not an array, the header stands alone.
    const auto changes = entry.is_object() ? entry.find("changes") : entry.end();
    if (entry.is_object() && changes != entry.end() && changes->is_array()) {
        for (const Json& change : *changes) {
            auto* row = new QHBoxLayout;
            row->setContentsMargins(8, 0, 0, 0);
            row->setSpacing(6);
            const ChangeBadge badge = change_badge(string_member(change, "type"));
            auto* badge_label = make_plain_label(
                badge.text,
                QStringLiteral("color: %1; background: %2; font-size: 10px; font-weight: bold;"
                               " border-radius: 3px; padding: 2px 4px;")
                    .arg(badge.color, theme::MAIN_DARK),
                parent);
            badge_label->setObjectName(QStringLiteral("changeBadge"));
            // One width for every badge makes the change texts start at the same column, whatever
            // the badge says.
            badge_label->setFixedWidth(68);
            badge_label->setAlignment(Qt::AlignCenter);
            row->addWidget(badge_label, 0, Qt::AlignTop);
            // Removing the markup is not enough by itself: escaped angle brackets decode into real
            // ones, which a label that guesses its format could take for markup again. The result
            // therefore goes into a plain label.
            auto* text =
                make_plain_label(change_plain_text(QString::fromStdString(string_member(change, "text"))),
                                 QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT), parent);
            text->setObjectName(QStringLiteral("changeText"));
            text->setWordWrap(true);
            text->setTextInteractionFlags(Qt::NoTextInteraction);
            row->addWidget(text, 1);
            list->addLayout(row);
        }
    }
    list->addSpacing(8);
}

}  // namespace

// `color` is a bare pointer and owns nothing, so it has to point at constants like these; a colour
// computed here would be gone after the return.
ChangeBadge change_badge(std::string_view type) {
    if (type == "feat") return {QStringLiteral("NEW"), "#60b0ff"};
    if (type == "fix") return {QStringLiteral("FIX"), "#e8a838"};
    if (type == "improve") return {QStringLiteral("IMPROVED"), "#16a34a"};
    if (type == "remove") return {QStringLiteral("REMOVED"), "#ff6b6b"};
    if (type.empty()) return {QStringLiteral("OTHER"), theme::TEXT_MUTED};
    // An unknown type such as "security" shows as "SECURITY". The text is copied into the QString,
    // since the view may refer to a caller's temporary, as it does in add_entry.
    return {QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())).toUpper(), theme::TEXT_MUTED};
}

QString change_plain_text(const QString& markup) {
    // Parsing as HTML also decodes entities, so an escaped ampersand comes out as "&", which
    // cutting out tags would not achieve.
    QString text = QTextDocumentFragment::fromHtml(markup).toPlainText();
    // U+FFFC is the character Qt's text documents put in the place of an embedded object such as
    // an image.
    text.remove(QChar(0xFFFC));
    return text;
}

Json entries_newer_than(const Json& changelog, const std::string& current) {
    // Starts as an empty array, not null, so callers get an array even for a changelog of another
    // type.
    Json newer = Json::array();
    if (!changelog.is_array()) return newer;
    for (const Json& entry : changelog) {
        const std::string version = string_member(entry, "version");
        if (!version.empty() && updater::is_newer_version(version, current)) newer.push_back(entry);
    }
    return newer;
}

QWidget* make_changelog_list(const Json& entries, const QString& empty_text, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the width of the area, so long texts wrap; with the horizontal bar
    // off, anything wider would be out of reach.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(
        QStringLiteral("QScrollArea { background: %1; border-radius: 6px; }").arg(theme::PRIMARY) +
        slim_scroll_bar_style());
    auto* content = new QWidget(area);
    // The style sheet below selects by this name, which keeps the background from spreading to the
    // labels inside; rename both together.
    content->setObjectName(QStringLiteral("changelogList"));
    content->setStyleSheet(QStringLiteral("QWidget#changelogList { background: %1; }").arg(theme::PRIMARY));
    auto* list = new QVBoxLayout(content);
    list->setContentsMargins(12, 8, 12, 8);
    list->setSpacing(4);
    if (entries.is_array() && !entries.empty()) {
        for (const Json& entry : entries) add_entry(list, entry, content);
    } else {
        auto* empty = make_plain_label(
            empty_text, QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED), content);
        empty->setObjectName(QStringLiteral("changelogEmpty"));
        list->addWidget(empty);
    }
    // Takes up spare height, so a short list stays at the top instead of spreading out.
    list->addStretch(1);
    // Called once the layout is in place, as QScrollArea requires; the area then owns `content`.
    area->setWidget(content);
    return area;
}

}  // namespace vardant::ui
