#pragma once

#include "platform/LibraryLog.h"

#include <mutex>
#include <string>

#include <glib.h>

namespace quorrel::GlibLog {

namespace detail {

inline void toLibraryLog(const gchar* domain, GLogLevelFlags level, const gchar* message,
                         gpointer) {
    // GLib itself shows debug and info messages only when asked to.
    if (level & (G_LOG_LEVEL_DEBUG | G_LOG_LEVEL_INFO))
        return;
    const char* kind = (level & G_LOG_LEVEL_ERROR)      ? "error"
                       : (level & G_LOG_LEVEL_CRITICAL) ? "critical"
                       : (level & G_LOG_LEVEL_WARNING)  ? "warning"
                                                        : "message";
    std::string line = "glib: ";
    line += domain ? domain : "GLib";
    line += ' ';
    line += kind;
    line += ": ";
    line += message ? message : "";
    LibraryLog::write(line);
}

} // namespace detail

// From now on, for the whole process, GLib's messages (those of libvips, libgsf and GLib's own)
// go to the library log instead of standard error. A fatal message still ends the process after
// it is logged, as GLib's own handler would. Once; any thread.
inline void route() {
    static std::once_flag once;
    std::call_once(once, [] { g_log_set_default_handler(&detail::toLibraryLog, nullptr); });
}

} // namespace quorrel::GlibLog
