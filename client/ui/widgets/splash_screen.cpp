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

constexpr int kSpacerStart = 140;
constexpr int kSpacerEnd = 40;
constexpr int kDragZone = 200;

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
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(SPLASH_WIDTH, SPLASH_HEIGHT);
    setWindowTitle(QStringLiteral("Vardant"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    _spacer = new QWidget(this);
    _spacer->setStyleSheet(QStringLiteral("background: transparent;"));
    _spacer->setFixedHeight(kSpacerStart);
    layout->addWidget(_spacer);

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

    _buttons = new QWidget(this);
    // A selector, so the buttons inside keep the application sheet's look.
    _buttons->setObjectName(QStringLiteral("splashButtons"));
    _buttons->setStyleSheet(QStringLiteral("QWidget#splashButtons { background: transparent; }"));
    auto* buttons = new QVBoxLayout(_buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    _login_btn = new QPushButton(QStringLiteral("Log in with Vardant"), _buttons);
    _login_btn->setObjectName(QStringLiteral("splashLoginBtn"));
    _login_btn->setFixedWidth(280);
    _login_btn->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(_login_btn, 0, Qt::AlignHCenter);
    _offline_btn = new QPushButton(QStringLiteral("Use offline  →"), _buttons);
    _offline_btn->setObjectName(QStringLiteral("splashOfflineBtn"));
    _offline_btn->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(_offline_btn, 0, Qt::AlignHCenter);
    _status = new QLabel(_buttons);
    _status->setObjectName(QStringLiteral("splashStatus"));
    _status->setTextFormat(Qt::PlainText);
    _status->setAlignment(Qt::AlignCenter);
    // A failure's reason goes under its first line, within the splash's width.
    _status->setWordWrap(true);
    _status->hide();
    buttons->addWidget(_status);
    _buttons_opacity = new QGraphicsOpacityEffect(_buttons);
    _buttons_opacity->setOpacity(0.0);
    _buttons->setGraphicsEffect(_buttons_opacity);
    layout->addWidget(_buttons);
    layout->addStretch(1);

    _close_btn = new QPushButton(QStringLiteral("×"), this);
    _close_btn->setObjectName(QStringLiteral("splashCloseBtn"));
    _close_btn->setFixedSize(28, 28);
    _close_btn->setCursor(Qt::PointingHandCursor);
    _close_btn->move(SPLASH_WIDTH - 36, 8);
    _close_btn->raise();

    connect(_login_btn, &QPushButton::clicked, this, &SplashScreen::login_clicked);
    connect(_offline_btn, &QPushButton::clicked, this, &SplashScreen::offline_clicked);
    connect(_close_btn, &QPushButton::clicked, this, &SplashScreen::close_clicked);
}

void SplashScreen::show_centred() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + (area.width() - SPLASH_WIDTH) / 2,
             area.top() + (area.height() - SPLASH_HEIGHT) / 2);
    }
    show();
    QTimer::singleShot(timing_.reveal_delay, this, &SplashScreen::start_reveal);
}

void SplashScreen::start_reveal() {
    animate(_spacer, "maximumHeight", kSpacerStart, kSpacerEnd, timing_.slide, this)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    animate(_spacer, "minimumHeight", kSpacerStart, kSpacerEnd, timing_.slide, this)
        ->start(QAbstractAnimation::DeleteWhenStopped);
    QTimer::singleShot(timing_.fade_delay, this, [this] {
        animate(_buttons_opacity, "opacity", 0.0, 1.0, timing_.fade, this)
            ->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void SplashScreen::show_login_progress() {
    _login_btn->setEnabled(false);
    _login_btn->setText(QStringLiteral("Waiting for browser..."));
    _status->setStyleSheet(QString());
    _status->setText(QStringLiteral("Complete login in your browser"));
    _status->show();
}

void SplashScreen::show_login_error(const QString& message) {
    _login_btn->setEnabled(true);
    _login_btn->setText(QStringLiteral("Log in with Vardant"));
    _status->setStyleSheet(QStringLiteral("color: %1;").arg(theme::ERROR));
    _status->setText(message);
    _status->show();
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
        drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SplashScreen::mouseMoveEvent(QMouseEvent* event) {
    if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *drag_offset_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SplashScreen::mouseReleaseEvent(QMouseEvent* event) {
    drag_offset_.reset();
    QWidget::mouseReleaseEvent(event);
}

}  // namespace vardant::ui
