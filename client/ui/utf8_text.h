#pragma once
// The program's UTF-8 text as Qt text.
#include <QString>
#include <string_view>

namespace vardant::ui {

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace vardant::ui
