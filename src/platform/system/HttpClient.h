#pragma once

#include "platform/Error.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace quorrel {

// A transfer that failed below HTTP: no connection, a refused address or scheme, a TLS
// failure, a connection that closed before the whole body arrived, or an idle connection.
class NetworkError : public Error {
public:
    // `curlCode`: libcurl's CURLcode of the failed transfer, 0 when it is not curl's.
    explicit NetworkError(const std::string& sentence, long curlCode = 0)
        : Error(sentence), m_curlCode(curlCode) {}
    Code diagnosticCode() const noexcept override {
        return m_curlCode != 0 ? Code{"curl", m_curlCode} : Code{};
    }

private:
    long m_curlCode = 0;
};

// One HTTP GET. Only https is spoken (TLS verification always on), redirects are followed
// (again https only), and the body is delivered exactly as it is on the wire: no content
// encoding is asked for or undone.
struct HttpGet {
    std::string url;
    // Asks for the bytes from this offset on ("Range: bytes=<from>-").
    std::optional<std::int64_t> rangeFrom;
    // The transfer fails when nothing at all arrives for this long. There is no limit on the
    // length of a transfer that keeps receiving.
    std::chrono::milliseconds idleTimeout{60'000};
    // For tests only: plain http is allowed too, and every connection must go to the loopback
    // interface. Never set from anything a server or a data file says.
    bool allowLoopbackHttp = false;
    // Told the status of the final response (after redirects), before any of its body.
    std::function<void(long status)> onResponse;
    // Told each piece of the body as it arrives.
    std::function<void(std::span<const char> bytes)> onBody;
};

// One HTTP POST of a small body, under the same rules as a GET (https only, TLS verification
// always on, the idle timeout) except that redirects are not followed: a body is sent only to
// the address given. The reply's body is read and dropped.
struct HttpPost {
    std::string url;
    std::string body;
    std::string contentType = "application/json";
    // The transfer fails when nothing at all arrives for this long after the body went out.
    std::chrono::milliseconds idleTimeout{60'000};
    // For tests only, as for HttpGet.
    bool allowLoopbackHttp = false;
};

// A thin blocking HTTP client over libcurl. Each call is one transfer on the calling thread;
// calls on different threads are independent.
namespace HttpClient {

// Runs the transfer to its end. A callback stops the transfer by throwing: the connection is
// torn down and the same exception is rethrown here, on the caller's thread. Fails with
// NetworkError, or with Cancelled as soon as `stop` is requested.
void get(const HttpGet& request, std::stop_token stop = {});

// Sends the body and returns the status of the reply. Fails as `get` does.
long post(const HttpPost& request, std::stop_token stop = {});

// True when the text parses as an absolute URL with a scheme.
bool isAbsoluteUrl(std::string_view text);

} // namespace HttpClient
} // namespace quorrel
