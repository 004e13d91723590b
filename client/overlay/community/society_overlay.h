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

    const std::string& society_name() const { return args_.name; }
    const Json& society_data() const { return society_data_; }
    static std::vector<TabDef> get_society_tabs(const Json& reply);
    // A member's name as shown: eu_name, global_name or username, the first not empty.
    static std::string member_name(const Json& member);

    struct SettingsWidgets {
        QPlainTextEdit* description = nullptr;
        QLineEdit* discord = nullptr;
        QCheckBox* discord_public = nullptr;
        QPushButton* save = nullptr;
        QLabel* status = nullptr;
    };
    const SettingsWidgets& settings_widgets() const { return settings_; }
    const std::map<int64_t, QWidget*>& request_rows() const { return request_rows_; }

    void handle_request(int64_t id, const std::string& action);
    void on_save_settings();
    void retry_load();

signals:
    void society_loaded(const vardant::Json& reply);
    void save_result(bool ok, const QString& message);
    void request_result(qint64 id, bool ok);

private:
    void fetch_society();
    void on_society_loaded(const Json& reply);
    QWidget* build_general_tab(const Json& reply);
    QWidget* build_members_tab(const Json& reply);
    QWidget* build_requests_tab(const Json& pending);
    QWidget* build_settings_tab(const Json& reply);
    void on_request_result(qint64 id, bool ok);
    void on_save_result(bool ok, const QString& message);
    // A link to a user's card (Look::link12).
    QPushButton* user_link(const std::string& name, QWidget* parent = nullptr);

    Json society_data_;
    std::map<int64_t, QWidget*> request_rows_;
    SettingsWidgets settings_;
};

}  // namespace vardant::overlay::community
