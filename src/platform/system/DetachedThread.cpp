/*
 * Runs a function on a pthread created detached, handing it over through the void* argument as a
 * heap object that the new thread then owns.
 */
#include "platform/system/DetachedThread.h"

#include <pthread.h>

#include <memory>
#include <system_error>

namespace quorrel {
namespace {

extern "C" void* runDetached(void* argument) {
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(argument));
    (*body)();
    return nullptr;
}

} // namespace

void startDetached(std::function<void()> body) {
    pthread_attr_t attributes;
    if (const int error = pthread_attr_init(&attributes); error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_attr_init");
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    const int error = pthread_create(&thread, &attributes, runDetached, owned.get());
    pthread_attr_destroy(&attributes);
    // On failure no thread took the function, so owned frees it as the exception leaves. On
    // success the thread may already have deleted it, and release() only forgets the pointer.
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_create");
    owned.release(); // the thread owns it now
}

} // namespace quorrel
