#pragma once
// The two kinds of upload item, as named in the pending-upload store and in
// the uploader's log lines.
#include <string_view>

namespace vardant::ingestion {

enum class UploadKind { global, trade };

// "global" or "trade": the pending-upload store's type.
constexpr std::string_view kind_name(UploadKind kind) {
    return kind == UploadKind::global ? "global" : "trade";
}
// "Global" or "Trade": how log lines begin.
constexpr std::string_view kind_title(UploadKind kind) {
    return kind == UploadKind::global ? "Global" : "Trade";
}

}  // namespace vardant::ingestion
