// The download of a model file, answered by a loopback server with the input as its whole
// reply (status line, headers and body). The first byte says whether a partial file of four
// bytes is there already ('r', so the request asks for a range) or not.

#include "analysis/FileDownloader.h"
#include "analysis/TestHttpServer.h"
#include "fuzz/FuzzInput.h"
#include "platform/system/HttpClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrel;
    using namespace std::chrono_literals;
    if (size == 0)
        return 0;
    static const DownloadSettings settings = [] {
        DownloadSettings s;
        s.idleTimeout = 2s;
        s.allowLoopbackHttp = true;
        return s;
    }();
    test::TestHttpServer server({test::Reply{.raw = std::string(fuzz::text(data + 1, size - 1))}});
    const std::filesystem::path part = fuzz::scratch() / "model.bin.part";
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    if (data[0] == 'r')
        fuzz::writeFile(part, "0123");
    // The checksum of "0123456789abcdef".
    ModelFile file{"clip/model.bin", server.url("/model.bin"),
                   "9f9f5111f7b27a781f1f1ddde5ebc2dd2b796bfc7365c9c28b548e564176929f", 16};
    try {
        FileDownloader(
            file, part, [](std::int64_t) {}, settings)
            .run({});
    } catch (const Error&) {
    }
    return 0;
}
