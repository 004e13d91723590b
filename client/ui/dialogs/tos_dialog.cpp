/*
 * Fills the terms template once with colours and addresses, then shows the result in a dialog with
 * two modes. Accept mode adds a reading hint and offers Decline and I Accept; read-only mode has
 * just a Close button. The answer travels only as the dialog's result code, and recording an
 * accepted version is left to the caller. Clicked links leave the text browser through
 * anchorClicked and reach the injected opener by way of open_link.
 */
#include "client/ui/dialogs/tos_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "client/core/config.h"
#include "client/ui/dialogs/dialog_look.h"
#include "client/ui/icons.h"
#include "client/ui/outside_text.h"
#include "client/ui/theme.h"

#ifndef VARDANT_COMMUNITY_CHAT_URL
// Used only when the build does not define the address itself. A replacement must be a string
// literal too, since QStringLiteral adds a prefix to the literal at compile time.
#define VARDANT_COMMUNITY_CHAT_URL "https://chat.vardant.invalid/invite"
#endif

namespace vardant::ui {

namespace {

// %1 muted colour, %2 link colour, %3 site base, %4 community-chat invitation.
constexpr char kTermsTemplate[] = R"(
<h2>Vardant — Terms of Use, Disclaimer &amp; Privacy</h2>
<p style="color:%1;">Last updated: 1 December 2026</p>
<hr>
<h3>1. Nature of the Software</h3>
<p>Vardant is a companion tool for Entropia Universe, built by members of its community. It is not
affiliated with, endorsed by or supported by the maker of the game.</p>
<ul><li>The software is provided without any guarantee that it fits a particular purpose.</li>
<li>Features may change or stop working when the game changes.</li></ul>
<h3>2. Screen Capture &amp; OCR</h3>
<p>To read skills, items and other values, Vardant captures images of the game window only.</p>
<ul><li>Captured images are processed on your own computer for text recognition and are never sent to a
server.</li>
<li>Other windows and the rest of your desktop are never captured.</li>
<li>Recognised values stay on your computer unless you choose to sync them.</li></ul>
<h3>3. Data Stored Locally</h3>
<ul><li>Your settings, in the file "config.json".</li>
<li>Cached reference data, so that pages open quickly.</li>
<li>Your sign-in tokens, kept in your system's credential store.</li></ul>
<p>No personal data is stored beyond what your account needs.</p>
<h3>4. Data Sent to Servers</h3>
<ul><li>Requests to the Vardant web service for reference data, exchange and map data.</li>
<li>Your preferences, when you are signed in.</li>
<li>Update checks.</li></ul>
<p>Sign-in uses the web service's OAuth with PKCE: Vardant never sees or handles your password. Your data
is never sold or shared with others.</p>
<h3>5. Overlays</h3>
<p>Overlays only draw on top of the game. They do not read or change the game's memory, files or network
traffic, and do not act in the game for you. Your use of the game remains bound by its maker's End User
License Agreement.</p>
<h3>6. Auto-Updates</h3>
<p>Vardant checks for updates from time to time. An update is applied only after you confirm it. Update
checks can be turned off in Settings.</p>
<h3>7. Intellectual Property</h3>
<p>Entropia Universe and all of its content belong to its maker. Vardant is a fan-made tool; the software
itself is proprietary and may not be copied except as these terms allow.</p>
<h3>8. Disclaimer of Liability</h3>
<p>The software is provided "as is" and "as available". Its makers are not liable for:</p>
<ul><li>restrictions or suspensions of your game account;</li>
<li>lost items or in-game currency;</li>
<li>wrong readings, values or calculations;</li>
<li>financial or trading decisions you take with its help;</li>
<li>lost data.</li></ul>
<p>Data contributed by the community may be incomplete or wrong.</p>
<h3>9. Acceptable Use</h3>
<ul><li>Do not use Vardant to cheat or to break the game's license agreement.</li>
<li>Do not reverse engineer, decompile or modify the software.</li>
<li>Do not redistribute the software.</li>
<li>Do not use it for anything illegal.</li></ul>
<h3>10. Changes to These Terms</h3>
<p>These terms may change. When they do, Vardant asks you to review and accept the new version before you
go on using it.</p>
<h3>11. Contact</h3>
<p>Questions or concerns? Join our <a href="%4" style="color:%2;">community chat</a>.</p>
<p>Full texts: <a href="%3/legal/terms" style="color:%2;">Terms of Service</a> and
<a href="%3/legal/privacy" style="color:%2;">Privacy Policy</a>.</p>
)";

// All four values go into one arg call, which replaces the markers in a single pass, so a percent
// sign inside an address is not mistaken for a marker. The template is read as UTF-8 because its
// heading contains a long dash. New text in it must not contain a percent sign followed by a digit
// unless it is meant as a marker.
QString build_terms_html() {
    return QString::fromUtf8(kTermsTemplate)
        .arg(theme::TEXT_MUTED, theme::ACCENT, QStringLiteral(VARDANT_DEFAULT_SITE_URL),
             QStringLiteral(VARDANT_COMMUNITY_CHAT_URL));
}

}  // namespace

// Filled by dynamic initialisation, whose order between source files is not fixed, so a static
// object elsewhere must not read it from its own initialiser. The colours are set in once and are
// the same for every dialog.
const QString TOS_HTML = build_terms_html();

TosDialog::TosDialog(platform::UrlOpener& opener, bool read_only, QWidget* parent)
    : QDialog(parent), opener_(opener), read_only_(read_only) {
    setWindowTitle(read_only ? QStringLiteral("Terms of Use & Privacy")
                             : QStringLiteral("Terms of Use & Privacy — Please Review"));
    // The minimum lets the user shrink the window a little below its opening size, while the
    // browser takes up the change in height.
    setMinimumSize(540, 420);
    resize(580, 540);
    // Labels are made transparent so that they show the dialog's own background.
    setStyleSheet(QStringLiteral("QDialog { background: %1; } QLabel { background: transparent; }")
                      .arg(theme::SECONDARY));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* shield = new QLabel(this);
    shield->setFixedSize(32, 32);
    shield->setPixmap(icons::svg_pixmap(QString::fromUtf8(icons::LOADOUT), theme::ACCENT, 32));
    header->addWidget(shield, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(make_plain_label(
        QStringLiteral("Terms of Use, Disclaimer & Privacy"),
        QStringLiteral("color: %1; font-size: 18px; font-weight: bold;").arg(theme::TEXT), this));
    // Shows the same constant that acceptance is tied to, so the number on screen cannot differ
    // from it.
    titles->addWidget(make_plain_label(QStringLiteral("Version %1").arg(TOS_VERSION),
                                       QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED),
                                       this));
    header->addLayout(titles, 1);
    layout->addLayout(header);
    layout->addWidget(make_separator(this));

    // Left out in read-only mode, where nothing is being asked.
    if (!read_only) {
        auto* hint = make_plain_label(
            QStringLiteral("Please read the following terms carefully before using the software."),
            QStringLiteral("color: %1; font-size: 12px;").arg(theme::TEXT_MUTED), this);
        hint->setObjectName(QStringLiteral("tosHint"));
        hint->setWordWrap(true);
        layout->addWidget(hint);
    }

    auto* browser = new QTextBrowser(this);
    // Links go through open_link, which only passes web addresses to the system browser.
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    // Has to come before setHtml: a document's default style sheet applies only to HTML set after
    // it and leaves existing content as it was.
    browser->document()->setDefaultStyleSheet(QStringLiteral("p, li { line-height: 160%; }"));
    // The scroll bar rules are appended after arg has run, so their text is never searched for
    // markers.
    browser->setStyleSheet(
        QStringLiteral("QTextBrowser { background: %1; color: %2; border: none; border-radius: 6px;"
                       " padding: 12px; font-size: 13px; }")
            .arg(theme::PRIMARY, theme::TEXT) +
        slim_scroll_bar_style());
    browser->setHtml(TOS_HTML);
    // The browser still emits this signal with link opening turned off, and does not move to the
    // address itself, so the terms stay in view.
    connect(browser, &QTextBrowser::anchorClicked, this, &TosDialog::open_link);
    // The only stretch in the column, so extra height goes to the text and the header and buttons
    // keep theirs.
    layout->addWidget(browser, 1);
    layout->addWidget(make_separator(this));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    if (read_only) {
        buttons->addStretch(1);
        auto* close = make_dialog_button(QStringLiteral("Close"), primary_button_style(), this);
        // Close accepts, so in this mode the result code tells a click on Close from Escape, but
        // says nothing about consent.
        connect(close, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(close);
    } else {
        auto* decline = make_dialog_button(QStringLiteral("Decline"), secondary_button_style(), this);
        connect(decline, &QPushButton::clicked, this, &QDialog::reject);
        buttons->addWidget(decline);
        // The stretch pushes the two answers to opposite ends of the row.
        buttons->addStretch(1);
        auto* accept = make_dialog_button(QStringLiteral("I Accept"), primary_button_style(), this);
        connect(accept, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(accept);
    }
    layout->addLayout(buttons);
}

// The fully encoded form is plain ASCII with special characters percent-encoded, so a space goes
// out as %20 and the conversion to std::string loses nothing.
void TosDialog::open_link(const QUrl& url) {
    open_web_link(opener_, url.toString(QUrl::FullyEncoded).toStdString());
}

}  // namespace vardant::ui
