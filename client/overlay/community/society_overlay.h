#pragma once
// The society card: one society over the game, on the profile card's shell.
// General shows the name, leader, size, description and Discord invite;
// Members lists the members; the leader also gets the pending join requests
// (approve or reject) and the society's settings.
#include <map>

#include "client/overlay/community/community_card.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace vardant::overlay::community {

class SocietyOverlayWidget : public CommunityCard {
    Q_OBJECT
public:
    enum Tab { TAB_GENERAL, TAB_MEMBERS, TAB_REQUESTS, TAB_SETTINGS };

    explicit SocietyOverlayWidget(const SocietyOverlayArgs& args);

    const std::string& society_name() const { return _args.name; }
    const Json& society_data() const { return _society_data; }
    static std::vector<TabDef> _get_society_tabs(const Json& reply);
    // A member's name as shown: eu_name, global_name or username, the first not empty.
    static std::string member_name(const Json& member);

    struct SettingsWidgets {
        QPlainTextEdit* description = nullptr;
        QLineEdit* discord = nullptr;
        QCheckBox* discord_public = nullptr;
        QPushButton* save = nullptr;
        QLabel* status = nullptr;
    };
    const SettingsWidgets& settings_widgets() const { return _settings; }
    const std::map<int64_t, QWidget*>& request_rows() const { return _request_rows; }

    void _handle_request(int64_t id, const std::string& action);
    void _on_save_settings();
    void _retry_load();

signals:
    void _society_loaded(const vardant::Json& reply);
    void _save_result(bool ok, const QString& message);
    void _request_result(qint64 id, bool ok);

private:
    void _fetch_society();
    void _on_society_loaded(const Json& reply);
    QWidget* _build_general_tab(const Json& reply);
    QWidget* _build_members_tab(const Json& reply);
    QWidget* _build_requests_tab(const Json& pending);
    QWidget* _build_settings_tab(const Json& reply);
    void _on_request_result(qint64 id, bool ok);
    void _on_save_result(bool ok, const QString& message);
    QPushButton* user_link(const std::string& name, int pixel_size);

    Json _society_data;
    std::map<int64_t, QWidget*> _request_rows;
    SettingsWidgets _settings;
};

}  // namespace vardant::overlay::community
