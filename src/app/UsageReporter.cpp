/*
 * Sends usage events as small JSON posts from a worker thread, so the caller never waits for the
 * network. `report` builds the text and queues it; `work` takes the texts in order and hands each
 * to `post`. The queue and the busy flag share one lock, and one condition variable wakes both the
 * worker and `waitForIdle`.
 */
#include "app/UsageReporter.h"

#include "platform/system/Digest.h"
#include "platform/system/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>

namespace quorrel {
namespace {

std::string trimmed(std::string text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\n' || c == '\r' || c == '\t';
    };
    while (!text.empty() && blank(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start]))
        ++start;
    return text.substr(start);
}

} // namespace

// The worker may run before this constructor ends, so the members it uses must be declared ahead
// of `m_worker` in the class.
UsageReporter::UsageReporter(Settings settings)
    : m_settings(std::move(settings)),
      m_worker([this](std::stop_token stop) { work(std::move(stop)); }) {}

UsageReporter::~UsageReporter() {
    // Queued posts are dropped and a transfer in flight is stopped; then the worker ends.
    m_worker.request_stop();
    m_changed.notify_all();
}

// Takes the first line of the id file, then the fallback if that line is missing or blank, then
// "unknown". Only the digest of the prefixed text is returned, never the text itself.
std::string UsageReporter::machineID() const {
    std::string platform;
    if (std::ifstream in{m_settings.machineIdFile}; in) {
        std::getline(in, platform);
        platform = trimmed(platform);
    }
    if (platform.empty() && m_settings.fallbackId)
        platform = m_settings.fallbackId();
    if (platform.empty())
        platform = "unknown";
    return Sha256::hexOf(std::string(idPrefix) + platform);
}

std::string UsageReporter::body(const std::string& event, std::optional<std::int64_t> files,
                                std::optional<std::int64_t> photos,
                                std::optional<std::int64_t> videos) const {
    QJsonObject object{{"event", QString::fromStdString(event)},
                       {"hwid", QString::fromStdString(machineID())}};
    // A count that wasn't given is left out, which keeps it distinct from a reported 0.
    if (files)
        object.insert("files", static_cast<qint64>(*files));
    if (photos)
        object.insert("photos", static_cast<qint64>(*photos));
    if (videos)
        object.insert("videos", static_cast<qint64>(*videos));
    if (!m_settings.appVersion.empty())
        object.insert("app_version", QString::fromStdString(m_settings.appVersion));
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

std::string UsageReporter::address(const std::string& path) const {
    std::string base = m_settings.baseURL;
    if (base.empty())
        return {};
    // Trailing slashes are dropped so that exactly one joins the base and the path.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/" + path;
}

void UsageReporter::report(const std::string& event, std::optional<std::int64_t> files,
                           std::optional<std::int64_t> photos, std::optional<std::int64_t> videos) {
    // Built before the lock is taken, so reading the id file doesn't hold up the worker.
    std::string text = body(event, files, photos, videos);
    if (m_settings.baseURL.empty())
        return;
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back(std::move(text));
    }
    m_changed.notify_all();
}

void UsageReporter::waitForIdle() {
    std::unique_lock lock(m_queueLock);
    // An empty queue isn't enough: the worker removes a text before sending it, and `m_busy`
    // covers that transfer.
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void UsageReporter::work(std::stop_token stop) {
    const std::string url = address("api/event");
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(m_queueLock);
            // Gives false only when a stop is requested and the queue is empty. Texts still queued
            // at a stop are taken one by one and go to `post` with the stopped token.
            if (!m_changed.wait(lock, stop, [this] { return !m_queue.empty(); }))
                return;
            text = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock as the removal, so `waitForIdle` can't see an empty queue
            // and an idle worker in between.
            m_busy = true;
        }
        // Sent without the lock, so `report` can queue more during a slow transfer.
        post(url, text, stop);
        {
            std::lock_guard lock(m_queueLock);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}

void UsageReporter::post(const std::string& url, const std::string& body,
                         std::stop_token stop) const {
    // Every failure is silent: nothing is retried, logged or shown. A stop request (the reporter
    // going away) ends the transfer at once.
    HttpPost request;
    request.url = url;
    request.body = body;
    request.contentType = "application/json";
    request.idleTimeout = idleTimeout;
    request.allowLoopbackHttp = m_settings.allowLoopbackHttp;
    // An exception leaving the worker's function would end the whole program through
    // std::terminate.
    try {
        (void)HttpClient::post(request, std::move(stop));
    } catch (...) {
    }
}

} // namespace quorrel
