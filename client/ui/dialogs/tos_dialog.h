#pragma once
// The terms of use, disclaimer and privacy statement, and the dialog that asks
// for them. Accept mode is shown at start-up while the stored accepted version
// differs from TOS_VERSION; read-only mode only shows them again. Links in the
// text open in the system browser (web addresses only) and leave the dialog
// open. GUI thread only.
#include <QDialog>
#include <QString>

class QUrl;

namespace vardant::platform {
class UrlOpener;
}

namespace vardant::ui {

// Raising it asks every user to accept again.
inline constexpr char TOS_VERSION[] = "1.0";

// The terms as one rich-text document, theme colours already set in.
extern const QString TOS_HTML;

class TosDialog : public QDialog {
    Q_OBJECT
public:
    // Accepted by "I Accept" (or "Close" when read-only); rejected by
    // "Decline", Escape or closing the window.
    explicit TosDialog(platform::UrlOpener& opener, bool read_only = false, QWidget* parent = nullptr);

    bool read_only() const { return read_only_; }

private:
    void open_link(const QUrl& url);

    platform::UrlOpener& opener_;
    bool read_only_;
};

}  // namespace vardant::ui
