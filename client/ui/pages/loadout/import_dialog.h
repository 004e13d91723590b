#pragma once
// "Import Loadout": a share code or link to fetch, or a file to read. The
// page does the work; the dialog only asks and shows the status line.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vardant::ui {

class LoadoutImportDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoadoutImportDialog(QWidget* parent = nullptr);
    void set_status(const QString& text);
    QString status() const;
    void set_fetch_enabled(bool enabled);
    QLineEdit* code_field() const { return code_; }
    QPushButton* fetch_button() const { return fetch_; }
    QPushButton* file_button() const { return file_; }

signals:
    void fetch_requested(const QString& text);
    void file_requested();

private:
    QLineEdit* code_ = nullptr;
    QPushButton* fetch_ = nullptr;
    QPushButton* file_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace vardant::ui
