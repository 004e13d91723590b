#pragma once
// The small branded window shown at start while nobody is signed in: the
// logo, the name, a button that signs in through the browser, one that goes
// on without an account, and a close cross that ends the program. The buttons
// slide up and fade in shortly after showing; they take clicks from the start.
// A left press in the top 200 px drags the frameless window. GUI thread only.
#include <QPoint>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;

namespace vardant::ui {

inline constexpr int SPLASH_WIDTH = 400;
inline constexpr int SPLASH_HEIGHT = 500;
inline constexpr int LOGO_SIZE = 128;
inline constexpr int CORNER_RADIUS = 12;

struct SplashTiming {
    std::chrono::milliseconds reveal_delay{800};
    std::chrono::milliseconds slide{500};
    std::chrono::milliseconds fade_delay{200};
    std::chrono::milliseconds fade{400};
};

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(SplashTiming timing = {}, QWidget* parent = nullptr);

    // Centres the window on the primary screen's work area, shows it and starts the reveal.
    void show_centred();
    void show_login_progress();
    // `message` shows literally, in the error colour.
    void show_login_error(const QString& message);

    QWidget* spacer_ = nullptr;
    QWidget* buttons_ = nullptr;
    QGraphicsOpacityEffect* buttons_opacity_ = nullptr;
    QPushButton* login_btn_ = nullptr;
    QPushButton* offline_btn_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* close_btn_ = nullptr;

signals:
    void login_clicked();
    void offline_clicked();
    void close_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void start_reveal();

    SplashTiming timing_;
    std::optional<QPoint> drag_offset_;
};

}  // namespace vardant::ui
