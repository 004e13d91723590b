#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::test {

std::optional<std::filesystem::path> ScriptedDialogPort::open_file(QWidget*, const QString& title,
                                                                   const QString& filters) {
    return next({QStringLiteral("open_file"), title, filters});
}

std::optional<std::filesystem::path> ScriptedDialogPort::open_folder(QWidget*, const QString& title) {
    return next({QStringLiteral("open_folder"), title, QString()});
}

void ScriptedDialogPort::information(QWidget*, const QString& title, const QString& text) {
    calls_.push_back({QStringLiteral("information"), title, QString(), text});
}

void ScriptedDialogPort::warning(QWidget*, const QString& title, const QString& text) {
    calls_.push_back({QStringLiteral("warning"), title, QString(), text});
}

ScriptedDialogPort::Answer ScriptedDialogPort::next(DialogCall call) {
    calls_.push_back(std::move(call));
    if (answers_.empty()) return std::nullopt;
    Answer answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace vardant::test
