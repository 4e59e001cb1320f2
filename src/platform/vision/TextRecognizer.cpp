#include "platform/vision/TextRecognizer.h"

#include "platform/LibraryLog.h"
#include "platform/system/Processors.h"
#include "platform/vision/EnginePool.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <dlfcn.h>
#include <fcntl.h>
#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>
#include <unistd.h>

namespace quorrel::TextRecognizer {

namespace {

// Tesseract's OpenMP loops would each start a thread team (asking for their own team sizes);
// analysis already runs files in parallel. The OpenMP runtime read OMP_THREAD_LIMIT when it was
// loaded, before any code of ours ran, so the limit is set through the runtime's calls: no
// active parallel levels (every team has one thread, whatever it asks for), process-wide and
// once, and one thread for this thread's teams.
void limitOpenMpToThisThread() {
    using SetInt = void (*)(int);
    static const SetInt setThreads = [] {
        if (auto set = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
            set(0);
        return reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    }();
    if (setThreads)
        setThreads(1);
}

void leptonicaToLibraryLog(const char* message) {
    std::string line = message ? message : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (!line.empty())
        LibraryLog::write("leptonica: " + line);
}

// Passes each line read from `fd` to the library log until the pipe closes (never, in practice).
void forwardLines(int fd) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1)
            if (end > start)
                LibraryLog::write("tesseract: " + pending.substr(start, end - start));
        pending.erase(0, start);
    }
    ::close(fd);
}

// Tesseract prints through one process-wide debug file named by a parameter (standard error
// when it has none, or when the file cannot be opened). It is pointed at a pipe whose other end
// a reader thread, alive for the rest of the process, forwards to the library log line by line.
// Leptonica, which reads Tesseract's pictures, takes a handler instead. Set up once, before the
// first engine starts.
const std::string& messageFile() {
    static const std::string path = [] {
        leptSetStderrHandler(&leptonicaToLibraryLog);
        int ends[2];
        if (::access("/proc/self/fd", F_OK) != 0 || ::pipe2(ends, O_CLOEXEC) != 0)
            return std::string("/dev/null");
        std::thread([fd = ends[0]] { forwardLines(fd); }).detach();
        return "/proc/self/fd/" + std::to_string(ends[1]);
    }();
    return path;
}

// Tesseract keeps some parameters process-wide (the debug file among them) and writes them while
// an engine starts, so engines start and end one at a time. Never destroyed: engines of
// threads that end after main still take it.
std::mutex& engineLifeLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

struct Engine;
EnginePool<Engine>& engines();

struct Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;

    Engine() {
        limitOpenMpToThisThread();
        std::lock_guard guard(engineLifeLock());
        // Without the word lists the LSTM decoder reports what it read, uncorrected.
        // Its messages go to the library log from the start, Init's own included.
        std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg", "debug_file"};
        std::vector<std::string> values = {"0", "0", messageFile()};
        ready = api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                         false) == 0;
        if (ready) {
            // Tesseract's data cache, made by the first Init, complains at exit of every engine
            // still alive: the idle ones end first.
            static const int dropAtExit = std::atexit([] { engines().dropIdle(); });
            (void)dropAtExit;
            api.SetPageSegMode(tesseract::PSM_AUTO);
        }
    }
    ~Engine() {
        std::lock_guard guard(engineLifeLock());
        api.End();
    }
};

// Loading the "eng" data costs far more than reading a screenshot: engines are made once and
// lent out per call. Never destroyed: calls given up by the watchdog may still hold one.
EnginePool<Engine>& engines() {
    static auto* pool =
        new EnginePool<Engine>([] { return std::make_unique<Engine>(); },
                               static_cast<std::size_t>(Processors::current().usable()));
    return *pool;
}

struct TextDelete {
    void operator()(char* text) const { delete[] text; }
};

// Tesseract's debug file is buffered: what it said reaches the log after each recognition.
struct FlushMessages {
    ~FlushMessages() { std::fflush(nullptr); }
};

} // namespace

std::vector<Line> recognizeLines(const RgbaImage& image) {
    std::vector<Line> lines;
    if (image.empty() ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return lines;
    limitOpenMpToThisThread();
    const auto loan = engines().borrow();
    Engine& tess = *loan;
    if (!tess.ready)
        return lines;
    const FlushMessages flush;
    // Tesseract reads the bytes as packed RGBA rows; alpha is ignored.
    tess.api.SetImage(image.pixels.data(), image.width, image.height, 4, image.width * 4);
    tess.api.SetSourceResolution(70); // what Tesseract assumes for an image without a resolution
    if (tess.api.Recognize(nullptr) != 0) {
        tess.api.Clear();
        return lines;
    }
    std::unique_ptr<tesseract::ResultIterator> it(tess.api.GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            std::unique_ptr<char, TextDelete> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            Line line;
            line.text = text.get();
            while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == ' '))
                line.text.pop_back();
            if (line.text.empty())
                continue;
            line.confidence = it->Confidence(tesseract::RIL_TEXTLINE) / 100.0;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) {
                line.left = left;
                line.top = top;
                line.width = right - left;
                line.height = bottom - top;
            }
            lines.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    tess.api.Clear();
    return lines;
}

} // namespace quorrel::TextRecognizer
