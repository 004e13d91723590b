#pragma once
// A browser for sign-in tests. open() returns at once; a thread then GETs the
// authorization address without following redirects, checks that the
// Location points at the loopback callback, and GETs that address on the
// real listener, byte for byte, keeping the page for the test.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/api/http_types.h"
#include "client/core/thread.h"
#include "client/platform/url_opener.h"

namespace vardant::test {

struct BrowserOptions {
    // Makes the callback address from the Location; empty: the Location itself.
    std::function<std::string(const std::string& location)> rewrite;
    // False: the user never comes back.
    bool call_back = true;
    // Before the real request: a stray GET /favicon.ico, an idle TCP
    // connection (kept open until the browser is done) and a POST /callback.
    bool strays_first = false;
    // False: no browser comes up; the address is kept and open() reports it.
    bool opens = true;
};

class SimulatedBrowser : public platform::UrlOpener {
public:
    explicit SimulatedBrowser(BrowserOptions options = {}) : options_(std::move(options)) {}
    ~SimulatedBrowser() override;

    void set_options(BrowserOptions options);
    bool open(const std::string& url) override;

    // True once every opened address was handled.
    bool wait_done(std::chrono::milliseconds deadline = std::chrono::seconds(20)) const;
    std::vector<std::string> opened() const;
    std::optional<api::HttpResponse> authorize_response() const;
    std::optional<api::HttpResponse> callback_response() const;
    // Statuses of the stray requests, in order: favicon, POST /callback.
    std::vector<int> stray_statuses() const;
    // What went against the rules (a Location elsewhere, a failed request).
    std::vector<std::string> problems() const;

private:
    void browse(const std::string& url);
    void problem(std::string text);

    mutable std::mutex mutex_;
    BrowserOptions options_;
    std::vector<std::string> opened_;
    std::optional<api::HttpResponse> authorize_;
    std::optional<api::HttpResponse> callback_;
    std::vector<int> strays_;
    std::vector<std::string> problems_;
    size_t finished_ = 0;
    std::vector<ThreadHandle> threads_;
};

// The port of "http://127.0.0.1:<port>/..."; nothing for any other address.
std::optional<int> loopback_port(const std::string& url);

}  // namespace vardant::test
