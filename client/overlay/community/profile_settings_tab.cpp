// The Settings tab of the user's own profile card: picture upload and
// removal, biography, default tab, showcase loadout and the society block.
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string_view>
#include <system_error>

#include "client/api/vardant_client.h"
#include "client/chat_parser/html_unescape.h"
#include "client/core/thread.h"
#include "client/core/unicode_text.h"
#include "client/overlay/community/community_card_text.h"
#include "client/overlay/community/community_palette.h"
#include "client/overlay/community/profile_overlay.h"
#include "client/platform/file_system.h"
#include "client/ui/dialogs/dialog_port.h"
#include "client/ui/gui_post.h"
#include "client/ui/outside_text.h"
#include "client/ui/round_pixmap.h"
#include "client/ui/utf8_text.h"
#include "client/ui/worker_fetch.h"

namespace vardant::overlay::community {

namespace {

// The stylesheet radius of 40px below is half of this. SETTINGS_PIXELS in the profile card's file
// must stay equal to it, since pictures that arrive later are rounded to that size for this same
// label.
constexpr int IMAGE_PIXELS = 80;

// These texts are both what the box shows and what is saved as defaultTab. Each needs an entry in
// the profile card's default_tab_map; a choice without one would be saved but open the first tab.
const char* const kDefaultTabs[] = {"General", "Services", "Shops", "Orders", "Rentals"};

// A line break adds a new line each time, while a block end adds one only if the current line is
// not already ended.
enum class TagBreak { none, line, block };

// What a tag (its text between "<" and ">") does to the lines of the text: a
// line break starts a line; the end of a paragraph, list item, block quote,
// heading or block ends the line it is on.
TagBreak tag_break(std::string_view tag) {
    // The name is the leading run of letters and digits after an optional slash, in lower case.
    // Attributes and a trailing slash therefore don't matter: "/P" gives p, "br /" gives br and "a
    // href=..." gives a. The casts are needed because the character functions are undefined for
    // negative char values.
    const bool closing = !tag.empty() && tag.front() == '/';
    if (closing) tag.remove_prefix(1);
    std::string name;
    for (const char c : tag) {
        if (!std::isalnum(static_cast<unsigned char>(c))) break;
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "br") return TagBreak::line;
    static const std::set<std::string, std::less<>> blocks = {"p",  "div", "li", "blockquote", "pre", "h1",
                                                              "h2", "h3",  "h4", "h5",         "h6"};
    // Only the closing tag of a block counts. If opening tags ended lines too, each pair of
    // neighbouring paragraphs would depend on both tags for one break.
    return closing && blocks.count(name) != 0 ? TagBreak::block : TagBreak::none;
}

}  // namespace

// The biography as the editor shows it: tags removed (those that end a line
// become one line break), references decoded, trimmed.
std::string biography_editor_text(const std::string& html) {
    // Reads the text once, collecting each tag aside until its ">" and then asking tag_break what
    // it does. A paragraph "One", a source newline, then a paragraph holding "Two", a break tag
    // and "Three" gives three lines: the end of "One" adds a newline, the source newline is
    // skipped, and the break tag adds the second.
    std::string text;
    std::string tag;
    bool in_tag = false;
    // After a line-ending tag the page's own line breaks between blocks are
    // layout, not text.
    bool after_break = false;
    for (const char c : html) {
        if (in_tag) {
            if (c != '>') {
                tag += c;
                continue;
            }
            in_tag = false;
            const TagBreak kind = tag_break(tag);
            // Nested blocks that close together, such as a paragraph inside a div, end the line
            // once, because the second finds the newline already there. A block end before any
            // text adds nothing. Two break tags in a row do leave a blank line.
            if (kind == TagBreak::line || (kind == TagBreak::block && !text.empty() && text.back() != '\n')) {
                text += '\n';
                after_break = true;
            }
        } else if (c == '<') {
            in_tag = true;
            tag.clear();
        } else if (!(after_break && (c == '\n' || c == '\r'))) {
            text += c;
            // The first character kept after a break ends the skipping, so later newlines inside
            // the text survive. Tags that break no line leave the flag alone, which lets a source
            // newline just after an opening paragraph tag be skipped too.
            after_break = false;
        }
    }
    // References are decoded after the tags are gone; in the other order an escaped "&lt;b&gt;"
    // would turn into a tag and vanish instead of showing as typed text. Trimming last removes the
    // newline left by the final block.
    return trimmed_text(chat::html_unescape(text));
}

// The biography as it is saved: one paragraph, or the empty text.
std::string biography_html(const std::string& editor_text) {
    const std::string text = trimmed_text(editor_text);
    // A cleared editor is saved as empty text, not as an empty paragraph.
    if (text.empty()) return {};
    std::string escaped;
    // Going character by character keeps the "&" of a reference just written from being escaped
    // again: "a < b" becomes "a &lt; b". Typed line breaks stay plain newlines inside the single
    // paragraph, and biography_editor_text keeps them, since no line-ending tag stands before
    // them.
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return "<p>" + escaped + "</p>";
}

// The media type of an upload, from the file name's extension.
std::string upload_content_type(const std::filesystem::path& file) {
    // MatchExtension goes by the name alone and doesn't open the file. A picture.png gives
    // image/png; notes.txt has a known type that is no image, and an unknown extension has just
    // the default type, so both end as application/octet-stream.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.filename().string()),
                                                           QMimeDatabase::MatchExtension);
    const QString name = type.isDefault() ? QString() : type.name();
    return name.startsWith(QLatin1String("image/")) ? name.toStdString() : "application/octet-stream";
}

void ProfileOverlayWidget::build_settings_tab(const Json& reply) {
    // The tab holds the scroll area and, under it, the save button.
    auto* tab = new QWidget(content_stack());
    QVBoxLayout* column = nullptr;
    // The scroll area is made as a child of the tab and supplies the column that the sections
    // below are added to. The helpers capture that column by reference, so they may be used only
    // after this call.
    QWidget* page = make_scroll(&column, tab);
    const Json& profile = member_of(reply, "profile");
    auto caption = [&](const char* text) { column->addWidget(section_label(QLatin1String(text))); };
    auto small_button = [](const QString& text, const char* colour, const char* border,
                           const char* background) {
        auto* button = new QPushButton(text);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-size: 11px; background: %2;"
                           " border: 1px solid %3; border-radius: 3px; padding: 2px 8px; }")
                .arg(QLatin1String(colour), QLatin1String(background), QLatin1String(border)));
        return button;
    };
    // Created hidden, so an idle line takes no room; show_status fills and shows it. Plain text
    // format keeps a message from being read as markup.
    auto status_line = [] {
        auto* line = new QLabel();
        line->setTextFormat(Qt::PlainText);
        line->hide();
        return line;
    };

    caption("PROFILE IMAGE");
    auto* image_row = new QHBoxLayout();
    image_row->setSpacing(8);
    settings_image_ = new QLabel();
    settings_image_->setFixedSize(IMAGE_PIXELS, IMAGE_PIXELS);
    settings_image_->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 40px;").arg(QLatin1String(EMPTY_AVATAR)));
    image_row->addWidget(settings_image_);
    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(4);
    settings_widgets_.upload = small_button(QStringLiteral("Upload Image"), TEXT_COLOR,
                                            "rgba(100, 100, 120, 150)", "rgba(50, 50, 70, 180)");
    settings_widgets_.remove =
        small_button(QStringLiteral("Remove"), TEXT_DIM, "rgba(100, 100, 120, 100)", "transparent");
    settings_widgets_.remove->setVisible(flag_member(profile, "hasCustomImage"));
    buttons->addWidget(settings_widgets_.upload);
    buttons->addWidget(settings_widgets_.remove);
    buttons->addStretch(1);
    image_row->addLayout(buttons);
    image_row->addStretch(1);
    column->addLayout(image_row);
    settings_widgets_.upload_status = status_line();
    column->addWidget(settings_widgets_.upload_status);
    connect(settings_widgets_.upload, &QPushButton::clicked, this, &ProfileOverlayWidget::on_upload_image);
    connect(settings_widgets_.remove, &QPushButton::clicked, this, &ProfileOverlayWidget::on_remove_image);

    column->addWidget(separator());
    caption("BIOGRAPHY");
    settings_widgets_.biography = new QPlainTextEdit();
    settings_widgets_.biography->setMaximumHeight(80);
    settings_widgets_.biography->setStyleSheet(QLatin1String(EDITOR_STYLE));
    // The editor works on plain text: the stored HTML is reduced here, and on_save_settings turns
    // the result back into one paragraph. Formatting in the stored biography is therefore not
    // carried through a save.
    settings_widgets_.biography->setPlainText(
        ui::qs(biography_editor_text(string_of(profile, "biographyHtml"))));
    column->addWidget(settings_widgets_.biography);

    column->addWidget(separator());
    caption("DEFAULT TAB");
    settings_widgets_.default_tab = new QComboBox();
    settings_widgets_.default_tab->setStyleSheet(QLatin1String(EDITOR_STYLE));
    const std::string preferred = string_of(profile, "defaultTab");
    for (const char* choice : kDefaultTabs) {
        settings_widgets_.default_tab->addItem(QLatin1String(choice));
        // The item just added is the last one, hence count() - 1. If the stored value matches no
        // choice, the box stays on its first item, General, and saving then writes that.
        if (preferred == choice)
            settings_widgets_.default_tab->setCurrentIndex(settings_widgets_.default_tab->count() - 1);
    }
    column->addWidget(settings_widgets_.default_tab);

    column->addWidget(separator());
    caption("SHOWCASE LOADOUT");
    settings_widgets_.showcase = new QLineEdit();
    settings_widgets_.showcase->setStyleSheet(QLatin1String(EDITOR_STYLE));
    settings_widgets_.showcase->setPlaceholderText(QStringLiteral("Share code (optional)"));
    settings_widgets_.showcase->setText(ui::qs(string_of(profile, "showcaseLoadoutCode")));
    column->addWidget(settings_widgets_.showcase);

    column->addWidget(separator());
    caption("SOCIETY");
    const Json& society = member_of(profile, "society");
    const Json& society_id = member_of(profile, "societyId");
    // A number above 0 means membership and -1 a pending request. A missing id or one that is no
    // number becomes 0, which falls through to "No society", as does a positive id without a
    // society object.
    const double id = society_id.is_number() ? society_id.get<double>() : 0.0;
    auto line = [&](const QString& text, const QString& style) {
        auto* label = new QLabel();
        ui::show_plain(label, text);
        label->setObjectName(QStringLiteral("societyLine"));
        label->setStyleSheet(style + QStringLiteral(" background: transparent;"));
        column->addWidget(label);
    };
    auto site_button = [&](const QString& text, std::string path) {
        auto* button = small_button(text, TEXT_COLOR, "rgba(100, 100, 120, 150)", "rgba(50, 50, 70, 180)");
        // The path is owned by the handler because the click comes long after this function has
        // returned.
        connect(button, &QPushButton::clicked, this,
                [this, path = std::move(path)] { open_site_path(path); });
        column->addWidget(button, 0, Qt::AlignLeft);
    };
    if (society.is_object() && id > 0) {
        const std::string name = string_of(society, "name");
        const std::string abbreviation = string_of(society, "abbreviation");
        line(ui::qs(abbreviation.empty() ? name : name + " [" + abbreviation + "]"),
             QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(ACCENT)));
        site_button(QStringLiteral("View Society"), name_path("/societies/", name));
    } else if (id == -1) {
        // While a request is pending the society record may be missing, so the name falls back to
        // "Unknown". No button is offered in this state.
        const std::string name = society.is_object() ? text_member(society, "name", "Unknown") : "Unknown";
        line(ui::qs("Pending: " + name),
             QStringLiteral("color: %1; font-size: 12px; font-style: italic;").arg(QLatin1String(TEXT_DIM)));
    } else {
        line(QStringLiteral("No society"),
             QStringLiteral("color: %1; font-size: 12px;").arg(QLatin1String(TEXT_DIM)));
        site_button(QStringLiteral("Join / Create"), name_path("/users/", eu_name()));
    }

    // The save button and its status stand under the scroll area, so the tab's one action shows
    // whole at any card height instead of below the fold.
    settings_widgets_.save = new QPushButton(QStringLiteral("Save Settings"));
    settings_widgets_.save->setCursor(Qt::PointingHandCursor);
    settings_widgets_.save->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; font-size: 12px; font-weight: bold; background: rgba(6, 182, 212, 180);"
            " border: none; border-radius: 3px; padding: 4px 12px; }")
            .arg(QLatin1String(TEXT_BRIGHT)));
    connect(settings_widgets_.save, &QPushButton::clicked, this, &ProfileOverlayWidget::on_save_settings);
    settings_widgets_.save_status = status_line();
    settings_widgets_.save_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addStretch(1);

    // The scroll area has the stretch, so it takes the spare height and gives way first when the
    // card is short; the footer keeps its own height.
    auto* tab_column = new QVBoxLayout(tab);
    tab_column->setContentsMargins(0, 0, 0, 0);
    tab_column->setSpacing(0);
    tab_column->addWidget(page, 1);
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(8, 4, 8, 4);
    footer->setSpacing(8);
    footer->addStretch(1);
    footer->addWidget(settings_widgets_.save_status);
    footer->addWidget(settings_widgets_.save);
    tab_column->addLayout(footer);

    // Uses the picture if one is already held; otherwise on_avatar_loaded fills this circle when
    // it arrives.
    if (!avatar_picture_.isNull())
        settings_image_->setPixmap(ui::round_pixmap(avatar_picture_, IMAGE_PIXELS));
    add_page(tab);
}

void ProfileOverlayWidget::show_status(QLabel* line, const QString& text, const char* color,
                                       std::chrono::milliseconds hide_after) {
    // The settings widgets are reset when a new profile is loaded, so a late result can find no
    // line to write to.
    if (line == nullptr) return;
    line->setText(text);
    line->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10px; background: transparent;").arg(QLatin1String(color)));
    line->show();
    // Zero means that the message stays until another replaces it, as "Uploading..." does until
    // its result comes.
    if (hide_after.count() <= 0) return;
    // The page holding the line may be rebuilt before the time is up; the guarded pointer then
    // turns null and the timer does nothing.
    QPointer<QLabel> target(line);
    // Each message's timer hides the line, whatever it shows by then.
    QTimer::singleShot(hide_after, this, [target] {
        if (target) target->hide();
    });
}

void ProfileOverlayWidget::on_upload_image() {
    if (args_.dialogs == nullptr) return;
    const auto file =
        args_.dialogs->open_file(this, QStringLiteral("Select Profile Image"),
                                 QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif);;All Files (*)"));
    // Cancelling the dialog ends here without a message.
    if (!file) return;
    // The size comes from the file system first, so a huge file is never read.
    std::error_code error;
    // The overload with an error code reports a vanished or unreadable file without throwing into
    // the event loop.
    const auto size = std::filesystem::file_size(*file, error);
    if (error) return;
    auto too_large = [this] {
        show_status(settings_widgets_.upload_status, QStringLiteral("Image too large (max 3 MB)"),
                    ERROR_COLOR, args_.timing.failed);
    };
    // The limit itself is allowed: 3145728 bytes pass and 3145729 are refused.
    if (size > static_cast<std::uintmax_t>(MAX_IMAGE_SIZE)) {
        too_large();
        return;
    }
    std::string bytes;
    try {
        bytes = platform::read_file_bytes(*file);
    } catch (const std::exception&) {
        return;
    }
    // The file may have grown since it was measured.
    if (bytes.size() > static_cast<size_t>(MAX_IMAGE_SIZE)) {
        too_large();
        return;
    }
    // The upload is addressed by profile id, so without one there is nothing to send to; this is
    // settled before the status line says that an upload is running.
    const Json& id = member_of(member_of(profile_data_, "profile"), "id");
    if (id.is_null()) return;
    show_status(settings_widgets_.upload_status, QStringLiteral("Uploading..."), TEXT_DIM,
                std::chrono::milliseconds(0));
    // Unlike the profile fetch, this passes no generation check, so the result is still reported
    // if the card was reloaded meanwhile. The lambda is mutable so the bytes, up to 3 MiB, can be
    // moved on to the client instead of copied. A missing client counts as a failed upload.
    ui::fetch_then_post(
        "profile-upload", QPointer<ProfileOverlayWidget>(this),
        [client = args_.vardant_client, id = api::ValueText(id), bytes = std::move(bytes),
         type = upload_content_type(*file)]() mutable {
            return client && client->upload_profile_image(id, std::move(bytes), type).has_value();
        },
        [](ProfileOverlayWidget& card, bool ok) {
            emit card.upload_result(ok, ok ? QString() : QStringLiteral("Upload failed"));
        });
}

void ProfileOverlayWidget::on_upload_result(bool ok, const QString& message) {
    if (!ok) {
        show_status(settings_widgets_.upload_status, message, ERROR_COLOR, args_.timing.failed);
        return;
    }
    show_status(settings_widgets_.upload_status, QStringLiteral("Image uploaded"), SUCCESS_COLOR,
                args_.timing.saved);
    if (settings_widgets_.remove != nullptr) settings_widgets_.remove->show();
    // Marks the loaded profile as having its own picture, so the fetch_avatar call below takes the
    // site's image and not the Discord one. The checks come first because operator[] would insert
    // a missing key, and on a value that is neither null nor an object it throws.
    if (profile_data_.is_object() && profile_data_.contains("profile") &&
        profile_data_["profile"].is_object())
        profile_data_["profile"]["hasCustomImage"] = true;
    fetch_avatar(profile_data_);
}

void ProfileOverlayWidget::clear_pictures() {
    // Forgets the held picture as well as both circles, so a Settings tab built later doesn't
    // bring it back. Clearing a label leaves its stylesheet, and with it the empty round
    // background.
    avatar_picture_ = QPixmap();
    if (avatar_ != nullptr) avatar_->clear();
    if (settings_image_ != nullptr) settings_image_->clear();
}

void ProfileOverlayWidget::on_remove_image() {
    const Json& id = member_of(member_of(profile_data_, "profile"), "id");
    // Checked before anything is cleared, so without an id the card stays as it is.
    if (id.is_null()) return;
    ui::fetch_then_post(
        "profile-remove", QPointer<ProfileOverlayWidget>(this),
        [client = args_.vardant_client, id = api::ValueText(id)] {
            return client && client->delete_profile_image(id);
        },
        [](ProfileOverlayWidget& card, bool ok) { emit card.remove_result(ok); });
    // The picture and the button go at once, without waiting for the answer. That also keeps a
    // second click from sending the request again; on_upload_result brings the button back.
    clear_pictures();
    if (settings_widgets_.remove != nullptr) settings_widgets_.remove->hide();
}

void ProfileOverlayWidget::on_remove_result(bool ok) {
    // Success needs no message, since on_remove_image has already changed the card.
    if (ok) return;
    show_status(settings_widgets_.upload_status, QStringLiteral("Failed to remove image"), ERROR_COLOR,
                args_.timing.failed);
}

void ProfileOverlayWidget::on_save_settings() {
    // Both a loaded profile and the tab's widgets are needed; the editors read below are created
    // together with the save button.
    if (!profile_data_.is_object() || settings_widgets_.save == nullptr) return;
    const std::string showcase = trimmed_text(settings_widgets_.showcase->text().toStdString());
    // The body is put together on the GUI thread, where the editors may be read, and then moved to
    // the worker. An empty showcase code is sent as null and not as empty text, so a field of
    // blanks means no loadout.
    Json body{{"biographyHtml", biography_html(settings_widgets_.biography->toPlainText().toStdString())},
              {"defaultTab", settings_widgets_.default_tab->currentText().toStdString()},
              {"showcaseLoadoutCode", showcase.empty() ? Json(nullptr) : Json(showcase)}};
    // Disabled until on_save_result runs, so two saves can't overlap and finish in the wrong
    // order.
    settings_widgets_.save->setEnabled(false);
    settings_widgets_.save->setText(QStringLiteral("Saving..."));
    ui::fetch_then_post(
        "profile-save", QPointer<ProfileOverlayWidget>(this),
        [client = args_.vardant_client, name = user_name(), body = std::move(body)] {
            return client && client->update_profile(name, body).has_value();
        },
        [](ProfileOverlayWidget& card, bool ok) {
            emit card.save_result(ok, ok ? QString() : QStringLiteral("Save failed"));
        });
}

void ProfileOverlayWidget::on_save_result(bool ok, const QString& message) {
    // A reload during the save may have left the card without a Settings tab.
    if (settings_widgets_.save == nullptr) return;
    // Restored on failure as well as success; the editors are not touched, so after a failed save
    // the user can press the button again with the same entries.
    settings_widgets_.save->setEnabled(true);
    settings_widgets_.save->setText(QStringLiteral("Save Settings"));
    if (ok) {
        show_status(settings_widgets_.save_status, QStringLiteral("Saved"), SUCCESS_COLOR,
                    args_.timing.saved);
    } else {
        show_status(settings_widgets_.save_status, message, ERROR_COLOR, args_.timing.failed);
    }
}

}  // namespace vardant::overlay::community
