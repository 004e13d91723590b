#pragma once
// An in-game yes/no question on the overlay base window: a warning-coloured
// title, a message, optional detail lines in a scrolling area, an optional
// note, Cancel and Confirm. It answers exactly once, by `confirmed` or
// `cancelled`, then withdraws and closes, which deletes it. Closing it any
// other way (the program ending) answers nothing. GUI thread only.
#include <string>
#include <vector>

#include "client/overlay/overlay_palette.h"
#include "client/overlay/overlay_widget.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vardant::overlay {

// The confirmation's own sizes; its colours are the overlay palette's.
inline constexpr int CONFIRM_WIDTH = 380;
inline constexpr int CONFIRM_DETAIL_MAX_HEIGHT = 200;

struct ConfirmOverlayArgs {
    AppConfig& config;
    std::filesystem::path config_path;
    OverlayManager* manager = nullptr;
    std::string title = "Confirm";
    std::string message;
    std::string confirm_text = "Confirm";
    std::string cancel_text = "Cancel";
    ConfigFileOps* file_ops = nullptr;
};

// One skill a scan would lower, in the caller's order.
struct ShrunkSkill {
    std::string name;
    double old_value = 0;
    double new_value = 0;
};
using ShrunkSkills = std::vector<ShrunkSkill>;

// "  Rifle: 1200 → 1150 (-50)": whole numbers, ties to even, the difference
// of the raw values always signed.
std::string shrinkage_line(const ShrunkSkill& skill);

class ConfirmOverlay : public OverlayWidget {
    Q_OBJECT
public:
    explicit ConfirmOverlay(const ConfirmOverlayArgs& args);

    void set_message(const QString& text);
    void set_footer_note(const QString& text);
    void add_detail_line(const QString& text, const QString& color = TEXT_COLOR);
    void set_shrinkage_warning(const ShrunkSkills& shrunk);

    QLabel* message_label() const { return message_; }
    QLabel* note_label() const { return note_; }
    QScrollArea* detail_area() const { return detail_area_; }
    std::vector<QLabel*> detail_lines() const { return detail_lines_; }
    QPushButton* confirm_button() const { return confirm_; }
    QPushButton* cancel_button() const { return cancel_; }
    QPushButton* close_button() const { return close_; }

signals:
    void confirmed();
    void cancelled();

private:
    void answer(bool yes);

    QLabel* message_ = nullptr;
    QLabel* note_ = nullptr;
    QScrollArea* detail_area_ = nullptr;
    QVBoxLayout* detail_layout_ = nullptr;
    std::vector<QLabel*> detail_lines_;
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* close_ = nullptr;
    bool answered_ = false;
};

}  // namespace vardant::overlay
