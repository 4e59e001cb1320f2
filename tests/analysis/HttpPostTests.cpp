#include "analysis/TestHttpServer.h"
#include "platform/system/HttpClient.h"

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

namespace quorrel {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::TestHttpServer;

HttpPost postTo(const TestHttpServer& server, std::string body) {
    HttpPost request;
    request.url = server.url("/api/event");
    request.body = std::move(body);
    request.allowLoopbackHttp = true;
    request.idleTimeout = 10s;
    return request;
}

TEST(HttpPost, SendsTheBodyAndTellsTheStatusEvenOfARedirect) {
    struct Case {
        Reply reply;
        long status;
    };
    const Case cases[] = {
        {Reply{.status = 200, .body = "thanks"}, 200},
        {Reply{.status = 500, .body = "down"}, 500},
        // A body goes only where it was sent: the redirect is told, not followed.
        {Reply{.status = 307, .location = "/elsewhere"}, 307},
    };
    for (const Case& c : cases) {
        TestHttpServer server({c.reply, Reply{}});
        const std::string body = R"({"event":"sorted","files":3})";
        EXPECT_EQ(HttpClient::post(postTo(server, body)), c.status);
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u) << c.status;
        EXPECT_EQ(seen[0].method, "POST");
        EXPECT_EQ(seen[0].path, "/api/event");
        EXPECT_EQ(seen[0].contentType, "application/json");
        EXPECT_EQ(seen[0].body, body);
    }
}

TEST(HttpPost, PlainHttpIsRefusedUnlessATestAllowsIt) {
    TestHttpServer server({Reply{}});
    HttpPost request = postTo(server, "{}");
    request.allowLoopbackHttp = false;
    EXPECT_THROW(HttpClient::post(request), NetworkError);
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpPost, ASilentServerTimesOutAndAStopEndsTheWaitAtOnce) {
    {
        TestHttpServer server({Reply{.body = "never all of it", .stallAfter = 2}});
        HttpPost request = postTo(server, "{}");
        request.idleTimeout = 300ms;
        EXPECT_THROW(HttpClient::post(request), NetworkError);
    }
    {
        TestHttpServer server({Reply{.body = "never all of it", .stallAfter = 2}});
        std::stop_source stop;
        std::jthread stopper([&] {
            std::this_thread::sleep_for(100ms);
            stop.request_stop();
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(HttpClient::post(postTo(server, "{}"), stop.get_token()), Cancelled);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s); // not the 10 s idle timeout
    }
}

} // namespace
} // namespace quorrel
