#include "platform/vision/TextRecognizer.h"

#include "platform/system/Processors.h"
#include "platform/vision/EnginePool.h"

#include <cstdlib>
#include <memory>
#include <mutex>

#include <dlfcn.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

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
        std::vector<std::string> names = {"load_system_dawg", "load_freq_dawg"};
        std::vector<std::string> values = {"0", "0"};
        ready = api.Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                         false) == 0;
        if (ready) {
            // Tesseract's data cache, made by the first Init, complains at exit of every engine
            // still alive: the idle ones end first.
            static const int dropAtExit = std::atexit([] { engines().dropIdle(); });
            (void)dropAtExit;
            api.SetPageSegMode(tesseract::PSM_AUTO);
            // Process-wide: set once, by the first engine, before any engine recognises.
            static bool quiet = api.SetVariable("debug_file", "/dev/null");
            (void)quiet;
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
