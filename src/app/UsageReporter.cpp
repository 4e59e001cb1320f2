#include "app/UsageReporter.h"

namespace quorrel {

UsageReporter::UsageReporter(Settings settings) : m_settings(std::move(settings)) {}
UsageReporter::~UsageReporter() = default;
void UsageReporter::report(const std::string&, std::optional<std::int64_t>,
                           std::optional<std::int64_t>, std::optional<std::int64_t>) {}
std::string UsageReporter::body(const std::string&, std::optional<std::int64_t>,
                                std::optional<std::int64_t>, std::optional<std::int64_t>) const {
    return {};
}
std::string UsageReporter::machineID() const {
    return {};
}
std::string UsageReporter::address(const std::string&) const {
    return {};
}
void UsageReporter::waitForIdle() {}

} // namespace quorrel
