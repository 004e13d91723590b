#pragma once
// Profile and society cards on the real site client against the fake web
// service with the community fixtures, signed in as Jane Doe (user 7), without
// an overlay manager (cards show at once). Links go to a recording opener,
// file choosers to a scripted port, pictures through a recording fetch.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "client/api/http_client.h"
#include "client/api/vardant_client.h"
#include "client/core/config.h"
#include "client/core/thread.h"
#include "client/overlay/community/profile_overlay.h"
#include "client/overlay/community/society_overlay.h"
#include "client/overlay/elided_label.h"
#include "client/platform/fake/recording_url_opener.h"
#include "client/ui/avatar_download.h"
#include "tests/api/api_test_support.h"
#include "tests/fake_service/fake_service.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_dir.h"
#include "tests/support/ui/scripted_dialog_port.h"

namespace vardant::test {

// Milliseconds. An upper bound only, since qWaitFor returns as soon as its condition holds.
inline constexpr int kCardDeadline = 10000;

// Matches by name prefix: rfind with position 0 can only hit at the start, so "profile-x" counts
// and "my-profile-x" does not. Threads that are listed but no longer alive are skipped.
inline bool card_threads_running() {
    const auto threads = active_threads();
    return std::any_of(threads.begin(), threads.end(), [](const ThreadInfo& t) {
        return t.alive && (t.name.rfind("profile-", 0) == 0 || t.name.rfind("society-", 0) == 0);
    });
}

class CommunityCardRig {
public:
    // The service has to be started before its addresses are read, and both addresses are set
    // before the client is built on the settings.
    CommunityCardRig() : fake(fake::FakeServiceOptions{fixture_path("news/service"), true}) {
        fake.start();
        fake.add_token(kTestToken, fake::all_scopes(), "7");
        config.set_api_base_url(fake.public_base());
        config.set_vardant_base_url(fake.site_base());
        client = std::make_shared<api::VardantClient>(config, tokens);
    }
    // Answers still held back are let go first; a card thread waiting for one could otherwise last
    // until the deadline. The client is closed while the service still runs.
    ~CommunityCardRig() {
        fake.release_delayed();
        // A card thread still running would outlive the client it holds.
        EXPECT_TRUE(QTest::qWaitFor([] { return !card_threads_running(); }, kCardDeadline));
        client->close();
        fake.stop();
    }
    // args() gives out addresses of members and a lambda holding `this`, which would still point
    // at the original after a copy.
    CommunityCardRig(const CommunityCardRig&) = delete;
    CommunityCardRig& operator=(const CommunityCardRig&) = delete;

    overlay::community::ProfileOverlayArgs args(const std::string& name) {
        overlay::community::ProfileOverlayArgs card{name, config, home.path() / "config.json", client,
                                                    nullptr};
        card.url_opener = &opener;
        card.dialogs = &dialogs;
        card.image_host = fake.site_base() + "/chat-cdn";
        // May run on a card's thread while the test reads the list, hence the lock. The address is
        // noted before the host is checked, so refused pictures show up in fetched_pictures() too.
        card.pictures = [this](const std::string& address) {
            {
                // Held for the push only, so a slow download blocks neither other fetches nor the
                // test.
                std::lock_guard lock(mutex);
                fetched.push_back(address);
            }
            // Only the fake is ever asked; other hosts count as unreachable.
            if (address.rfind(fake.site_base(), 0) != 0) return std::optional<std::string>();
            return ui::fetch_capped_body(http, address, std::chrono::seconds(10), 4 * 1024 * 1024);
        };
        card.timing = overlay::community::CardTiming{
            std::chrono::milliseconds(60), std::chrono::milliseconds(60), std::chrono::milliseconds(60),
            std::chrono::milliseconds(60), std::chrono::milliseconds(60)};
        return card;
    }

    std::unique_ptr<overlay::community::ProfileOverlayWidget> profile(const std::string& name) {
        return std::make_unique<overlay::community::ProfileOverlayWidget>(args(name));
    }
    std::unique_ptr<overlay::community::SocietyOverlayWidget> society(const std::string& name) {
        return std::make_unique<overlay::community::SocietyOverlayWidget>(args(name));
    }

    // Returns a copy, which the caller can walk while fetches go on.
    std::vector<std::string> fetched_pictures() {
        std::lock_guard lock(mutex);
        return fetched;
    }

    ScopedHome home;
    // Declared before the client, so it is destroyed after it.
    fake::FakeService fake;
    AppConfig config;
    FixedTokenSource tokens;
    std::shared_ptr<api::VardantClient> client;
    platform::RecordingUrlOpener opener;
    ScriptedDialogPort dialogs;
    api::HttpClient http;
    std::mutex mutex;
    std::vector<std::string> fetched;
};

// Waits until the card shows the pages of a reply (or its error page).
inline bool wait_loaded(const overlay::community::CommunityCard& card, size_t pages) {
    return QTest::qWaitFor(
        [&] {
            // Both counts must match exactly: with `pages` at 3, three stack pages but only two
            // tabs keep the wait going, and so would a fourth page until the deadline makes it
            // false.
            return card.content_stack()->count() == static_cast<int>(pages) && card.tab_ids().size() == pages;
        },
        kCardDeadline);
}

// The texts of the labels and buttons of `root`, in widget order.
inline std::vector<std::string> texts_of(const QWidget* root) {
    std::vector<std::string> texts;
    auto widgets = root->findChildren<QWidget*>();
    // findChildren returns descendants only, so the root is put in front to count when it is
    // itself a label or button. The list holds non-const pointers, hence the cast; nothing is
    // changed through it.
    widgets.prepend(const_cast<QWidget*>(root));
    for (const QWidget* child : widgets) {
        if (const auto* label = qobject_cast<const QLabel*>(child))
            texts.push_back(label->text().toStdString());
        // Qt writes a literal ampersand in a button as "&&", so "A && B" is reported as "A & B".
        // Label texts are taken as they are.
        if (const auto* button = qobject_cast<const QAbstractButton*>(child))
            texts.push_back(button->text().replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString());
    }
    return texts;
}

// Compares whole texts, not parts of them, and also finds widgets that are hidden.
inline bool has_text(const QWidget* root, const std::string& text) {
    const auto texts = texts_of(root);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Takes the text with single ampersands. The first match below `root` wins, `root` itself is not
// looked at, and null means there is none.
inline QAbstractButton* button_with_text(const QWidget* root, const QString& text) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == text) return button;
    }
    return nullptr;
}

// One entry per tab button, in their order; a button without a tooltip gives an empty string.
inline std::vector<std::string> tooltips(const overlay::community::CommunityCard& card) {
    std::vector<std::string> tips;
    for (const auto* button : card.tab_buttons()) tips.push_back(button->toolTip().toStdString());
    return tips;
}

}  // namespace vardant::test
