#pragma once
// The frame the order and quick-trade dialogs share: a frameless stay-on-top
// tool window, 340 px wide, whose content sits in one rounded panel, dragged
// by a press anywhere outside its controls. Closing only hides it, so a
// reply arriving later still reaches it; once its opener forgets it and no
// reply is awaited, a hidden dialog deletes itself.
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QVBoxLayout;

namespace vardant::ui {

class ExchangeDialogFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int WIDTH = 340;

    // Sets whether the opener still holds this dialog.
    void set_remembered(bool remembered);

protected:
    ExchangeDialogFrame(QWidget* parent, const QString& title, const QString& panel_style, int bottom_margin,
                        int spacing);

    QVBoxLayout* content() const { return content_; }
    void set_awaiting_reply(bool awaiting);

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void release_if_unused();

    QFrame* panel_ = nullptr;
    QVBoxLayout* content_ = nullptr;
    std::optional<QPoint> drag_offset_;
    bool remembered_ = true;
    bool awaiting_ = false;
};

}  // namespace vardant::ui

#include <QLocale>
#include <string>

#include "client/core/json.h"

class QAbstractSpinBox;
class QGridLayout;
class QLabel;

namespace vardant::ui {

// Every number of the exchange reads and shows without group separators.
void use_exchange_numbers(QAbstractSpinBox* box);
// A member of an object; null when absent or `object` is no object.
const Json& member(const Json& object, const char* key);
double round_to_cents(double value);
// A number, text or boolean member as shown in a cell; "" for null.
QString value_text(const Json& value);
// First letter upper case, the rest lower case ("pending" -> "Pending").
QString capitalised(std::string_view text);
// Appends a row of a dim right-aligned label and `field` to `grid`; no label when `label` is empty.
QLabel* add_form_row(QGridLayout* grid, const QString& label, QWidget* field, int label_px);

}  // namespace vardant::ui
