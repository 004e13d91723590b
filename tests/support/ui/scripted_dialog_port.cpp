#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::test {

std::optional<std::filesystem::path> ScriptedDialogPort::open_file(QWidget*, const QString& title,
                                                                   const QString& filters) {
    return next({QStringLiteral("open_file"), title, filters});
}

std::optional<std::filesystem::path> ScriptedDialogPort::open_folder(QWidget*, const QString& title) {
    return next({QStringLiteral("open_folder"), title, QString()});
}

ScriptedDialogPort::Answer ScriptedDialogPort::next(DialogCall call) {
    calls_.push_back(std::move(call));
    if (answers_.empty()) return std::nullopt;
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::optional<double> ScriptedDialogPort::ask_double(QWidget*, const QString& title, const QString& label,
                                                     double value, double min, double max, int decimals) {
    number_calls_.push_back({title, label, value, min, max, decimals});
    if (numbers_.empty()) return std::nullopt;
    const auto answer = numbers_.front();
    numbers_.pop_front();
    return answer;
}

}  // namespace vardant::test
