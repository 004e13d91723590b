#pragma once
// Reading the service's community records: members that may be missing, null
// or of another kind, and the site links the cards build from them.
#include <QString>
#include <string>

#include "client/core/json.h"
#include "client/core/unicode_text.h"

namespace vardant::overlay::community {

// The member `key` of `record` when both are there; null otherwise.
const Json& member_of(const Json& record, const char* key);
// A list member; an empty list when missing, null or not a list.
const Json& list_of(const Json& record, const char* key);
// A text member when it is a non-empty string; empty otherwise.
std::string string_of(const Json& record, const char* key);
// A site path of a user, society or player name: blanks as "~", the rest encoded.
std::string name_path(const char* prefix, const std::string& name);
// A site path of an id as the service gives it, encoded as one segment.
std::string id_path(const char* prefix, const Json& id);
// The cards' rich text (biography, society description), sanitised for a rich-text widget.
QString card_rich_text(const std::string& html);
// `text` without blanks at both ends.
inline std::string trimmed_text(const std::string& text) { return std::string(trim_white_space(text)); }

}  // namespace vardant::overlay::community
