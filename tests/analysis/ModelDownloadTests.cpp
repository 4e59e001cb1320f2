/*
 * Runs downloads against a scripted HTTP server and checks whether they end in a finished file, a
 * kept partial file or an error. A case scripts the replies, may place bytes in model.bin.part,
 * and then compares the files on disk, the Range headers the server saw and the recorded retry
 * pauses. The part file carries state from one attempt to the next, so it has to be written before
 * the run. The cases fix the retry rules: a failed transfer pauses before the next attempt, a
 * wrong digest does not, and a cancellation ends the download.
 */
#include "analysis/ModelStore.h"
#include "analysis/ModelStoreError.h"

#include "analysis/ModelTestSupport.h"
#include "analysis/TestHttpServer.h"
#include "platform/system/HttpClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stop_token>
#include <sys/inotify.h>
#include <unistd.h>

namespace quorrel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readBytes;
using test::RecordedWaits;
using test::Reply;
using test::TempFolder;
using test::TestHttpServer;
using test::writeBytes;

using Ranges = std::vector<std::optional<std::string>>;

// One entry per request, with nullopt where the request carried no Range header. Comparing it with
// an expected list checks the number of requests, redirects included, as well as where each one
// resumed.
Ranges rangesOf(const TestHttpServer& server) {
    Ranges ranges;
    for (const auto& request : server.requests())
        ranges.push_back(request.range);
    return ranges;
}

struct Fetch {
    TempFolder root;
    RecordedWaits waits;
    std::vector<std::int64_t> reports;

    fs::path destination() const { return root.path() / "clip" / "model.bin"; }
    fs::path part() const { return root.path() / "clip" / "model.bin.part"; }

    // The file and its destination go straight to download, so an empty manifest is enough here.
    // Reports are appended, so they pile up if one Fetch runs twice.
    void run(const ModelFile& file, DownloadSettings settings, std::stop_token stop = {}) {
        ModelStore store(ModelManifest{}, root.path(), std::move(settings));
        store.download(
            file, destination(), [this](std::int64_t n) { reports.push_back(n); }, stop);
    }
    void run(const ModelFile& file) { run(file, waits.settings()); }
};

// Gives the kind of the ModelStoreError that the action throws; another exception type passes
// through to the test. When nothing is thrown the test is marked failed first, so the value
// returned after that only satisfies the return type.
ModelStoreError::Kind kindOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const ModelStoreError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "no ModelStoreError";
    return ModelStoreError::Kind::missing;
}

TEST(ModelDownload, ResumesOrRestartsThePartialFile) {
    const std::string body = test::patternBytes(10'000);
    const std::string garbage(1000, 'g');
    const struct {
        const char* name;
        std::optional<std::string> part;
        std::vector<Reply> script;
        Ranges ranges;
        // Reports count the bytes already in the part: a resume from 1000 must begin at 1000 or
        // more, while a restart may begin at 1.
        std::int64_t firstReportAtLeast;
    } cases[] = {
        {"fresh", {}, {Reply{.body = body}}, {std::nullopt}, 1},
        {"resumed with 206", body.substr(0, 1000), {Reply{.body = body}}, {"bytes=1000-"}, 1000},
        {"range ignored: 200 restarts",
         body.substr(0, 1000),
         {Reply{.body = body, .honourRange = false}},
         {"bytes=1000-"},
         1},
        {"wrong bytes in the part, 200 restarts",
         garbage,
         {Reply{.body = body, .honourRange = false}},
         {"bytes=1000-"},
         1},
        {"part as long as the file", body, {Reply{.body = body}}, {std::nullopt}, 1},
        {"part longer than the file", body + "tail", {Reply{.body = body}}, {std::nullopt}, 1},
        {"redirect followed",
         {},
         {Reply{.status = 302, .location = "/real"}, Reply{.body = body}},
         {std::nullopt, std::nullopt},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server(c.script);
        Fetch fetch;
        if (c.part)
            writeBytes(fetch.part(), *c.part);
        fetch.run(test::fileFor("clip/model.bin", body, server.url()));

        EXPECT_EQ(readBytes(fetch.destination()), body);
        EXPECT_FALSE(fs::exists(fetch.part()));
        EXPECT_EQ(rangesOf(server), c.ranges);
        EXPECT_EQ(fetch.waits.count(), 0u);
        ASSERT_FALSE(fetch.reports.empty());
        EXPECT_GE(fetch.reports.front(), c.firstReportAtLeast);
        EXPECT_EQ(fetch.reports.back(), 10'000);
    }
}

// Replacing a file is one rename over it: the folder never sees the old file deleted, so there
// is no moment without a file at the destination.
TEST(ModelDownload, ReplacesAnExistingDestinationInOneRename) {
    const std::string body = test::patternBytes(5000);
    TestHttpServer server({Reply{.body = body}});
    Fetch fetch;
    writeBytes(fetch.destination(), "an older file");
    // Non-blocking, so the read loop below ends with an error once the queue is empty instead of
    // waiting for another event. The watch starts after the old file is written, which keeps that
    // write out of the record.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Creating and writing model.bin.part raise neither of these events. A rename over the
    // destination shows as IN_MOVED_TO, whereas deleting the old file first would add an
    // IN_DELETE.
    ASSERT_GE(::inotify_add_watch(watch, fetch.destination().parent_path().c_str(),
                                  IN_DELETE | IN_MOVED_TO),
              0);
    fetch.run(test::fileFor("clip/model.bin", body, server.url()));
    EXPECT_EQ(readBytes(fetch.destination()), body);

    std::vector<std::pair<std::uint32_t, std::string>> events;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            events.emplace_back(event->mask, event->len ? event->name : "");
            // Records vary in length: len covers the name with its padding of null bytes, so the
            // step is the header plus len.
            at += sizeof(inotify_event) + event->len;
        }
    ::close(watch);
    EXPECT_EQ(events,
              (std::vector<std::pair<std::uint32_t, std::string>>{{IN_MOVED_TO, "model.bin"}}));
}

TEST(ModelDownload, HttpErrorsAreRetriedTwiceAfterPausesThenThrown) {
    for (int status : {404, 503}) {
        SCOPED_TRACE(status);
        const std::string body = "not here";
        TestHttpServer server({Reply{.status = status, .body = body}});
        Fetch fetch;
        writeBytes(fetch.part(), "01234");
        // The size of 100 is above the 5 bytes in the part, so the part can be resumed and each of
        // the three attempts asks for bytes=5-.
        const ModelFile file{"clip/model.bin", server.url(), std::string(64, '0'), 100};
        try {
            fetch.run(file);
            ADD_FAILURE() << "no error";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.kind(), ModelStoreError::Kind::http);
            EXPECT_EQ(error.status(), status);
            EXPECT_EQ(std::string(error.what()),
                      "Could not download clip/model.bin (HTTP " + std::to_string(status) + ").");
        }
        EXPECT_EQ(server.requests().size(), 3u);
        EXPECT_EQ(fetch.waits.waits, (std::vector<std::chrono::nanoseconds>{2s, 2s}));
        // The 8-byte error body must not be appended, or the next resume would start at 13, after
        // text that is not part of the model.
        EXPECT_EQ(readBytes(fetch.part()), "01234"); // kept for the next try
        EXPECT_EQ(rangesOf(server), (Ranges{"bytes=5-", "bytes=5-", "bytes=5-"}));
        EXPECT_FALSE(fs::exists(fetch.destination()));
    }
}

// A wrong digest is handled unlike a failed transfer: the part is deleted and the next attempt
// starts at once from byte 0. Keeping the part would mean resuming from bytes that may be the
// wrong ones.
TEST(ModelDownload, CorruptRepliesAreRetriedAtOnceAndThePartIsRemoved) {
    const std::string body = test::patternBytes(4000);
    const struct {
        const char* name;
        Reply reply;
        std::string digest;
    } cases[] = {
        {"corrupt body of the right length", Reply{.body = body, .corrupt = true},
         Sha256::hexOf(body)},
        {"digest written in upper case", Reply{.body = body},
         [&] {
             // The bytes are right and only the letter case differs, so this case holds the digest
             // comparison to an exact match.
             std::string upper = Sha256::hexOf(body);
             for (char& c : upper)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return upper;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server({c.reply});
        Fetch fetch;
        writeBytes(fetch.part(), body.substr(0, 100));
        const ModelFile file{"clip/model.bin", server.url(), c.digest, 4000};
        try {
            fetch.run(file);
            ADD_FAILURE() << "no error";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.kind(), ModelStoreError::Kind::checksumMismatch);
            EXPECT_EQ(std::string(error.what()),
                      "The download of clip/model.bin was corrupted. Please try again.");
        }
        EXPECT_EQ(fetch.waits.count(), 0u);
        EXPECT_FALSE(fs::exists(fetch.part()));
        EXPECT_FALSE(fs::exists(fetch.destination()));
        // Only the first attempt had a partial file to resume.
        EXPECT_EQ(rangesOf(server), (Ranges{"bytes=100-", std::nullopt, std::nullopt}));
    }
}

// A reply longer than the manifest's size is stopped as soon as it passes that size, so a
// broken or hostile server cannot fill the disk.
TEST(ModelDownload, AReplyPastTheManifestSizeIsStoppedAndCountsAsCorrupt) {
    // The manifest entry describes 1000 bytes, while the server sends blocks of 65,536 without
    // end, so one block alone is over the limit.
    const std::string body = test::patternBytes(1000);
    TestHttpServer server({Reply{.body = std::string(65536, 'x'), .endless = true}});
    Fetch fetch;
    const ModelFile file = test::fileFor("clip/model.bin", body, server.url());
    EXPECT_EQ(kindOf([&] { fetch.run(file); }), ModelStoreError::Kind::checksumMismatch);
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_FALSE(fs::exists(fetch.part()));
    for (std::int64_t report : fetch.reports)
        EXPECT_LE(report, 1000);
    EXPECT_LT(server.bytesSent(), std::size_t(16) << 20); // the client went away first
}

TEST(ModelDownload, ADroppedConnectionResumesAtTheDroppedLength) {
    const std::string body = test::patternBytes(10'000);
    // The first reply breaks off after 3000 of 10,000 bytes. Those stay in the part, and the
    // second attempt asks for the remaining 7000 after a pause.
    TestHttpServer server({Reply{.body = body, .closeAfter = 3000}, Reply{.body = body}});
    Fetch fetch;
    fetch.run(test::fileFor("clip/model.bin", body, server.url()));
    EXPECT_EQ(readBytes(fetch.destination()), body);
    EXPECT_EQ(rangesOf(server), (Ranges{std::nullopt, "bytes=3000-"}));
    EXPECT_EQ(fetch.waits.waits, (std::vector<std::chrono::nanoseconds>{2s}));
}

// The idle limit ends a stalled transfer but never a slow one that keeps receiving.
TEST(ModelDownload, IdleConnectionsTimeOutButSlowTransfersDoNot) {
    const std::string body = test::patternBytes(2000);
    {
        // The reply stalls after 500 bytes, so it is the one-second idle limit that ends the
        // attempt. The retry then continues at 500.
        TestHttpServer server({Reply{.body = body, .stallAfter = 500}, Reply{.body = body}});
        Fetch fetch;
        fetch.run(test::fileFor("clip/model.bin", body, server.url()), fetch.waits.settings(1s));
        EXPECT_EQ(readBytes(fetch.destination()), body);
        EXPECT_EQ(rangesOf(server), (Ranges{std::nullopt, "bytes=500-"}));
        EXPECT_EQ(fetch.waits.count(), 1u);
    }
    {
        // Ten pieces 150 ms apart: longer than the idle limit in all, never idle for it.
        TestHttpServer server({Reply{.body = body, .dripChunk = 200, .dripPause = 150ms}});
        Fetch fetch;
        fetch.run(test::fileFor("clip/model.bin", body, server.url()), fetch.waits.settings(1s));
        EXPECT_EQ(readBytes(fetch.destination()), body);
        // 2000 bytes in pieces of 200 take about 1.5 s against a limit of 1 s. A single request
        // shows that the limit does not bound the transfer as a whole.
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(fetch.waits.count(), 0u);
    }
}

// The refusal comes before a request reaches the server. It still passes through the normal retry
// path, so three attempts leave two recorded pauses before the NetworkError comes out.
TEST(ModelDownload, PlainHttpIsRefusedUnlessATestAllowsIt) {
    TestHttpServer server({Reply{.body = "abc"}});
    Fetch fetch;
    DownloadSettings settings = fetch.waits.settings();
    settings.allowLoopbackHttp = false;
    EXPECT_THROW(fetch.run(test::fileFor("clip/model.bin", "abc", server.url()), settings),
                 NetworkError);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(fetch.waits.count(), 2u);
}

// Calls the HTTP client directly, without the store and its retries: allowing plain HTTP for
// loopback must not open it for another address.
TEST(ModelDownload, LoopbackHttpStillRefusesOtherHosts) {
    bool refused = false;
    HttpGet request;
    request.url = "http://192.0.2.1:9/file"; // TEST-NET-1: never reachable, never tried
    request.allowLoopbackHttp = true;
    request.idleTimeout = 5s;
    try {
        HttpClient::get(request);
    } catch (const NetworkError&) {
        refused = true;
    }
    EXPECT_TRUE(refused);
}

TEST(ModelDownload, CancellationStopsATransferAndTheRetryPause) {
    const std::string body = test::patternBytes(3000);
    {
        // 30 pieces 50 ms apart keep the transfer going for about 1.5 s, so the stop requested
        // from the first progress report arrives in the middle of it.
        TestHttpServer server({Reply{.body = body, .dripChunk = 100, .dripPause = 50ms}});
        Fetch fetch;
        std::stop_source source;
        DownloadSettings settings = fetch.waits.settings();
        ModelStore store(ModelManifest{}, fetch.root.path(), settings);
        EXPECT_THROW(store.download(
                         test::fileFor("clip/model.bin", body, server.url()), fetch.destination(),
                         [&](std::int64_t) { source.request_stop(); }, source.get_token()),
                     Cancelled);
        EXPECT_EQ(server.requests().size(), 1u);
        EXPECT_TRUE(fs::exists(fetch.part())); // kept for resuming
    }
    {
        TestHttpServer server({Reply{.status = 500}});
        Fetch fetch;
        std::stop_source source;
        DownloadSettings settings = fetch.waits.settings();
        settings.retryWait = std::chrono::hours(1);
        // Replaces the recording wait: the stop is requested as the pause begins, and then the
        // real sleep is entered. With a pause of one hour, the case finishes in reasonable time
        // only if the stop cuts it short.
        settings.wait = [&](std::chrono::nanoseconds pause, std::stop_token stop) {
            source.request_stop();
            DownloadSettings::sleepUnlessStopped(pause, stop);
        };
        EXPECT_THROW(fetch.run(test::fileFor("clip/model.bin", body, server.url()), settings,
                               source.get_token()),
                     Cancelled);
        EXPECT_EQ(server.requests().size(), 1u);
    }
}

} // namespace
} // namespace quorrel
