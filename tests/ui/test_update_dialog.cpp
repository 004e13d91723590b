// The update dialog: its three pages, how download records show, what "Update
// Now" shows in each state, and that release notes show as plain text.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <functional>

#include "client/core/app_paths.h"
#include "client/platform/file_system.h"
#include "client/ui/dialogs/changelog_list.h"
#include "client/ui/dialogs/update_dialog.h"
#include "client/updater/changelog.h"
#include "tests/support/fixture_paths.h"
#include "tests/support/temp_dir.h"

namespace vardant::ui {
namespace {

using updater::UpdateAvailable;
using updater::UpdateError;
using updater::UpdateProgress;
using updater::UpdateReady;

// Feeds UpdateDialog with announcements and download records and reads back what its main,
// progress and changelog pages show. Builders make the input, leaving out a version passed as
// null, and lookup helpers find labels and buttons by object name or visible text. Most tests
// build a dialog, call its update slots or click a button, then compare page, state and texts. A
// temporary package folder stands for the installed program, so version and notes on disk exist
// only where a test writes them. The last test reads the repository's own changelog.
Json entry(const char* version, const char* type = "feat", const char* text = "change") {
    Json e = {{"date", "2026-01-01"}, {"changes", Json::array({{{"type", type}, {"text", text}}})}};
    if (version) e["version"] = version;
    return e;
}

// Announces a step from 1.0.0 to 1.1.0. Download size and file count keep their defaults, which
// the subtitle test relies on when it sets them itself.
UpdateAvailable announcement(Json changelog = Json::array()) {
    UpdateAvailable update;
    update.version = "1.1.0";
    update.current_version = "1.0.0";
    update.changelog = std::move(changelog);
    return update;
}

// The default null name matches labels of any name. The search covers all levels below `root` but
// not `root` itself, so a caller who wants a known label must pass one of its ancestors.
QStringList label_texts(const QWidget* root, const QString& name = QString()) {
    QStringList texts;
    for (const auto* label : root->findChildren<QLabel*>(name)) texts << label->text();
    return texts;
}

// Returns all matches in child order. Callers that take first() for "Update Now" get the main
// page's button, as the progress page adds its own later.
QList<QPushButton*> buttons_named(const QWidget& root, const QString& text) {
    QList<QPushButton*> found;
    for (auto* button : root.findChildren<QPushButton*>()) {
        if (button->text() == text) found << button;
    }
    return found;
}

// Title, detail, file line and bar of the progress page.
struct ProgressView {
    QString title, detail, file;
    int bar;
    // Looked at only for the failure colour, so the expected values in the tables leave it empty.
    QString title_style;
};

// Finds the page through the progress bar's parent and reads its direct labels by position: 0 is
// the title, 1 the detail, 2 the file line. Adding or moving a label on that page shifts these
// indexes.
ProgressView progress_view(const UpdateDialog& dialog) {
    const QWidget* page = dialog.findChild<QProgressBar*>()->parentWidget();
    QList<QLabel*> labels = page->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return {labels[0]->text(), labels[1]->text(), labels[2]->text(),
            dialog.findChild<QProgressBar*>()->value(), labels[0]->styleSheet()};
}

class UpdateDialogTest : public ::testing::Test {
protected:
    // No installed notes unless a test writes them.
    test::TempDir package;
    // Declared after `package`, so it is built from a folder that exists and is destroyed before
    // that folder's object.
    ScopedAppPaths paths{AppPaths{package.path(), std::nullopt}};
};

// Missing values also have fixed texts: a ready record without a version shows "v?", an error
// without a message "Unknown error".
TEST_F(UpdateDialogTest, DownloadRecordsShowOnTheProgressPage) {
    struct Case {
        const char* name;
        std::function<void(UpdateDialog&)> apply;
        ProgressView expected;
        UpdateDialog::State state;
    };
    const Case cases[] = {
        {"first of ten",
         [](UpdateDialog& d) {
             // The file index counts from 0 and the shown number from 1. The bar counts the
             // current file as done: (0 + 1) * 100 / 10 = 10.
             d.on_update_progress({0, 10, "a"});
         },
         {"Downloading update...", "File 1 of 10", "a", 10, {}},
         UpdateDialog::State::Downloading},
        {"last of three",
         [](UpdateDialog& d) {
             // Index 2 of 3 already gives 3 * 100 / 3 = 100, so a full bar does not yet mean
             // ready; the state is still Downloading.
             d.on_update_progress({2, 3, "dir/b.dll"});
         },
         {"Downloading update...", "File 3 of 3", "dir/b.dll", 100, {}},
         UpdateDialog::State::Downloading},
        {"no total",
         [](UpdateDialog& d) {
             // A total of 0 must not be divided by; the bar stays at 0.
             d.on_update_progress({0, 0, ""});
         },
         {"Downloading update...", "File 1 of 0", "", 0, {}},
         UpdateDialog::State::Downloading},
        {"ready",
         [](UpdateDialog& d) { d.on_update_ready({"1.1.0"}); },
         {"Update v1.1.0 ready", "Click 'Update Now' to install and restart.", "", 100, {}},
         UpdateDialog::State::Ready},
        {"ready without version",
         [](UpdateDialog& d) { d.on_update_ready({}); },
         {"Update v? ready", "Click 'Update Now' to install and restart.", "", 100, {}},
         UpdateDialog::State::Ready},
        {"error without text",
         [](UpdateDialog& d) { d.on_update_error({}); },
         {"Update failed", "", "Unknown error", 0, {}},
         UpdateDialog::State::Error},
        {"error with markup",
         [](UpdateDialog& d) {
             // Brings the bar to 50 and fills the detail line first, so the case shows that the
             // error resets both. The markup in the message must come out unchanged.
             d.on_update_progress({4, 10, "x"});
             d.on_update_error({"<b>x</b>", true});
         },
         {"Update failed", "", "<b>x</b>", 0, {}},
         UpdateDialog::State::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateDialog dialog(announcement());
        c.apply(dialog);
        EXPECT_EQ(dialog.current_page(), UpdateDialog::PAGE_PROGRESS);
        EXPECT_EQ(dialog.state(), c.state);
        const ProgressView view = progress_view(dialog);
        EXPECT_EQ(view.title, c.expected.title);
        EXPECT_EQ(view.detail, c.expected.detail);
        EXPECT_EQ(view.file, c.expected.file);
        EXPECT_EQ(view.bar, c.expected.bar);
        // Compares both ways: the red is present in the error cases and absent in the others.
        EXPECT_EQ(view.title_style.contains("#ff6b6b"), c.state == UpdateDialog::State::Error);
    }
}

TEST_F(UpdateDialogTest, FailureColourStaysAndReadyAddsOneButtonOnly) {
    UpdateDialog dialog(announcement());
    dialog.on_update_error({"boom", false});
    // Progress after an error does not take the failure colour back.
    dialog.on_update_progress({0, 2, "a"});
    EXPECT_TRUE(progress_view(dialog).title_style.contains("#ff6b6b"));
    dialog.on_update_ready({"1.1.0"});
    dialog.on_update_ready({"1.1.0"});
    // Two ready records in a row must not add a third button.
    EXPECT_EQ(buttons_named(dialog, "Update Now").size(), 2);  // the main page's and the progress page's
}

TEST_F(UpdateDialogTest, UpdateNowShowsWhatHappensNextInEachState) {
    struct Case {
        const char* name;
        std::function<void(UpdateDialog&)> prepare;
        const char* title;
        const char* detail;
        const char* file;
    };
    const Case cases[] = {
        {"idle", [](UpdateDialog&) {}, "Downloading update...", "Connecting to server...", ""},
        {"downloading",
         [](UpdateDialog& d) {
             // A click during a running download keeps the shown progress (index 1 is file 2)
             // instead of going back to the connecting text.
             d.on_update_progress({1, 4, "f"});
         },
         "Downloading update...", "File 2 of 4", "f"},
        {"ready", [](UpdateDialog& d) { d.on_update_ready({"1.1.0"}); }, "Applying update v1.1.0...",
         "Restarting...", ""},
        {"failed",
         [](UpdateDialog& d) {
             // After a failure the click starts over: the error text goes and the page reads as
             // for a first try.
             d.on_update_error({"boom", false});
         },
         "Downloading update...", "Connecting to server...", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateDialog dialog(announcement());
        QSignalSpy requested(&dialog, &UpdateDialog::update_requested);
        c.prepare(dialog);
        // Fetched once and kept, because the click changes its caption and a later search for
        // "Update Now" would miss it. In the ready state the progress page has a button of that
        // name too, and first() picks the main page's.
        QPushButton* main_button = buttons_named(dialog, "Update Now").first();
        main_button->click();
        EXPECT_EQ(requested.count(), 1);
        EXPECT_EQ(dialog.current_page(), UpdateDialog::PAGE_PROGRESS);
        EXPECT_EQ(main_button->text(), "Updating...");
        EXPECT_FALSE(main_button->isEnabled());
        const ProgressView view = progress_view(dialog);
        EXPECT_EQ(view.title, c.title);
        EXPECT_EQ(view.detail, c.detail);
        EXPECT_EQ(view.file, c.file);
    }
}

TEST_F(UpdateDialogTest, RemindAndDismissSignalThenClose) {
    UpdateDialog dialog(announcement());
    QSignalSpy remind(&dialog, &UpdateDialog::remind_requested);
    QSignalSpy dismiss(&dialog, &UpdateDialog::dismiss_requested);
    dialog.show();
    buttons_named(dialog, "Remind Later").first()->click();
    EXPECT_EQ(remind.count(), 1);
    EXPECT_FALSE(dialog.isVisible());
    // The first button closed the dialog, so it is shown again to make the second closing visible.
    dialog.show();
    buttons_named(dialog, "Dismiss").first()->click();
    ASSERT_EQ(dismiss.count(), 1);
    EXPECT_EQ(dismiss.first().first().toString(), "1.1.0");
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(UpdateDialogTest, MainPageListsOnlyNewerVersionsAndSumsUpTheDownload) {
    struct Case {
        Json changelog;
        QStringList versions;
    };
    // Against the installed 1.9.0, only 1.10.0 is newer: the parts compare as numbers, so 10 beats
    // 9 although "1.10" sorts before "1.9" as text. An equal version, an older one and an entry
    // without a version are left out.
    const Case cases[] = {
        {Json::array({entry("1.10.0"), entry("1.9.0"), entry("1.2.0-beta")}), {"v1.10.0"}},
        {Json::array({entry("1.9.0"), entry("1.2"), entry(nullptr)}), {}},
        {Json::array(), {}},
    };
    for (const Case& c : cases) {
        UpdateAvailable update = announcement(c.changelog);
        update.current_version = "1.9.0";
        UpdateDialog dialog(update);
        const QWidget* list = dialog.findChild<QWidget*>("newEntries");
        QStringList versions;
        // The list also holds badges and change texts; with the test entries only the version
        // labels begin with a small "v".
        for (const QString& text : label_texts(list)) {
            if (text.startsWith('v')) versions << text;
        }
        EXPECT_EQ(versions, c.versions) << c.changelog.dump();
        EXPECT_EQ(label_texts(list, "changelogEmpty").size(), c.versions.isEmpty() ? 1 : 0);
        if (c.versions.isEmpty()) {
            EXPECT_EQ(label_texts(list, "changelogEmpty").first(),
                      "Changelog not available for this version.");
        }
    }
    UpdateAvailable sized = announcement();
    // 1536 bytes / 1024 gives the "1.5 KB" below.
    sized.download_size = 1536;
    sized.file_count = 3;
    // The temporary dialog lives until the end of the whole expression, long enough for its texts
    // to be copied. The search starts at the subtitle's parent because label_texts() does not look
    // at its root.
    EXPECT_EQ(label_texts(UpdateDialog(sized).findChild<QWidget*>("updateSubtitle")->parentWidget(),
                          "updateSubtitle"),
              QStringList{"Current: v1.0.0 • 1.5 KB • 3 files"});
    UpdateAvailable bare;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the dialog reads it. An announcement without a current version falls back to this file, less
    // its line end, and without size and count those parts are missing from the subtitle.
    std::ofstream(package.path() / "VERSION") << "2.3.4\n";
    EXPECT_EQ(label_texts(UpdateDialog(bare).findChild<QWidget*>("updateSubtitle")->parentWidget(),
                          "updateSubtitle"),
              QStringList{"Current: v2.3.4"});
}

TEST_F(UpdateDialogTest, FullChangelogMergesInstalledNotesWithTheService) {
    {
        // Must run before the notes are written below, as only then neither the folder nor the
        // announcement has an entry.
        UpdateDialog empty(UpdateAvailable{});
        EXPECT_EQ(label_texts(empty.findChild<QWidget*>("allEntries"), "changelogEmpty"),
                  QStringList{"No changelog data available."});
    }
    std::filesystem::create_directories(package.path() / "data");
    std::ofstream(package.path() / "data" / "changelog.json")
        << Json::array({entry("1.0.0", "fix", "installed"), entry("1.1.0", "fix", "old notes")}).dump();
    UpdateDialog dialog(announcement(Json::array({entry("1.1.0", "feat", "service notes")})));
    const QStringList texts = label_texts(dialog.findChild<QWidget*>("allEntries"), "changeText");
    // Both sources have 1.1.0, and the service's text replaces the installed one. The newest
    // version comes first, although the installed file lists 1.0.0 first.
    EXPECT_EQ(texts, (QStringList{"service notes", "installed"}));
    buttons_named(dialog, "View Full Changelog").first()->click();
    EXPECT_EQ(dialog.current_page(), UpdateDialog::PAGE_CHANGELOG);
    buttons_named(dialog, "← Back").first()->click();
    EXPECT_EQ(dialog.current_page(), UpdateDialog::PAGE_MAIN);
}

TEST_F(UpdateDialogTest, ChangelogOnlyModeShowsTheListWithClose) {
    UpdateDialog dialog(UpdateAvailable{}, true);
    EXPECT_EQ(dialog.windowTitle(), "Changelog");
    EXPECT_EQ(dialog.current_page(), UpdateDialog::PAGE_CHANGELOG);
    // In this mode there is no main page to go back to, so Close takes the place of the back
    // button.
    EXPECT_TRUE(buttons_named(dialog, "← Back").isEmpty());
    ASSERT_EQ(buttons_named(dialog, "Close").size(), 1);
    dialog.show();
    buttons_named(dialog, "Close").first()->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(UpdateDialog(announcement()).windowTitle(), "Update Available — v1.1.0");
}

TEST_F(UpdateDialogTest, BadgesByChangeType) {
    struct Case {
        const char* type;
        const char* text;
        const char* color;
    };
    // Four types have their own word and colour. Others show their name in capitals in grey, as
    // "chore" does, and an empty type shows "OTHER".
    const Case cases[] = {
        {"feat", "NEW", "#60b0ff"},       {"fix", "FIX", "#e8a838"},     {"improve", "IMPROVED", "#16a34a"},
        {"remove", "REMOVED", "#ff6b6b"}, {"chore", "CHORE", "#aaaaaa"}, {"", "OTHER", "#aaaaaa"},
    };
    Json changes = Json::array();
    for (const Case& c : cases) changes.push_back({{"type", c.type}, {"text", "t"}});
    // 2.0.0 is newer than the announced current version 1.0.0; otherwise the entry would not reach
    // the list of new ones.
    UpdateDialog dialog(announcement(Json::array({{{"version", "2.0.0"}, {"changes", changes}}})));
    const QList<QLabel*> badges =
        dialog.findChild<QWidget*>("newEntries")->findChildren<QLabel*>("changeBadge");
    // An assertion, because the loop below indexes the badges by case number and needs exactly one
    // for each, in the same order.
    ASSERT_EQ(badges.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(badges[i]->text(), cases[i].text);
        EXPECT_TRUE(badges[i]->styleSheet().startsWith(QStringLiteral("color: %1;").arg(cases[i].color)))
            << cases[i].type;
    }
}

TEST_F(UpdateDialogTest, ChangeTextsShowAsPlainTextWithNothingActive) {
    struct Case {
        const char* markup;
        const char* shown;
    };
    // Tags go and their text stays, while entities are decoded: "&lt;b&gt;" becomes a visible
    // "<b>". The result can therefore look like markup again, which is why the label's format must
    // be plain text.
    const Case cases[] = {
        {"<b>New</b> thing", "New thing"},
        {"see <a href=\"https://example.invalid/x\">notes</a>", "see notes"},
        {"<a href=\"javascript:x\">run</a>", "run"},
        {"pic <img src=\"x.png\">here", "pic here"},
        {"a &lt;b&gt; literal", "a <b> literal"},
    };
    Json changes = Json::array();
    for (const Case& c : cases) changes.push_back({{"type", "feat"}, {"text", c.markup}});
    UpdateDialog dialog(announcement(Json::array({{{"version", "2.0.0"}, {"changes", changes}}})));
    const QList<QLabel*> texts =
        dialog.findChild<QWidget*>("newEntries")->findChildren<QLabel*>("changeText");
    ASSERT_EQ(texts.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Checks the conversion on its own and then the label, so a failure tells whether the
        // function or its use is at fault.
        EXPECT_EQ(change_plain_text(QString::fromUtf8(cases[i].markup)), cases[i].shown);
        EXPECT_EQ(texts[i]->text(), cases[i].shown);
        EXPECT_EQ(texts[i]->textFormat(), Qt::PlainText);
        EXPECT_FALSE(texts[i]->openExternalLinks());
        EXPECT_EQ(texts[i]->textInteractionFlags(), Qt::NoTextInteraction);
    }
}

// The notes installed with the program start with the version it carries.
TEST(InstalledChangelog, OpensWithTheRepositoryVersion) {
    // The fixtures folder lies two levels below the source root, so moving it breaks the paths
    // built here.
    const auto source = test::fixtures_dir().parent_path().parent_path();
    std::string version = platform::read_file_bytes(source / "VERSION");
    // Cuts the trailing spaces and line ends. For "1.2.3\n" the last other character is at 4 and
    // erasing starts at 5; if there is none, npos + 1 wraps to 0 and the text becomes empty.
    version.erase(version.find_last_not_of(" \r\n") + 1);
    const Json changelog = updater::load_bundled_changelog(source / "client");
    ASSERT_TRUE(changelog.is_array());
    // Needed before changelog[0], since reading past the end of a constant array is undefined.
    ASSERT_FALSE(changelog.empty());
    // A raised version number without a matching first entry in the notes fails here.
    EXPECT_EQ(changelog[0].value("version", ""), version);
    EXPECT_EQ(changelog[0]["changes"][0].value("type", ""), "feat");
}

}  // namespace
}  // namespace vardant::ui
