#include "catalogue/Diag.h"

#include "catalogue/LogFormat.h"
#include "platform/files/UserFolders.h"

#include "catalogue/Date.h"
#include "platform/Error.h"
#include "platform/LibraryLog.h"
#include "platform/system/MachineInfo.h"
#include "platform/text/Unicode.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <typeinfo>

#ifndef QUORREL_VERSION
#define QUORREL_VERSION ""
#endif
#ifndef QUORREL_BUILD_NUMBER
#define QUORREL_BUILD_NUMBER ""
#endif

namespace quorrel::Diag {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view timestampPattern = "yyyy-MM-dd HH:mm:ss.SSS";

#if defined(__x86_64__)
constexpr std::string_view architecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view architecture = "arm64";
#else
constexpr std::string_view architecture = "?";
#endif

fs::path defaultDirectory() {
    return UserFolders::stateHome() / "Quorrel";
}

bool echoFromEnvironment() {
    const char* value = std::getenv("QUORREL_LOG");
    return value && std::string_view(value) == "1";
}

// The values set on first use; reset only by tests.
struct Values {
    std::mutex mutex;
    std::optional<bool> echo;
    std::optional<fs::path> directory;
    std::optional<std::chrono::steady_clock::time_point> started;
};

Values& values() {
    static Values* shared = new Values; // never destroyed: threads may log during exit
    return *shared;
}

std::atomic<bool> enabledFlag{false};

// One serial writer thread fed by a queue of work items.
class Writer {
public:
    Writer() {
        std::thread([this] { run(); }).detach();
    }

    void submit(std::function<void()> work) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
        }
        m_ready.notify_one();
    }

    // Must not be called from the writer itself.
    void drain() {
        auto done = std::make_shared<std::pair<std::mutex, std::condition_variable>>();
        auto finished = std::make_shared<bool>(false);
        submit([done, finished] {
            std::lock_guard lock(done->first);
            *finished = true;
            done->second.notify_all();
        });
        std::unique_lock lock(done->first);
        done->second.wait(lock, [&] { return *finished; });
    }

private:
    void run() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty(); });
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            work();
        }
    }

    std::mutex m_mutex; // guards m_queue
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_queue;
};

Writer& writer() {
    static Writer* shared = new Writer; // never destroyed, its thread runs until the process ends
    return *shared;
}

std::atomic<bool> writerStarted{false};

void writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Runs only on the writer thread. Every failure drops the line; the next line tries afresh.
void append(const fs::path& folder, const std::string& line) {
    std::error_code error;
    fs::create_directories(folder, error);
    const fs::path current = folder / "quorrel.log";
    const fs::path previous = folder / "quorrel.1.log";

    std::uintmax_t size = fs::file_size(current, error);
    if (!error &&
        static_cast<std::int64_t>(size) + static_cast<std::int64_t>(line.size()) > maxBytes) {
        fs::remove(previous, error);
        fs::rename(current, previous, error);
    }

    int fd = ::open(current.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    writeAll(fd, line);
    ::close(fd);
}

std::optional<std::string> readUtf8File(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !Unicode::isValidUtf8(text))
        return std::nullopt;
    return text;
}

std::string timestamp() {
    return Dates::formatLocal(std::chrono::system_clock::now(), timestampPattern);
}

std::string gigabytes(std::uint64_t bytes) {
    return LogFormat::fixed(static_cast<double>(bytes) / static_cast<double>(1ull << 30), 0);
}

// The demangled name with every enclosing namespace or class removed ("quorrel::Cancelled"
// gives "Cancelled"); template arguments are kept whole.
std::string bareTypeName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        else if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':')
            start = i + 2;
    }
    return name.substr(start);
}

} // namespace

bool enabled() {
    return enabledFlag.load();
}

void setEnabled(bool on) {
    enabledFlag.store(on);
}

bool echo() {
    Values& v = values();
    std::lock_guard lock(v.mutex);
    if (!v.echo)
        v.echo = echoFromEnvironment();
    return *v.echo;
}

void setEcho(bool on) {
    Values& v = values();
    std::lock_guard lock(v.mutex);
    v.echo = on;
}

fs::path directory() {
    Values& v = values();
    std::lock_guard lock(v.mutex);
    if (!v.directory)
        v.directory = defaultDirectory();
    return *v.directory;
}

fs::path url() {
    return directory() / "quorrel.log";
}

fs::path previousURL() {
    return directory() / "quorrel.1.log";
}

void log(std::string_view message) {
    const bool toFile = enabled();
    const bool toStandardError = echo();
    if (!toFile && !toStandardError)
        return;

    std::string line = timestamp();
    line += " +";
    double elapsed = 0;
    {
        Values& v = values();
        std::lock_guard lock(v.mutex); // read the clock inside, so no line predates the start
        auto now = std::chrono::steady_clock::now();
        if (!v.started)
            v.started = now;
        elapsed = std::chrono::duration<double>(now - *v.started).count();
    }
    line += detail::elapsedText(elapsed);
    line += "s ";
    line += message;
    line += '\n';

    if (toStandardError)
        writeAll(STDERR_FILENO, line);
    if (toFile) {
        writerStarted.store(true);
        writer().submit([folder = directory(), line = std::move(line)] { append(folder, line); });
    }
}

void flush() {
    if (writerStarted.load())
        writer().drain();
}

std::string report() {
    flush();
    std::string joined;
    const fs::path folder = directory();
    for (const char* name : {"quorrel.1.log", "quorrel.log"})
        if (auto text = readUtf8File(folder / name))
            joined += *text;
    std::string text = "Quorrel diagnostics · " + timestamp() + "\n" + machine() + "\n\n";
    text += joined.empty() ? std::string("(no log yet)\n") : joined;
    return text;
}

std::string machine() {
    return detail::machineText(MachineInfo::read());
}

std::string version() {
    auto orUnknown = [](std::string_view text) {
        return text.empty() ? std::string("?") : std::string(text);
    };
    return orUnknown(QUORREL_VERSION) + " (" + orUnknown(QUORREL_BUILD_NUMBER) + ")";
}

std::string describe(const std::exception& error) {
    if (dynamic_cast<const Cancelled*>(&error))
        return "cancelled";
    std::string name = bareTypeName(typeid(error));
    if (const auto* system = dynamic_cast<const std::system_error*>(&error))
        return name + " " + system->code().category().name() + " " +
               std::to_string(system->code().value());
    if (const auto* own = dynamic_cast<const Error*>(&error)) {
        const Error::Code code = own->diagnosticCode();
        return name + " " + code.domain + " " + std::to_string(code.value);
    }
    return name + " quorrel 0";
}

namespace detail {

std::string elapsedText(double seconds) {
    return LogFormat::fixed(seconds, 1);
}

std::string machineText(const MachineInfo& info) {
    auto count = [](const std::optional<long>& n) {
        return n ? std::to_string(*n) : std::string("?");
    };

    std::string app = "app " + version() + " · " + std::string(architecture) + " · " +
                      info.productName.value_or("?");

    std::string cpu = "cpu " + info.processorBrand.value_or("?") + " · " +
                      count(info.processorCount) + " threads (" + count(info.activeProcessorCount) +
                      " active) · " + (info.memoryBytes ? gigabytes(*info.memoryBytes) : "?") +
                      " GB";

    std::string devices;
    for (const std::string& device : info.graphicsDevices)
        devices += (devices.empty() ? "" : ", ") + device;
    std::string gpu = "gpu " + (devices.empty() ? std::string("none") : devices) + " · Linux " +
                      info.kernelRelease.value_or("?") + " · thermal " +
                      std::to_string(info.thermalState) + " · low power " +
                      (info.lowPowerMode ? "true" : "false");

    return app + "\n" + cpu + "\n" + gpu;
}

void resetForTesting() {
    flush();
    setEnabled(false);
    Values& v = values();
    std::lock_guard lock(v.mutex);
    v.echo.reset();
    v.directory.reset();
    v.started.reset();
}

} // namespace detail
namespace {

// What the libraries under the platform wrappers report goes into this log, from the start.
[[maybe_unused]] const bool libraryMessagesRouted = (LibraryLog::setSink(&log), true);

} // namespace

} // namespace quorrel::Diag
