/*
 * Builds a fixed-size frameless window and runs its timed reveal, its two login states and its
 * dragging. The constructor lays everything out with the buttons at zero opacity, show_centred
 * places the window and arms a timer, and start_reveal then slides the content up and fades the
 * buttons in. Clicks go out as signals, while show_login_progress and show_login_error rewrite the
 * same login button and status label. Without a system frame, the window paints its own background
 * and turns mouse events into moves through drag_offset_.
 */
#include "client/ui/widgets/splash_screen.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "client/ui/icons.h"
#include "client/ui/theme.h"

namespace vardant::ui {

namespace {

// Height of the empty space above the logo before and after the slide: what lies below it rises by
// 140 - 40 = 100 px.
constexpr int kSpacerStart = 140;
constexpr int kSpacerEnd = 40;
// Measured from the window's top edge. After the slide the logo ends at 24 + 40 + 128 = 192 px,
// inside the zone, and the buttons start below it.
constexpr int kDragZone = 200;

// Returns the animation not yet started. `parent` owns it until the caller starts it with
// DeleteWhenStopped, which frees it after its run. The property is looked up by name at run time,
// so a misspelt one still compiles.
QPropertyAnimation* animate(QObject* target, const QByteArray& property, const QVariant& from,
                            const QVariant& to, std::chrono::milliseconds duration, QObject* parent) {
    auto* animation = new QPropertyAnimation(target, property, parent);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(static_cast<int>(duration.count()));
    animation->setEasingCurve(QEasingCurve::OutCubic);
    return animation;
}

}  // namespace

SplashScreen::SplashScreen(SplashTiming timing, QWidget* parent) : QWidget(parent), timing_(timing) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Window);
    // Needed for the rounded corners: what paintEvent leaves unpainted shows the desktop.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(SPLASH_WIDTH, SPLASH_HEIGHT);
    setWindowTitle(QStringLiteral("Vardant"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    spacer_ = new QWidget(this);
    spacer_->setStyleSheet(QStringLiteral("background: transparent;"));
    // A fixed height is an equal minimum and maximum, which is why start_reveal has to animate
    // both.
    spacer_->setFixedHeight(kSpacerStart);
    layout->addWidget(spacer_);

    auto* logo = new QLabel(this);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    logo->setFixedHeight(LOGO_SIZE);
    logo->setPixmap(icons::vardant_logo_pixmap(LOGO_SIZE));
    layout->addWidget(logo);
    layout->addSpacing(16);

    auto* title = new QLabel(QStringLiteral("Vardant"), this);
    title->setObjectName(QStringLiteral("splashTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(32);

    buttons_ = new QWidget(this);
    // A selector, so the buttons inside keep the application sheet's look.
    buttons_->setObjectName(QStringLiteral("splashButtons"));
    buttons_->setStyleSheet(QStringLiteral("QWidget#splashButtons { background: transparent; }"));
    auto* buttons = new QVBoxLayout(buttons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    login_btn_ = new QPushButton(QStringLiteral("Log in with Vardant"), buttons_);
    login_btn_->setObjectName(QStringLiteral("splashLoginBtn"));
    login_btn_->setFixedWidth(280);
    login_btn_->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(login_btn_, 0, Qt::AlignHCenter);
    offline_btn_ = new QPushButton(QStringLiteral("Use offline  →"), buttons_);
    offline_btn_->setObjectName(QStringLiteral("splashOfflineBtn"));
    offline_btn_->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(offline_btn_, 0, Qt::AlignHCenter);
    status_ = new QLabel(buttons_);
    status_->setObjectName(QStringLiteral("splashStatus"));
    // Otherwise QLabel guesses the format, and an error text that looks like HTML would be
    // rendered as markup.
    status_->setTextFormat(Qt::PlainText);
    status_->setAlignment(Qt::AlignCenter);
    // A failure's reason goes under its first line, within the splash's width.
    status_->setWordWrap(true);
    status_->hide();
    buttons->addWidget(status_);
    // The effect changes only how the buttons are painted, so they keep their place in the layout
    // while unseen. setGraphicsEffect passes its ownership to buttons_.
    buttons_opacity_ = new QGraphicsOpacityEffect(buttons_);
    buttons_opacity_->setOpacity(0.0);
    buttons_->setGraphicsEffect(buttons_opacity_);
    layout->addWidget(buttons_);
    layout->addStretch(1);

    close_btn_ = new QPushButton(QStringLiteral("×"), this);
    close_btn_->setObjectName(QStringLiteral("splashCloseBtn"));
    close_btn_->setFixedSize(28, 28);
    close_btn_->setCursor(Qt::PointingHandCursor);
    // The cross is outside the layout and placed by hand: x = 400 - 36 = 364, so with its 28 px it
    // ends 8 px from the right edge, the same gap as at the top.
    close_btn_->move(SPLASH_WIDTH - 36, 8);
    close_btn_->raise();

    connect(login_btn_, &QPushButton::clicked, this, &SplashScreen::login_clicked);
    connect(offline_btn_, &QPushButton::clicked, this, &SplashScreen::offline_clicked);
    connect(close_btn_, &QPushButton::clicked, this, &SplashScreen::close_clicked);
}

void SplashScreen::show_centred() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The area's own left and top are added because a taskbar or menu bar can shift its
        // origin. A 1920 x 1040 area at (0, 0) gives (760, 270).
        move(area.left() + (area.width() - SPLASH_WIDTH) / 2,
             area.top() + (area.height() - SPLASH_HEIGHT) / 2);
    }
    show();
    // With `this` as context, the timer is dropped if the window is destroyed before it fires.
    QTimer::singleShot(timing_.reveal_delay, this, &SplashScreen::start_reveal);
}

void SplashScreen::start_reveal() {
    // Both limits run over the same values and duration, so the spacer stays at one definite
    // height and the layout follows it. The stretch at the bottom takes up the freed space.
    animate(spacer_, "maximumHeight", kSpacerStart, kSpacerEnd, timing_.slide, this)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    animate(spacer_, "minimumHeight", kSpacerStart, kSpacerEnd, timing_.slide, this)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    // The fade overlaps the slide. By default it starts 200 ms into the 500 ms slide and ends at
    // 600 ms, which is 1400 ms after the window was shown.
    QTimer::singleShot(timing_.fade_delay, this, [this] {
        animate(buttons_opacity_, "opacity", 0.0, 1.0, timing_.fade, this)
            ->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Disabling the button prevents a second login request while one is pending; the offline and close
// buttons stay usable. The style is reset because an earlier failure may have left the error
// colour.
void SplashScreen::show_login_progress() {
    login_btn_->setEnabled(false);
    login_btn_->setText(QStringLiteral("Waiting for browser..."));
    status_->setStyleSheet(QString());
    status_->setText(QStringLiteral("Complete login in your browser"));
    status_->show();
}

// Undoes the waiting state so that the user can try again; the button text has to match the one
// set in the constructor.
void SplashScreen::show_login_error(const QString& message) {
    login_btn_->setEnabled(true);
    login_btn_->setText(QStringLiteral("Log in with Vardant"));
    status_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::ERROR));
    status_->setText(message);
    status_->show();
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), CORNER_RADIUS, CORNER_RADIUS);
    painter.fillPath(path, QColor(theme::PRIMARY));
}

void SplashScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kDragZone) {
        // Keeps the distance from the window's corner to the cursor. With the window at (760, 270)
        // and a press at (800, 300) it is (40, 30); a cursor at (900, 350) then puts the window at
        // (860, 320).
        drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SplashScreen::mouseMoveEvent(QMouseEvent* event) {
    // The offset is set only by a press inside the drag zone, so a drag begun lower down does not
    // move the window.
    if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *drag_offset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SplashScreen::mouseReleaseEvent(QMouseEvent* event) {
    // The release of any button ends the drag, not just the left one.
    drag_offset_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vardant::ui
