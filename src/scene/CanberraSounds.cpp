#include "scene/CanberraSounds.h"

#include "catalogue/LogFormat.h"

#include <canberra.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace quorrel {

namespace {

void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

// The sound library's ALSA backend prints every failure (no card, no default device) on
// standard error. The process uses ALSA for nothing else, so its messages are switched off
// before the first sound.
void silenceAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (alsa == nullptr)
        return;
    auto setHandler =
        reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler != nullptr)
        setHandler(&quietAlsa);
}

} // namespace

CanberraSounds::~CanberraSounds() {
    if (m_context != nullptr)
        ca_context_destroy(m_context);
}

std::string_view CanberraSounds::eventFor(std::string_view name) {
    if (name == SoundPlayer::pop)
        return "message";
    if (name == SoundPlayer::glass)
        return "complete";
    return {};
}

std::string CanberraSounds::decibels(double volume) {
    const double db = volume > 0 ? std::max(20 * std::log10(std::min(volume, 1.0)), -100.0) : -100;
    return LogFormat::fixed(db, 2);
}

void CanberraSounds::play(std::string_view name, double volume) {
    const std::string event(eventFor(name));
    if (event.empty() || m_failed)
        return;
    if (m_context == nullptr) {
        silenceAlsa();
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            m_failed = true;
            return;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Quorrel",
                                CA_PROP_CANBERRA_XDG_THEME_NAME, "freedesktop", nullptr);
    }
    // A missing sound or server fails here; nothing is played and nothing is said.
    const std::string db = decibels(volume);
    ca_context_play(m_context, 0, CA_PROP_EVENT_ID, event.c_str(), CA_PROP_CANBERRA_VOLUME,
                    db.c_str(), CA_PROP_CANBERRA_CACHE_CONTROL, "volatile", nullptr);
}

} // namespace quorrel
