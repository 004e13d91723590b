#pragma once
// "Share Loadout": the public-link switch, the link with its Copy button and
// a status line. The page runs the account call and fills the link.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vardant::ui {

class LoadoutShareDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoadoutShareDialog(bool is_public, QWidget* parent = nullptr);
    // The link shown while ticked; empty: no share code yet.
    void show_link(const QString& link);
    void set_status(const QString& text);
    QString status() const;
    QCheckBox* public_box() const { return public_; }
    QLineEdit* link_field() const { return link_; }
    QPushButton* copy_button() const { return copy_; }

signals:
    void public_toggled(bool is_public);

private:
    QCheckBox* public_ = nullptr;
    QLineEdit* link_ = nullptr;
    QPushButton* copy_ = nullptr;
    QLabel* status_ = nullptr;
};

}  // namespace vardant::ui
