#pragma once
// The markup editor of one inventory item, and the worker that stores the
// result on the web service.
#include "client/core/thread.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLineEdit;

namespace vardant::api {
class VardantClient;
}

namespace vardant::ui {

// "Edit Markup": Save with a number (a neutral one meaning "no markup") or
// Clear closes it with a choice; text that is no finite number keeps it open.
// Modal, GUI thread only.
class MarkupEditor : public QDialog {
    Q_OBJECT
public:
    MarkupEditor(const QString& item_name, bool absolute, std::optional<double> current,
                 QWidget* parent = nullptr);

    // Set once the dialog was accepted: the markup, or nothing for "no markup".
    const std::optional<std::optional<double>>& choice() const { return choice_; }
    QLineEdit* input() const { return input_; }

private:
    void save();

    bool absolute_;
    QLineEdit* input_ = nullptr;
    std::optional<std::optional<double>> choice_;
};

// Stores one markup (or deletes it for nothing) on a daemon "inv-markup-save"
// thread and hands `done(ok, error)` to the GUI thread; `done` must check
// itself whether its receiver still exists.
ThreadHandle start_markup_saver(std::shared_ptr<api::VardantClient> client, int64_t item_id,
                                std::optional<double> markup, std::function<void(bool, QString)> done);

// Whether a failed save's text speaks of a missing permission ("403",
// "Permission", or "denied" in any case).
bool is_permission_error(const QString& error);

}  // namespace vardant::ui
