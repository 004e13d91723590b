#pragma once
// "Inventory Conflict": asked after a sign-in when an import saved offline
// waits and the service may already hold an inventory. Its result code says
// which one wins; 0 when the user cancelled or closed it. GUI thread only.
#include <QDialog>

#include <cstdint>
#include <optional>

class QPushButton;

namespace vardant::ui {

inline constexpr int USE_OFFLINE = 1;
inline constexpr int USE_ONLINE = 2;

class InventoryConflictDialog : public QDialog {
    Q_OBJECT
public:
    // `online_count` is none when the service's inventory could not be read.
    InventoryConflictDialog(int64_t offline_count, const QString& offline_date,
                            std::optional<int64_t> online_count, QWidget* parent = nullptr);

    int result_code() const { return result_code_; }

    // For tests and the screenshot tool.
    QPushButton* use_offline_button() const { return use_offline_; }
    QPushButton* use_online_button() const { return use_online_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    void choose(int code);

    int result_code_ = 0;
    QPushButton* use_offline_ = nullptr;
    QPushButton* use_online_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace vardant::ui
