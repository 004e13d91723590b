#pragma once
// The dialog behind DialogPort::ask_double: a label shown literally (item
// names come from the game's chat log and must never render as rich text)
// above a number box, with OK and Cancel. GUI thread only.
#include <QString>

class QDialog;
class QWidget;

namespace vardant::ui {

// Not shown yet; the spin box is the child named "value", the label "label".
QDialog* make_number_dialog(QWidget* parent, const QString& title, const QString& label, double value,
                            double min, double max, int decimals);

}  // namespace vardant::ui
