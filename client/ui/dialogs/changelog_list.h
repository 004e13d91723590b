#pragma once
// Release notes as the update dialog lists them: one block per version with a
// badge per change. Change texts come from the update service, so their markup
// is reduced to its text and shown as plain text: no link, image or other
// resource of a change text is ever active. GUI thread only.
#include <string>
#include <string_view>

#include <QString>

#include "client/core/json.h"

class QWidget;

namespace vardant::ui {

struct ChangeBadge {
    QString text;
    const char* color;
};

// "feat" NEW, "fix" FIX, "improve" IMPROVED, "remove" REMOVED; any other type
// in capitals in the muted colour, "OTHER" when empty.
ChangeBadge change_badge(std::string_view type);

// The text a reader sees of a change's markup, without object placeholders.
QString change_plain_text(const QString& markup);

// The entries of `changelog` whose version is newer than `current`, in their order.
Json entries_newer_than(const Json& changelog, const std::string& current);

// A scrolling list of the entries, or `empty_text` when there is none.
QWidget* make_changelog_list(const Json& entries, const QString& empty_text, QWidget* parent);

}  // namespace vardant::ui
