#pragma once
// The program's UTF-8 text as Qt text, and Qt text as the program's UTF-8.
#include <QString>
#include <string>
#include <string_view>

namespace vardant::ui {

inline QString qs(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string to_utf8(const QString& text) { return text.toStdString(); }

}  // namespace vardant::ui
