/*
 * Collects what the program does while shots run and can alter the fake service's answers on the
 * way. The constructor hooks one shared Recorder into three places: the service's reply filter,
 * the reporter of GUI thread requests and the crash handler. Those hooks fill it under its mutex,
 * after_shot adds the texts on screen, and record turns the whole into JSON. merge_walk_records
 * joins several such records into one of the same shape. The hooks are global or belong to the
 * service, so the destructor takes them out again.
 */
#include "tools/screenshots/page_walk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <map>

#include "client/api/http_client.h"
#include "client/core/crash_handler.h"
#include "tests/fake_service/fake_service.h"

namespace vardant::tools {

namespace {

// Upper limit on the rows read from one item view: a model of 5000 rows gives its first 300, which
// bounds the work after each shot.
constexpr int kRowsRead = 300;

void insert_first(Json& list, const Json& element) {
    if (list.is_array()) list.insert(list.begin(), element);
}

// The reply itself when it is a list, else its members that are.
std::vector<Json*> lists_of(Json& reply) {
    // The pointers lead into `reply` itself, so writing through them changes it, and they hold
    // only until the reply is replaced or its members move. The search goes one level deep: a list
    // inside a member object is not found.
    std::vector<Json*> lists;
    if (reply.is_array()) {
        lists.push_back(&reply);
    } else if (reply.is_object()) {
        for (auto& [key, value] : reply.items()) {
            if (value.is_array()) lists.push_back(&value);
        }
    }
    return lists;
}

// Changes only the record's direct text members; numbers, nested objects and lists stay. A record
// that is not an object is left alone, as a list may hold plain values.
void texts_to_numbers(Json& record) {
    if (!record.is_object()) return;
    for (auto& [key, value] : record.items()) {
        if (value.is_string()) value = 7;
    }
}

// The set drops repeats, so a text shown by ten widgets is noted once, and blank texts are left
// out.
void add_text(std::set<std::string>& texts, const QString& text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) texts.insert(trimmed.toStdString());
}

// Reads the model and not the painted cells, so rows scrolled out of sight count too. Only rows
// directly under the view's root index are read; children of a tree's rows are not.
void add_view_texts(std::set<std::string>& texts, const QAbstractItemView& view) {
    const QAbstractItemModel* model = view.model();
    if (!model) return;
    const int rows = std::min(model->rowCount(view.rootIndex()), kRowsRead);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < model->columnCount(view.rootIndex()); ++column)
            add_text(texts, model->index(row, column, view.rootIndex()).data(Qt::DisplayRole).toString());
    }
}

void add_widget_texts(std::set<std::string>& texts, QWidget& widget) {
    // Markup is stripped from rich labels, so "<b>Aim</b>" is noted as "Aim". An automatic text
    // format is not Qt::RichText, which is why the content is tested as well.
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        add_text(texts, label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())
                            ? QTextDocumentFragment::fromHtml(label->text()).toPlainText()
                            : label->text());
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        add_text(texts, button->text());
    } else if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
        add_text(texts, box->title());
    } else if (auto* tabs = qobject_cast<QTabBar*>(&widget)) {
        for (int i = 0; i < tabs->count(); ++i) add_text(texts, tabs->tabText(i));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(&widget)) {
        add_view_texts(texts, *view);
    } else if (auto* edit = qobject_cast<QTextEdit*>(&widget)) {
        for (const QString& line : edit->toPlainText().split(u'\n')) add_text(texts, line);
    }
}

// findChildren goes through all levels below a window. A visible dialog with a parent is met
// twice, as a top-level window and as a child, which the set absorbs.
std::set<std::string> visible_texts() {
    std::set<std::string> texts;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        add_widget_texts(texts, *window);
        for (QWidget* child : window->findChildren<QWidget*>()) {
            if (child->isVisible()) add_widget_texts(texts, *child);
        }
    }
    return texts;
}

}  // namespace

const std::vector<std::string>& reply_mutations() {
    static const std::vector<std::string> names{"null-element", "text-element", "number-for-text",
                                                "object-for-list", "empty-object"};
    return names;
}

bool mutate_reply(const std::string& mutation, Json& reply) {
    if (mutation == "null-element" || mutation == "text-element") {
        // A JSON null or a plain string, put where the reader of the list would normally find a
        // record.
        const Json element = mutation == "null-element" ? Json(nullptr) : Json("unexpected text");
        for (Json* list : lists_of(reply)) insert_first(*list, element);
    } else if (mutation == "number-for-text") {
        // Gathered before any text is changed. That order is sound because texts_to_numbers
        // overwrites strings in place and leaves the arrays where they are. {"name": "A", "rows":
        // [{"Name": "B", "Value": 3}]} becomes {"name": 7, "rows": [{"Name": 7, "Value": 3}]}.
        const std::vector<Json*> lists = lists_of(reply);
        if (reply.is_object()) texts_to_numbers(reply);
        for (Json* list : lists) {
            // front() on an empty array is undefined, so empty lists are passed over.
            if (!list->empty()) texts_to_numbers(list->front());
        }
    } else if (mutation == "object-for-list") {
        if (reply.is_array()) {
            reply = Json{{"unexpected", "object"}};
        } else {
            // An object reply keeps its other members; one without lists comes back unchanged,
            // still with true.
            for (Json* list : lists_of(reply)) *list = Json{{"unexpected", "object"}};
        }
    } else if (mutation == "empty-object") {
        reply = Json::object();
    } else {
        return false;
    }
    return true;
}

// Requests and crash reports are appended in the order of the parts and keep their repeats, while
// routes are united in a set. If two parts hold a shot of the same name, the later part's texts
// replace the earlier ones.
Json merge_walk_records(const std::vector<Json>& records) {
    static const Json none;
    // Returns a reference, so a missing key needs an object that outlives the call: the static
    // null above.
    const auto member = [](const Json& record, const char* key) -> const Json& {
        const Json* found = find_member(record, key);
        return found ? *found : none;
    };
    std::vector<std::string> requests;
    std::set<std::string> routes;
    std::vector<std::string> reports;
    Json shots = Json::object();
    for (const Json& record : records) {
        // get throws if an entry is not a string, so the parts must have the shape that
        // PageWalk::record writes.
        for (const Json& request : list_or_empty(member(record, "gui_thread_requests")))
            requests.push_back(request.get<std::string>());
        for (const Json& route : list_or_empty(member(record, "routes")))
            routes.insert(route.get<std::string>());
        for (const Json& report : list_or_empty(member(record, "crash_reports")))
            reports.push_back(report.get<std::string>());
        const Json& shots_of_part = member(record, "shots");
        if (shots_of_part.is_object()) {
            for (const auto& [name, texts] : shots_of_part.items()) shots[name] = texts;
        }
    }
    return Json{{"gui_thread_requests", requests},
                {"routes", routes},
                {"crash_reports", reports},
                {"shots", std::move(shots)}};
}

// The mutex guards the collected members, which the hooks and the walk both touch. `mutation` and
// `mutated_routes` are set before the hooks are installed and only read afterwards.
struct PageWalk::Recorder final : crash_handler::CrashPresenter {
    std::mutex mutex;
    std::vector<std::string> gui_thread_requests;
    std::set<std::string> routes;
    std::vector<std::string> crash_reports;
    std::map<std::string, std::set<std::string>> shots;
    std::string mutation;
    std::set<std::string> mutated_routes;

    bool on_gui_thread() const override { return false; }
    // Nothing is shown and nobody is waited for: the report is stored like a queued one, so a
    // crash report does not stop the walk at a dialog.
    bool show_and_wait(const std::string& report) override { return queue_show(report); }
    bool queue_show(const std::string& report) override {
        std::lock_guard lock(mutex);
        crash_reports.push_back(report);
        return true;
    }

    // Notes every route, then rewrites the reply only if a mutation is set and the route was
    // chosen. The lock covers the shared members alone; parsing and mutating work on the caller's
    // reply and need none.
    void answered(const std::string& route, fake::Reply& reply) {
        {
            std::lock_guard lock(mutex);
            routes.insert(route);
            if (mutation.empty() || mutated_routes.count(route) == 0) return;
        }
        if (reply.status != 200 || reply.content_type.find("json") == std::string::npos) return;
        // With exceptions turned off, a body that does not parse gives a discarded value, and the
        // reply then goes out as it was.
        Json body = Json::parse(reply.body, nullptr, false);
        if (body.is_discarded()) return;
        mutate_reply(mutation, body);
        reply.body = body.dump();
    }
};

PageWalk::PageWalk(fake::FakeService& fake, std::string mutation, std::set<std::string> mutated_routes)
    : fake_(fake), recorder_(std::make_shared<Recorder>()) {
    recorder_->mutation = std::move(mutation);
    recorder_->mutated_routes = std::move(mutated_routes);
    // The lambdas hold their own share of the recorder, so a callback still running while the walk
    // is destroyed has a live object to write to.
    std::shared_ptr<Recorder> recorder = recorder_;
    fake_.set_reply_filter([recorder](const std::string& route, const fake::RecordedRequest&,
                                      fake::Reply& reply) { recorder->answered(route, reply); });
    api::set_gui_thread_request_reporter([recorder](const api::GuiThreadRequest& request) {
        std::lock_guard lock(recorder->mutex);
        recorder->gui_thread_requests.push_back(request.method + " " + request.url + " from " +
                                                request.caller);
    });
    crash_handler::install();
    // The handler gets a bare pointer and no share, so the destructor must reset it before
    // recorder_ is released.
    crash_handler::set_presenter(recorder_.get());
}

PageWalk::~PageWalk() {
    crash_handler::set_presenter(nullptr);
    api::set_gui_thread_request_reporter({});
    fake_.set_reply_filter({});
}

void PageWalk::after_shot(const std::string& name) {
    // Every report reaches the presenter, not only the run's first.
    crash_handler::reset_first_report_for_tests();
    // Gathered before the lock is taken, so that replies being answered meanwhile do not wait for
    // the walk over all widgets. A shot name used twice keeps only the later texts.
    std::set<std::string> texts = visible_texts();
    std::lock_guard lock(recorder_->mutex);
    recorder_->shots[name] = std::move(texts);
}

// Can be called while hooks are still writing, as it copies everything under the lock. Routes,
// shot names and texts come out sorted, requests and crash reports in the order they arrived.
Json PageWalk::record() const {
    std::lock_guard lock(recorder_->mutex);
    Json shots = Json::object();
    for (const auto& [name, texts] : recorder_->shots) shots[name] = texts;
    return Json{{"gui_thread_requests", recorder_->gui_thread_requests},
                {"routes", recorder_->routes},
                {"crash_reports", recorder_->crash_reports},
                {"shots", std::move(shots)}};
}

}  // namespace vardant::tools
