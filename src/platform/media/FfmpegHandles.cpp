/*
 * Opens media files for FFmpeg within a memory budget and sends the library's log lines to
 * LibraryLog. openInput installs the log callback before it opens the file, so messages from the
 * opening itself already go there.
 */
#include "platform/media/FfmpegHandles.h"

#include "platform/LibraryLog.h"
#include "platform/media/IsoMedia.h"

#include <cstdarg>
#include <string>

namespace quorrel::Ffmpeg {

namespace {

// FFmpeg hands a line over in pieces (a context prefix, then the text); each thread gathers
// its own until the line ends.
void toLibraryLog(void* context, int level, const char* format, va_list arguments) {
    // FFmpeg leaves the filtering by level to a custom callback.
    if (level > av_log_get_level())
        return;
    thread_local std::string pending;
    // av_log_format_line2 keeps in this flag whether the next piece starts a line and needs a
    // prefix, so it must survive between calls.
    thread_local int printPrefix = 1;
    char piece[1024];
    va_list copy;
    va_copy(copy, arguments);
    av_log_format_line2(context, level, format, copy, piece, sizeof piece, &printPrefix);
    va_end(copy);
    pending += piece;
    const bool ended = !pending.empty() && pending.back() == '\n';
    // Text that never ends its line is written out once it reaches 4096 bytes, which bounds the
    // buffer.
    if (!ended && pending.size() < 4096)
        return;
    while (!pending.empty() && (pending.back() == '\n' || pending.back() == '\r'))
        pending.pop_back();
    if (!pending.empty())
        LibraryLog::write("ffmpeg: " + pending);
    pending.clear();
}

} // namespace

void routeLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_WARNING);
        av_log_set_callback(&toLibraryLog);
    });
}

Input openInput(const std::filesystem::path& file, AVFormatContext* context) {
    routeLog();
    Input input;
    if (const std::optional<std::uint64_t> entries = IsoMedia::indexEntries(file)) {
        if (*entries > IsoMedia::maxIndexEntries) {
            // This exit never reaches avformat_open_input, so the caller's context is freed here;
            // null is accepted.
            avformat_free_context(context);
            return input;
        }
        input.index.emplace(MemoryBudget::pictures().take(
            static_cast<std::int64_t>(*entries * IsoMedia::bytesPerIndexEntry)));
    }
    if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) {
        // FFmpeg has freed the context by now, so only the budget share is left to give back.
        input.index.reset();
        return input;
    }
    input.format.reset(context);
    return input;
}

} // namespace quorrel::Ffmpeg
