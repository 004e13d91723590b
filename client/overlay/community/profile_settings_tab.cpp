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

constexpr int IMAGE_PIXELS = 80;

const char* const kDefaultTabs[] = {"General", "Services", "Shops", "Orders", "Rentals"};

enum class TagBreak { none, line, block };

// What a tag (its text between "<" and ">") does to the lines of the text: a
// line break starts a line; the end of a paragraph, list item, block quote,
// heading or block ends the line it is on.
TagBreak tag_break(std::string_view tag) {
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
    return closing && blocks.count(name) != 0 ? TagBreak::block : TagBreak::none;
}

}  // namespace

// The biography as the editor shows it: tags removed (those that end a line
// become one line break), references decoded, trimmed.
std::string biography_editor_text(const std::string& html) {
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
            if (kind == TagBreak::line || (kind == TagBreak::block && !text.empty() && text.back() != '\n')) {
                text += '\n';
                after_break = true;
            }
        } else if (c == '<') {
            in_tag = true;
            tag.clear();
        } else if (!(after_break && (c == '\n' || c == '\r'))) {
            text += c;
            after_break = false;
        }
    }
    return trimmed_text(chat::html_unescape(text));
}

// The biography as it is saved: one paragraph, or the empty text.
std::string biography_html(const std::string& editor_text) {
    const std::string text = trimmed_text(editor_text);
    if (text.empty()) return {};
    std::string escaped;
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
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QString::fromStdString(file.filename().string()),
                                                           QMimeDatabase::MatchExtension);
    const QString name = type.isDefault() ? QString() : type.name();
    return name.startsWith(QLatin1String("image/")) ? name.toStdString() : "application/octet-stream";
}

void ProfileOverlayWidget::_build_settings_tab(const Json& reply) {
    QVBoxLayout* column = nullptr;
    QWidget* page = _make_scroll(&column);
    const Json& profile = member_of(reply, "profile");
    auto caption = [&](const char* text) { column->addWidget(_section_label(QLatin1String(text))); };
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
    auto status_line = [] {
        auto* line = new QLabel();
        line->setTextFormat(Qt::PlainText);
        line->hide();
        return line;
    };

    caption("PROFILE IMAGE");
    auto* image_row = new QHBoxLayout();
    image_row->setSpacing(8);
    _settings_image = new QLabel();
    _settings_image->setFixedSize(IMAGE_PIXELS, IMAGE_PIXELS);
    _settings_image->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 40px;").arg(QLatin1String(EMPTY_AVATAR)));
    image_row->addWidget(_settings_image);
    auto* buttons = new QVBoxLayout();
    buttons->setSpacing(4);
    _settings_widgets.upload = small_button(QStringLiteral("Upload Image"), TEXT_COLOR,
                                            "rgba(100, 100, 120, 150)", "rgba(50, 50, 70, 180)");
    _settings_widgets.remove =
        small_button(QStringLiteral("Remove"), TEXT_DIM, "rgba(100, 100, 120, 100)", "transparent");
    _settings_widgets.remove->setVisible(flag_member(profile, "hasCustomImage"));
    buttons->addWidget(_settings_widgets.upload);
    buttons->addWidget(_settings_widgets.remove);
    buttons->addStretch(1);
    image_row->addLayout(buttons);
    image_row->addStretch(1);
    column->addLayout(image_row);
    _settings_widgets.upload_status = status_line();
    column->addWidget(_settings_widgets.upload_status);
    connect(_settings_widgets.upload, &QPushButton::clicked, this, &ProfileOverlayWidget::_on_upload_image);
    connect(_settings_widgets.remove, &QPushButton::clicked, this, &ProfileOverlayWidget::_on_remove_image);

    column->addWidget(_separator());
    caption("BIOGRAPHY");
    _settings_widgets.biography = new QPlainTextEdit();
    _settings_widgets.biography->setMaximumHeight(80);
    _settings_widgets.biography->setStyleSheet(QLatin1String(EDITOR_STYLE));
    _settings_widgets.biography->setPlainText(
        ui::qs(biography_editor_text(string_of(profile, "biographyHtml"))));
    column->addWidget(_settings_widgets.biography);

    column->addWidget(_separator());
    caption("DEFAULT TAB");
    _settings_widgets.default_tab = new QComboBox();
    _settings_widgets.default_tab->setStyleSheet(QLatin1String(EDITOR_STYLE));
    const std::string preferred = string_of(profile, "defaultTab");
    for (const char* choice : kDefaultTabs) {
        _settings_widgets.default_tab->addItem(QLatin1String(choice));
        if (preferred == choice)
            _settings_widgets.default_tab->setCurrentIndex(_settings_widgets.default_tab->count() - 1);
    }
    column->addWidget(_settings_widgets.default_tab);

    column->addWidget(_separator());
    caption("SHOWCASE LOADOUT");
    _settings_widgets.showcase = new QLineEdit();
    _settings_widgets.showcase->setStyleSheet(QLatin1String(EDITOR_STYLE));
    _settings_widgets.showcase->setPlaceholderText(QStringLiteral("Share code (optional)"));
    _settings_widgets.showcase->setText(ui::qs(string_of(profile, "showcaseLoadoutCode")));
    column->addWidget(_settings_widgets.showcase);

    column->addWidget(_separator());
    caption("SOCIETY");
    const Json& society = member_of(profile, "society");
    const Json& society_id = member_of(profile, "societyId");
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
    _settings_widgets.save = new QPushButton(QStringLiteral("Save Settings"));
    _settings_widgets.save->setCursor(Qt::PointingHandCursor);
    _settings_widgets.save->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: %1; font-size: 12px; font-weight: bold; background: rgba(6, 182, 212, 180);"
            " border: none; border-radius: 3px; padding: 4px 12px; }")
            .arg(QLatin1String(TEXT_BRIGHT)));
    connect(_settings_widgets.save, &QPushButton::clicked, this, &ProfileOverlayWidget::_on_save_settings);
    _settings_widgets.save_status = status_line();
    _settings_widgets.save_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addStretch(1);

    auto* tab = new QWidget();
    auto* tab_column = new QVBoxLayout(tab);
    tab_column->setContentsMargins(0, 0, 0, 0);
    tab_column->setSpacing(0);
    tab_column->addWidget(page, 1);
    auto* footer = new QHBoxLayout();
    footer->setContentsMargins(8, 4, 8, 4);
    footer->setSpacing(8);
    footer->addStretch(1);
    footer->addWidget(_settings_widgets.save_status);
    footer->addWidget(_settings_widgets.save);
    tab_column->addLayout(footer);

    if (!_avatar_picture.isNull())
        _settings_image->setPixmap(ui::round_pixmap(_avatar_picture, IMAGE_PIXELS));
    _add_page(tab);
}

void ProfileOverlayWidget::show_status(QLabel* line, const QString& text, const char* color,
                                       std::chrono::milliseconds hide_after) {
    if (line == nullptr) return;
    line->setText(text);
    line->setStyleSheet(
        QStringLiteral("color: %1; font-size: 10px; background: transparent;").arg(QLatin1String(color)));
    line->show();
    if (hide_after.count() <= 0) return;
    QPointer<QLabel> target(line);
    // Each message's timer hides the line, whatever it shows by then.
    QTimer::singleShot(hide_after, this, [target] {
        if (target) target->hide();
    });
}

void ProfileOverlayWidget::_on_upload_image() {
    if (_args.dialogs == nullptr) return;
    const auto file =
        _args.dialogs->open_file(this, QStringLiteral("Select Profile Image"),
                                 QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif);;All Files (*)"));
    if (!file) return;
    // The size comes from the file system first, so a huge file is never read.
    std::error_code error;
    const auto size = std::filesystem::file_size(*file, error);
    if (error) return;
    auto too_large = [this] {
        show_status(_settings_widgets.upload_status, QStringLiteral("Image too large (max 3 MB)"),
                    ERROR_COLOR, _args.timing.failed);
    };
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
    const Json& id = member_of(member_of(_profile_data, "profile"), "id");
    if (id.is_null()) return;
    show_status(_settings_widgets.upload_status, QStringLiteral("Uploading..."), TEXT_DIM,
                std::chrono::milliseconds(0));
    ui::fetch_then_post(
        "profile-upload", QPointer<ProfileOverlayWidget>(this),
        [client = _args.vardant_client, id = api::ValueText(id), bytes = std::move(bytes),
         type = upload_content_type(*file)]() mutable {
            return client && client->upload_profile_image(id, std::move(bytes), type).has_value();
        },
        [](ProfileOverlayWidget& card, bool ok) {
            emit card._upload_result(ok, ok ? QString() : QStringLiteral("Upload failed"));
        });
}

void ProfileOverlayWidget::_on_upload_result(bool ok, const QString& message) {
    if (!ok) {
        show_status(_settings_widgets.upload_status, message, ERROR_COLOR, _args.timing.failed);
        return;
    }
    show_status(_settings_widgets.upload_status, QStringLiteral("Image uploaded"), SUCCESS_COLOR,
                _args.timing.saved);
    if (_settings_widgets.remove != nullptr) _settings_widgets.remove->show();
    if (_profile_data.is_object() && _profile_data.contains("profile") &&
        _profile_data["profile"].is_object())
        _profile_data["profile"]["hasCustomImage"] = true;
    _fetch_avatar(_profile_data);
}

void ProfileOverlayWidget::clear_pictures() {
    _avatar_picture = QPixmap();
    if (_avatar != nullptr) _avatar->clear();
    if (_settings_image != nullptr) _settings_image->clear();
}

void ProfileOverlayWidget::_on_remove_image() {
    const Json& id = member_of(member_of(_profile_data, "profile"), "id");
    if (id.is_null()) return;
    ui::fetch_then_post(
        "profile-remove", QPointer<ProfileOverlayWidget>(this),
        [client = _args.vardant_client, id = api::ValueText(id)] {
            return client && client->delete_profile_image(id);
        },
        [](ProfileOverlayWidget& card, bool ok) { emit card._remove_result(ok); });
    clear_pictures();
    if (_settings_widgets.remove != nullptr) _settings_widgets.remove->hide();
}

void ProfileOverlayWidget::_on_remove_result(bool ok) {
    if (ok) return;
    show_status(_settings_widgets.upload_status, QStringLiteral("Failed to remove image"), ERROR_COLOR,
                _args.timing.failed);
}

void ProfileOverlayWidget::_on_save_settings() {
    if (!_profile_data.is_object() || _settings_widgets.save == nullptr) return;
    const std::string showcase = trimmed_text(_settings_widgets.showcase->text().toStdString());
    Json body{{"biographyHtml", biography_html(_settings_widgets.biography->toPlainText().toStdString())},
              {"defaultTab", _settings_widgets.default_tab->currentText().toStdString()},
              {"showcaseLoadoutCode", showcase.empty() ? Json(nullptr) : Json(showcase)}};
    _settings_widgets.save->setEnabled(false);
    _settings_widgets.save->setText(QStringLiteral("Saving..."));
    ui::fetch_then_post(
        "profile-save", QPointer<ProfileOverlayWidget>(this),
        [client = _args.vardant_client, name = user_name(), body = std::move(body)] {
            return client && client->update_profile(name, body).has_value();
        },
        [](ProfileOverlayWidget& card, bool ok) {
            emit card._save_result(ok, ok ? QString() : QStringLiteral("Save failed"));
        });
}

void ProfileOverlayWidget::_on_save_result(bool ok, const QString& message) {
    if (_settings_widgets.save == nullptr) return;
    _settings_widgets.save->setEnabled(true);
    _settings_widgets.save->setText(QStringLiteral("Save Settings"));
    if (ok) {
        show_status(_settings_widgets.save_status, QStringLiteral("Saved"), SUCCESS_COLOR,
                    _args.timing.saved);
    } else {
        show_status(_settings_widgets.save_status, message, ERROR_COLOR, _args.timing.failed);
    }
}

}  // namespace vardant::overlay::community
