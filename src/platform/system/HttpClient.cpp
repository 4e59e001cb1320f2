/*
 * Runs GET and POST requests as blocking libcurl transfers on the caller's thread, and checks URLs
 * with curl's own parser. Both request functions take a handle from `start`, fill in its options
 * and pass it to `perform`, which loops until the transfer ends, idles too long or is stopped. The
 * curl callbacks and that loop share one Transfer on the requesting function's stack: the
 * callbacks record activity, the status report and a caught exception there, and the loop acts on
 * them. Options have to be set before `perform` attaches the handle, and what they point to has to
 * outlive that call.
 */
#include "platform/system/HttpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace quorrel::HttpClient {
namespace {

using Clock = std::chrono::steady_clock;

// Concurrent first callers wait here until the one global initialisation is done, so no handle is
// created beside a half-initialised library.
void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// What the callbacks of one transfer share with the loop that drives it.
struct Transfer {
    // Borrowed from the request or from the calling function's frame. Both the pointer and the
    // function behind it may be empty, so users test the two before calling.
    const std::function<void(long status)>* onResponse = nullptr;
    const std::function<void(std::span<const char> bytes)>* onBody = nullptr;
    CURL* easy = nullptr;
    // Set once the status has been reported, so that a body arriving in many pieces reports it
    // before the first piece only.
    bool responded = false;
    // Holds what a callback threw inside `onWrite` until `perform` can rethrow it outside curl.
    std::exception_ptr failure;
    // The start of the current idle period; header lines and body pieces move it forward.
    Clock::time_point lastActivity = Clock::now();
};

// A callback's failure aborts the transfer; it is rethrown once curl has let go of it.
constexpr std::size_t abortWrite = CURL_WRITEFUNC_ERROR;

// Marks the status as told before calling out, so a callback that throws is not called a second
// time. From `onWrite` such an exception is caught and stored; from the end of `perform` it goes
// straight to the caller.
void respond(Transfer& transfer) {
    transfer.responded = true;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    if (transfer.onResponse && *transfer.onResponse)
        (*transfer.onResponse)(status);
}

// Headers count as activity too, so a slow chain of redirects does not look idle. The full size
// has to be returned, since curl takes any other number as a failure.
std::size_t onHeader(char*, std::size_t size, std::size_t count, void* user) {
    static_cast<Transfer*>(user)->lastActivity = Clock::now();
    return size * count;
}

// Curl is C code that an exception must not unwind through, so anything thrown here is stored and
// turned into an abort code.
std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.lastActivity = Clock::now();
    try {
        if (!transfer.responded)
            respond(transfer);
        if (transfer.onBody && *transfer.onBody)
            (*transfer.onBody)(std::span<const char>(data, size * count));
    } catch (...) {
        transfer.failure = std::current_exception();
        return abortWrite;
    }
    return size * count;
}

bool isLoopback(const sockaddr* address) {
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
    }
    return false;
}

// Used only for transfers that allow plain http: every connection must stay on this machine.
curl_socket_t openLoopbackSocket(void*, curlsocktype, curl_sockaddr* address) {
    // The test sees the resolved address, not the host name, so a name that resolves elsewhere is
    // refused, also after a redirect.
    if (!isLoopback(&address->addr))
        return CURL_SOCKET_BAD;
    // Close-on-exec keeps the connection from leaking into programs this process starts.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

[[noreturn]] void failSetup(std::string_view what) {
    throw NetworkError("The download could not be prepared (" + std::string(what) + ").");
}

// Wraps each option call, so that one curl rejects ends the request before anything is sent.
void set(CURLcode code) {
    if (code != CURLE_OK)
        failSetup(curl_easy_strerror(code));
}

// What every transfer sets: the address, the protocols, TLS verification, the callbacks.
void configureCommon(CURL* easy, const std::string& url, bool allowLoopbackHttp, Transfer& transfer,
                     char* errorText) {
    set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText));
    set(curl_easy_setopt(easy, CURLOPT_USERAGENT, "Quorrel"));

    // The same list governs the first address and redirects, so an https address cannot lead on to
    // plain http unless the request allows it.
    const char* protocols = allowLoopbackHttp ? "http,https" : "https";
    set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, protocols));
    set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, protocols));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
    set(curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,::1,localhost"));
    if (allowLoopbackHttp)
        set(curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openLoopbackSocket));

    set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader));
    set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
    set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onWrite));
    set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
}

void configure(CURL* easy, const HttpGet& request, Transfer& transfer, char* errorText) {
    configureCommon(easy, request.url, request.allowLoopbackHttp, transfer, errorText);
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
    set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L));

    // The bytes on the wire are the file's bytes.
    set(curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L));

    std::string range;
    if (request.rangeFrom) {
        // An offset of 1000 becomes "1000-", from there to the end. A server may ignore the range
        // and send the whole file with status 200 instead of 206, which the caller can tell from
        // `onResponse`.
        range = std::to_string(*request.rangeFrom) + "-";
        set(curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str())); // curl copies the text
    }
}

struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// Drives a configured transfer to its end on this thread, under the idle timeout, and fails as
// `get` says.
void perform(CURL* easy, Transfer& transfer, std::chrono::milliseconds idleTimeout,
             const char* errorText, std::stop_token stop) {
    // The multi interface is used for a single transfer because its wait can be cut short from
    // another thread, which a plain blocking call does not offer.
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi)
        failSetup("out of memory");
    if (curl_multi_add_handle(multi.get(), easy) != CURLM_OK)
        failSetup("the transfer could not be started");
    // Declared after `multi` and so destroyed before it: on every way out, exceptions included,
    // the handle is detached before the multi handle is freed.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), easy};

    // A stop request wakes the loop at once instead of at its next poll.
    CURLM* wakeTarget = multi.get();
    // Runs on the thread that requests the stop; `curl_multi_wakeup` may be called from there.
    // Being declared last, it is destroyed first, and its destructor waits for a running callback,
    // so the wake-up cannot reach a freed handle.
    std::stop_callback wake(stop, [wakeTarget] { curl_multi_wakeup(wakeTarget); });

    bool timedOut = false;
    transfer.lastActivity = Clock::now();
    for (;;) {
        // Tested at the top of each pass, where the loop arrives after a wake-up. A stop therefore
        // ends the transfer before more data is handled.
        if (stop.stop_requested())
            throw Cancelled();
        int running = 0;
        if (CURLMcode code = curl_multi_perform(multi.get(), &running); code != CURLM_OK)
            throw NetworkError("The download failed (" + std::string(curl_multi_strerror(code)) +
                               ").");
        // Zero means the transfer is over, whether it succeeded or failed; the outcome is read
        // after the loop.
        if (running == 0)
            break;
        const auto idle = Clock::now() - transfer.lastActivity;
        if (idle >= idleTimeout) {
            timedOut = true;
            break;
        }
        // The cast drops fractions, so 0.4 ms left becomes 0 and is raised to 1 to keep the loop
        // from spinning. With 50 ms left the wait is 50 ms, with 40 s left it is 100 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(idleTimeout - idle);
        const auto pause =
            std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(100));
        curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(pause.count()), nullptr);
    }

    // Comes before curl's own result, which for an aborted write is just a generic write error and
    // would hide the callback's exception.
    if (transfer.failure)
        std::rethrow_exception(transfer.failure);
    if (timedOut)
        throw NetworkError("The request timed out.");

    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;
    // Curl does not fill the error buffer for every failure, so an empty one falls back to the
    // general text for the code. The code itself travels along for `diagnosticCode`.
    if (result != CURLE_OK) {
        const std::string detail = errorText[0] ? errorText : curl_easy_strerror(result);
        throw NetworkError("The download failed (" + detail + ").", static_cast<long>(result));
    }
    // A reply without a body (an error status, an empty file) still has its status told.
    if (!transfer.responded)
        respond(transfer);
}

// A new transfer's handle, unless the caller is already stopping.
std::unique_ptr<CURL, EasyDeleter> start(const std::stop_token& stop) {
    initialiseOnce();
    if (stop.stop_requested())
        throw Cancelled();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy)
        failSetup("out of memory");
    return easy;
}

} // namespace

void get(const HttpGet& request, std::stop_token stop) {
    const auto easy = start(stop);
    // Curl keeps raw pointers to this object and to `errorText`. Both live in this frame, which is
    // not left before `perform` has detached the handle.
    Transfer transfer;
    transfer.onResponse = &request.onResponse;
    transfer.onBody = &request.onBody;
    transfer.easy = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};
    configure(easy.get(), request, transfer, errorText);
    perform(easy.get(), transfer, request.idleTimeout, errorText, std::move(stop));
}

long post(const HttpPost& request, std::stop_token stop) {
    const auto easy = start(stop);
    long status = 0;
    // Catches the status in a local for the return value. `onBody` stays null, which makes
    // `onWrite` drop the reply's body.
    const std::function<void(long)> onResponse = [&status](long answer) {
        status = answer;
    };
    Transfer transfer;
    transfer.onResponse = &onResponse;
    transfer.easy = easy.get();
    char errorText[CURL_ERROR_SIZE] = {};
    configureCommon(easy.get(), request.url, request.allowLoopbackHttp, transfer, errorText);
    // Replaces the form content type curl would send with a POST by default.
    const std::string contentType = "Content-Type: " + request.contentType;
    // Curl copies neither this list nor the body set below, so both have to stay alive until
    // `perform` returns.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(
        curl_slist_append(nullptr, contentType.c_str()));
    if (!headers)
        failSetup("out of memory");
    set(curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get()));
    set(curl_easy_setopt(easy.get(), CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, request.body.data()));
    set(curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size())));
    set(curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 0L));
    perform(easy.get(), transfer, request.idleTimeout, errorText, std::move(stop));
    // Redirects are not followed, so a 3xx status comes back here like any other.
    return status;
}

bool isAbsoluteUrl(std::string_view text) {
    initialiseOnce();
    // The parser takes a C string and would stop at a zero byte, accepting the text for its first
    // part alone.
    if (text.empty() || text.find('\0') != std::string_view::npos)
        return false;
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        return false;
    const std::string copy(text);
    // Schemes curl cannot transfer are accepted as well, so true does not mean that `get` would
    // take the address. Text without a scheme fails, because no flag lets curl assume one.
    return curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) ==
           CURLUE_OK;
}

} // namespace quorrel::HttpClient
