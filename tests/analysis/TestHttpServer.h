#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorrel::test {

// How the server answers one request.
struct Reply {
    int status = 200;
    // The file. Its bytes are the body of a 200 reply, and of every other status too.
    std::string body{};
    // Answer "Range: bytes=N-" with 206 and the bytes from N on (when N is inside the body);
    // otherwise the range is ignored and the whole body goes out with `status`.
    bool honourRange = true;
    // Flip the last byte of the body: a corrupt reply of the right length.
    bool corrupt = false;
    // Announce the whole length but close the connection after this many body bytes.
    std::optional<std::size_t> closeAfter{};
    // Send the body in pieces of this size with a pause after each.
    std::size_t dripChunk = 0;
    std::chrono::milliseconds dripPause{0};
    // Send this many body bytes, then nothing until the client goes away or the server stops.
    std::optional<std::size_t> stallAfter{};
    // A redirect: sent with a "Location" header of this path on the same server.
    std::string location{};
    // A body without a length that does not end: repeats `body` until the client goes away
    // (or, at the latest, after 16 MiB).
    bool endless = false;
    // Sent as it stands instead of everything above: status line, headers and body.
    std::optional<std::string> raw{};
};

// What the server saw of one request.
struct SeenRequest {
    std::string method;
    std::string path;
    std::optional<std::string> range;       // the value of the "Range" header
    std::optional<std::string> contentType; // the value of the "Content-Type" header
    std::string body;                       // the "Content-Length" bytes after the head
};

// A small HTTP/1.1 server on 127.0.0.1 (a free port) for download tests. It serves one
// connection at a time on its own thread, answering request i with script[i] (the last entry
// repeats), always with "Connection: close". The destructor stops it, also in the middle of a
// stall or an endless body.
class TestHttpServer {
public:
    explicit TestHttpServer(std::vector<Reply> script);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    std::string url(std::string_view path = "/file") const;
    std::vector<SeenRequest> requests() const;
    // Body bytes written to the sockets so far, over all requests.
    std::size_t bytesSent() const { return m_bytesSent; }

private:
    void serve();
    void answer(int client);
    bool pause(int client, std::chrono::milliseconds duration);
    bool sendAll(int client, std::string_view bytes);

    std::vector<Reply> m_script;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_client{-1};
    std::atomic<std::size_t> m_bytesSent{0};
    mutable std::mutex m_requestsMutex;
    std::vector<SeenRequest> m_requests;
    std::thread m_thread;
};

} // namespace quorrel::test
