#pragma once
// The foot the page's own dialogs share: a wrapped status line over a Close button.
class QDialog;
class QLabel;
class QVBoxLayout;

namespace vardant::ui {

QLabel* add_status_and_close(QDialog& dialog, QVBoxLayout& layout);

}  // namespace vardant::ui
