#include "client/api/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "client/api/url_encoding.h"
#include "client/core/gui_handoff.h"
#include "client/platform/process.h"

namespace vardant::api {

namespace {

// Loopback traffic never goes through a proxy, so a proxy variable of the
// environment cannot divert local services and tests.
constexpr const char* kNoProxy = "127.0.0.1,localhost,::1";

void global_init_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl cannot start");
    });
}

bool has_line_break(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

std::string trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

bool is_redirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Scheme, host and port of an absolute address (the port filled in from the
// scheme); nothing when it does not parse.
std::optional<std::string> origin_of(const std::string& url) {
    CURLU* parsed = curl_url();
    if (parsed == nullptr) return std::nullopt;
    std::optional<std::string> origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        std::string text = std::string(scheme) + "://" + host + ":" + port;
        std::transform(text.begin(), text.end(), text.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        origin = std::move(text);
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    curl_url_cleanup(parsed);
    return origin;
}

struct GuiThreadWatch {
    std::mutex mutex;
    std::function<void(const GuiThreadRequest&)> reporter;
};

GuiThreadWatch& gui_thread_watch() {
    static GuiThreadWatch watch;
    return watch;
}

// The first frames of the stack outside the HTTP layer and the clients'
// plumbing, which every request passes through.
std::string caller_of_request() {
    constexpr size_t kShown = 6;
    std::string caller;
    size_t shown = 0;
    for (const std::string& frame : platform::call_stack()) {
        const std::string_view name(frame);
        if (name.starts_with("vardant::api::HttpClient") || name.starts_with("vardant::api::(anonymous") ||
            name.starts_with("std::") || name.starts_with("vardant::platform::"))
            continue;
        caller += (caller.empty() ? "" : " < ") + frame;
        if (++shown == kShown) break;
    }
    return caller;
}

std::string full_url(const HttpRequest& request);  // below, beside the other request steps

// The address is built only when a reporter watches.
void report_if_on_gui_thread(const HttpRequest& request) {
    std::function<void(const GuiThreadRequest&)> reporter;
    {
        std::lock_guard lock(gui_thread_watch().mutex);
        reporter = gui_thread_watch().reporter;
    }
    if (!reporter || !on_gui_thread()) return;
    reporter(
        GuiThreadRequest{std::string(method_name(request.method)), full_url(request), caller_of_request()});
}

struct CurlList {
    curl_slist* list = nullptr;
    ~CurlList() { curl_slist_free_all(list); }
    bool append(const std::string& line) {
        curl_slist* next = curl_slist_append(list, line.c_str());
        if (next == nullptr) return false;
        list = next;
        return true;
    }
};

struct EasyHandle {
    CURL* handle = curl_easy_init();
    curl_mime* mime = nullptr;
    ~EasyHandle() {
        if (handle != nullptr) curl_easy_cleanup(handle);
        curl_mime_free(mime);
    }
};

}  // namespace

struct HttpClient::Shared {
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
    std::atomic<bool> closed{false};

    Shared() {
        share = curl_share_init();
        if (share == nullptr) throw std::runtime_error("libcurl cannot share connections");
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
        curl_share_setopt(share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    ~Shared() { curl_share_cleanup(share); }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Shared*>(user)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user) {
        static_cast<Shared*>(user)->locks[data].unlock();
    }
};

namespace {

// The state of one transfer, reached from libcurl's callbacks.
struct Transfer {
    const HttpRequest& request;
    HttpClient::Shared& shared;
    HttpResponse response;
    bool sink_stopped = false;

    // A redirect that will be followed has a body meant for nobody.
    bool followed_redirect() const {
        return request.follow_same_origin_redirects && is_redirect(response.status);
    }

    static size_t on_header(char* data, size_t size, size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {
            // A new status line starts a new response (an interim one is dropped).
            self.response.headers = HttpHeaders{};
            const auto code_start = line.find(' ');
            if (code_start != std::string_view::npos) {
                const auto code_end = line.find(' ', code_start + 1);
                const auto digits = line.substr(code_start + 1, 3);
                int status = 0;
                std::from_chars(digits.data(), digits.data() + digits.size(), status);
                self.response.status = status;
                self.response.reason =
                    code_end == std::string_view::npos ? std::string{} : trim(line.substr(code_end + 1));
            }
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            self.response.headers.add(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        return size * count;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const std::string_view chunk(data, size * count);
        if (self.request.sink && self.response.status < 400 && !self.followed_redirect()) {
            if (!self.request.sink(chunk)) {
                self.sink_stopped = true;
                return 0;
            }
        } else {
            if (self.response.body.empty()) self.reserve_announced_length();
            self.response.body.append(chunk);
        }
        return chunk.size();
    }

    // Room for the whole body its length header announces, up to a bound: a
    // large answer is then not copied from block to block as it arrives, nor
    // held one and a half times at a growth step. A wrong header costs at
    // most the bound.
    void reserve_announced_length() {
        constexpr std::uint64_t kMaxReserved = 256 * 1024 * 1024;
        const auto announced = response.headers.get("Content-Length");
        if (!announced) return;
        std::uint64_t length = 0;
        const auto [end, error] =
            std::from_chars(announced->data(), announced->data() + announced->size(), length);
        if (error == std::errc() && end == announced->data() + announced->size() && length <= kMaxReserved)
            response.body.reserve(static_cast<std::size_t>(length));
    }

    static int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        return static_cast<Transfer*>(user)->shared.closed.load() ? 1 : 0;
    }
};

TransportError closed_error() { return {TransportErrorKind::closed, "The HTTP client was closed"}; }

TransportError classify(CURLcode code, const Transfer& transfer, const char* error_buffer) {
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.shared.closed.load()) return closed_error();
    if (code == CURLE_WRITE_ERROR && transfer.sink_stopped) {
        return {TransportErrorKind::aborted, "The transfer was stopped by its receiver"};
    }
    TransportError error;
    error.text = error_buffer[0] != '\0' ? std::string(error_buffer) : std::string(curl_easy_strerror(code));
    switch (code) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            error.kind = TransportErrorKind::connect_failed;
            break;
        case CURLE_OPERATION_TIMEDOUT:
            error.kind = TransportErrorKind::timeout;
            break;
        default:
            error.kind = TransportErrorKind::other;
    }
    return error;
}

std::string full_url(const HttpRequest& request) {
    if (request.query.empty()) return request.url;
    const char separator = request.url.find('?') == std::string::npos ? '?' : '&';
    return request.url + separator + encode_query(request.query);
}

// Sets the method and the body. Returns false when libcurl refuses.
bool set_body(EasyHandle& easy, const HttpRequest& request, CurlList& headers) {
    CURL* curl = easy.handle;
    const HttpBody& body = request.body;
    const auto method = request.method;
    if (body.file) {
        easy.mime = curl_mime_init(curl);
        curl_mimepart* part = curl_mime_addpart(easy.mime);
        curl_mime_name(part, body.file->field_name.c_str());
        curl_mime_filename(part, body.file->file_name.c_str());
        curl_mime_type(part, body.file->content_type.c_str());
        curl_mime_data(part, body.file->data.data(), body.file->data.size());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, easy.mime);
    } else if (body.bytes || method == HttpMethod::post || method == HttpMethod::put ||
               method == HttpMethod::patch) {
        // A body-less POST, PUT or PATCH still says "Content-Length: 0", and
        // carries no content type (libcurl would add a form type).
        static const std::string kNothing;
        const std::string& bytes = body.bytes ? *body.bytes : kNothing;
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes.data());
        if (!body.bytes) {
            if (!headers.append("Content-Type:")) return false;
        }
    }
    if (body.bytes && !body.content_type.empty()) {
        if (!headers.append("Content-Type: " + body.content_type)) return false;
    }
    if (!body.content_encoding.empty()) {
        if (!headers.append("Content-Encoding: " + body.content_encoding)) return false;
    }
    if (method == HttpMethod::get) {
        if (!body.empty()) curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "GET");
    } else if (method != HttpMethod::post) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, std::string(method_name(method)).c_str());
    }
    return true;
}

}  // namespace

HttpClient::HttpClient() {
    global_init_once();
    shared_ = std::make_shared<Shared>();
}

HttpClient::~HttpClient() { close(); }

void HttpClient::close() { shared_->closed.store(true); }

bool HttpClient::is_closed() const { return shared_->closed.load(); }

void set_gui_thread_request_reporter(std::function<void(const GuiThreadRequest&)> reporter) {
    std::lock_guard lock(gui_thread_watch().mutex);
    gui_thread_watch().reporter = std::move(reporter);
}

HttpResult HttpClient::send(const HttpRequest& request) {
    // The copy keeps the shared handle alive until this call returns.
    const std::shared_ptr<Shared> shared = shared_;
    report_if_on_gui_thread(request);
    if (shared->closed.load()) return closed_error();
    for (const auto& [name, value] : request.headers) {
        if (has_line_break(name) || has_line_break(value) || name.find(':') != std::string::npos) {
            return TransportError{TransportErrorKind::other, "Invalid request header"};
        }
    }
    if (!request.follow_same_origin_redirects) return perform(*shared, request, full_url(request), nullptr);

    constexpr int kMaxRedirects = 5;
    std::string url = full_url(request);
    const auto origin = origin_of(url);
    for (int redirects = 0;; ++redirects) {
        std::string location;
        HttpResult result = perform(*shared, request, url, &location);
        if (!result.has_response() || !is_redirect(result.response().status) || location.empty())
            return result;
        if (!origin || origin_of(location) != origin) {
            return TransportError{TransportErrorKind::other, "Redirect to another origin refused"};
        }
        if (redirects == kMaxRedirects)
            return TransportError{TransportErrorKind::other, "Too many redirects"};
        url = std::move(location);
    }
}

HttpResult HttpClient::perform(Shared& shared_state, const HttpRequest& request, const std::string& url,
                               std::string* redirect_url) {
    Shared* const shared = &shared_state;
    EasyHandle easy;
    if (easy.handle == nullptr)
        return TransportError{TransportErrorKind::other, "libcurl cannot start a transfer"};
    CURL* curl = easy.handle;
    Transfer transfer{request, *shared, {}, false};
    char error_buffer[CURL_ERROR_SIZE] = {};
    CurlList headers;

    const auto timeout_ms = std::max<long>(1, static_cast<long>(request.timeout.count()));
    const long inactivity_seconds = std::max<long>(1, (timeout_ms + 999) / 1000);
    curl_easy_setopt(curl, CURLOPT_SHARE, shared->share);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_NOPROXY, kNoProxy);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, inactivity_seconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (!request.accept_encoding.empty()) {
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, request.accept_encoding.c_str());
    }

    bool built = headers.append("Expect:");
    for (const auto& [name, value] : request.headers) built = built && headers.append(name + ": " + value);
    built = built && set_body(easy, request, headers);
    if (!built) return TransportError{TransportErrorKind::other, "libcurl cannot build the request"};
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode code = curl_easy_perform(curl);
    if (code != CURLE_OK) return classify(code, transfer, error_buffer);
    if (shared->closed.load()) return closed_error();

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    transfer.response.status = static_cast<int>(status);
    if (redirect_url != nullptr) {
        // libcurl resolves a relative Location against the address it asked.
        char* target = nullptr;
        curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target);
        if (target != nullptr) *redirect_url = target;
    }
    if (transfer.response.reason.empty()) {
        transfer.response.reason = std::string(standard_reason_phrase(transfer.response.status));
    }
    return std::move(transfer.response);
}

}  // namespace vardant::api
