#include "analysis/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <stdexcept>

namespace quorrel::test {
namespace {

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

// An endless body ends here after all, so that a client that never stops reading fails its
// test instead of hanging it.
constexpr std::size_t endlessLimit = 16 << 20;

} // namespace

TestHttpServer::TestHttpServer(std::vector<Reply> script) : m_script(std::move(script)) {
    if (m_script.empty())
        throw std::invalid_argument("a test server needs at least one reply");
    if (::pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 ||
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("the test server could not listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() {
    m_stopping = true;
    [[maybe_unused]] auto written = ::write(m_wake[1], "x", 1);
    if (const int client = m_client.load(); client >= 0)
        ::shutdown(client, SHUT_RDWR);
    m_thread.join();
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

std::string TestHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<SeenRequest> TestHttpServer::requests() const {
    std::lock_guard lock(m_requestsMutex);
    return m_requests;
}

void TestHttpServer::serve() {
    while (!m_stopping) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (fds[1].revents || m_stopping)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        m_client = client;
        if (!m_stopping)
            answer(client);
        m_client = -1;
        ::shutdown(client, SHUT_WR);
        ::close(client);
    }
}

// Waits for the duration; false when the server stops or the client has gone.
bool TestHttpServer::pause(int client, std::chrono::milliseconds duration) {
    const auto end = std::chrono::steady_clock::now() + duration;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR)
            return false;
        if (fds[1].revents || m_stopping)
            return false;
        if (fds[0].revents) {
            char byte;
            if (::recv(client, &byte, 1, MSG_DONTWAIT) <= 0)
                return false; // the client closed its side
        }
    }
}

bool TestHttpServer::sendAll(int client, std::string_view bytes) {
    while (!bytes.empty()) {
        if (m_stopping)
            return false;
        const ssize_t sent = ::send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

void TestHttpServer::answer(int client) {
    // Appends what the client sends next; false when it went away, stayed silent or the server
    // is stopping.
    const auto receive = [&](std::string& into) {
        char buffer[4096];
        pollfd fds[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(fds, 2, 5000) <= 0 || fds[1].revents)
            return false;
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        into.append(buffer, static_cast<std::size_t>(got));
        return true;
    };
    std::string head;
    while (head.find("\r\n\r\n") == std::string::npos)
        if (!receive(head))
            return;

    SeenRequest seen;
    const std::size_t firstSpace = head.find(' ');
    const std::size_t secondSpace = head.find(' ', firstSpace + 1);
    if (firstSpace != std::string::npos)
        seen.method = head.substr(0, firstSpace);
    if (firstSpace != std::string::npos && secondSpace != std::string::npos)
        seen.path = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::size_t contentLength = 0;
    std::size_t lineStart = head.find("\r\n") + 2;
    while (lineStart < head.size()) {
        const std::size_t lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos || lineEnd == lineStart)
            break;
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            const std::string name = lower(line.substr(0, colon));
            std::size_t start = colon + 1;
            while (start < line.size() && line[start] == ' ')
                ++start;
            const std::string value = line.substr(start);
            if (name == "range")
                seen.range = value;
            else if (name == "content-type")
                seen.contentType = value;
            else if (name == "content-length")
                contentLength = std::stoul(value);
        }
        lineStart = lineEnd + 2;
    }
    seen.body = head.substr(head.find("\r\n\r\n") + 4);
    while (seen.body.size() < contentLength)
        if (!receive(seen.body))
            return;

    std::size_t index = 0;
    {
        std::lock_guard lock(m_requestsMutex);
        index = std::min(m_requests.size(), m_script.size() - 1);
        m_requests.push_back(seen);
    }
    const Reply& reply = m_script[index];
    if (reply.raw) {
        if (sendAll(client, *reply.raw))
            m_bytesSent += reply.raw->size();
        return;
    }

    std::string body = reply.body;
    if (reply.corrupt && !body.empty())
        body.back() = static_cast<char>(body.back() ^ 0x5a);

    int status = reply.status;
    std::string headers;
    if (!reply.location.empty()) {
        headers += "Location: " + url(reply.location) + "\r\n";
    } else if (reply.honourRange && seen.range && seen.range->starts_with("bytes=") &&
               (status == 200 || status == 206)) {
        const std::size_t from = std::stoull(seen.range->substr(6));
        if (from < body.size()) {
            headers += "Content-Range: bytes " + std::to_string(from) + "-" +
                       std::to_string(body.size() - 1) + "/" + std::to_string(body.size()) + "\r\n";
            body = body.substr(from);
            status = 206;
        }
    }
    if (!reply.endless)
        headers += "Content-Length: " + std::to_string(body.size()) + "\r\n";

    std::string response = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n" +
                           headers + "Connection: close\r\n\r\n";
    if (!sendAll(client, response))
        return;

    if (reply.endless) {
        const std::string piece = body.empty() ? std::string(65536, 'z') : body;
        for (std::size_t sent = 0; sent < endlessLimit && sendAll(client, piece);
             sent += piece.size())
            m_bytesSent += piece.size();
        return;
    }

    std::size_t limit = body.size();
    if (reply.closeAfter)
        limit = std::min(limit, *reply.closeAfter);
    if (reply.stallAfter)
        limit = std::min(limit, *reply.stallAfter);
    const std::size_t chunk = reply.dripChunk ? reply.dripChunk : std::max<std::size_t>(limit, 1);
    for (std::size_t at = 0; at < limit; at += chunk) {
        const std::string_view piece =
            std::string_view(body).substr(at, std::min(chunk, limit - at));
        if (!sendAll(client, piece))
            return;
        m_bytesSent += piece.size();
        if (reply.dripChunk && !pause(client, reply.dripPause))
            return;
    }
    if (reply.stallAfter)
        pause(client, std::chrono::hours(1)); // until the client gives up or the server stops
}

} // namespace quorrel::test
