#pragma once
// A Skills page on real clients against the fake service with the skills
// fixtures, its bridge wired to a real bus, scripted dialogs and a fake clock.
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "client/core/screen_reader_state.h"
#include "client/skills/skill_data_manager.h"
#include "client/ui/app_signals.h"
#include "client/ui/pages/skills/skill_card.h"
#include "client/ui/pages/skills/skills_page.h"
#include "client/ui/pages/skills/skills_tab.h"
#include "tests/skills/skills_service.h"
#include "tests/support/fake_clock.h"
#include "tests/support/ui/scripted_dialog_port.h"
#include "tests/support/wait.h"

namespace vardant::test {

class SkillsPageHarness {
public:
    explicit SkillsPageHarness(bool signed_in = true) : service(signed_in) {
        ui::wire_signals(app_signals, bus);
        screen_reader.set_running();
    }
    // The workers hold the manager, and through it the clients of `service`:
    // they must be done before the service goes.
    ~SkillsPageHarness() {
        if (!page) return;
        std::weak_ptr<skills::SkillDataManager> manager = page->manager_;
        page.reset();
        wait_until([&] { return manager.expired(); });
    }

    ui::SkillsPage& make_page(std::chrono::milliseconds load_delay = std::chrono::milliseconds(0)) {
        page = std::make_unique<ui::SkillsPage>(ui::SkillsPageArgs{
            .app_signals = app_signals,
            .oauth = std::shared_ptr<api::AccessTokenSource>(&service.tokens, [](api::AccessTokenSource*) {}),
            .vardant_client = service.vardant_client,
            .data_client = service.data_client,
            .config = &service.config,
            .config_path = service.home.path() / "config.json",
            .event_bus = &bus,
            .dialogs = dialogs,
            .clock = clock,
            .timing = ui::SkillsPageTiming{load_delay},
            .screen_reader = &screen_reader,
        });
        page->resize(1000, 700);
        return *page;
    }

    // Waits until the page shows the loaded values (Aim's card or row).
    [[nodiscard]] bool wait_loaded() {
        return QTest::qWaitFor([&] { return card("Aim") != nullptr; }, 10000);
    }

    ui::SkillCard* card(const QString& name) const {
        for (auto* card : page->skills_tab_->findChildren<ui::SkillCard*>()) {
            if (card->skill_name_ == name) return card;
        }
        return nullptr;
    }

    SkillsService service;
    EventBus bus;
    ui::AppSignals app_signals;
    ScriptedDialogPort dialogs;
    FakeClock clock;
    ScreenReaderState screen_reader;
    std::unique_ptr<ui::SkillsPage> page;
};

}  // namespace vardant::test
