#include "platform/files/Resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quorrel {
namespace {

// Sets QUORREL_RESOURCES for one test and puts the old value back.
class ResourcesOverride {
public:
    explicit ResourcesOverride(const std::string& value) {
        if (const char* old = std::getenv("QUORREL_RESOURCES"))
            m_old = old;
        ::setenv("QUORREL_RESOURCES", value.c_str(), 1);
    }
    ~ResourcesOverride() {
        if (m_old)
            ::setenv("QUORREL_RESOURCES", m_old->c_str(), 1);
        else
            ::unsetenv("QUORREL_RESOURCES");
    }

private:
    std::optional<std::string> m_old;
};

TEST(Resources, TheEnvironmentNamesTheFolderAndMissingFilesAreErrors) {
    {
        ResourcesOverride folder(QUORREL_RESOURCES_DIR);
        EXPECT_EQ(Resources::folder(), std::filesystem::path(QUORREL_RESOURCES_DIR));
        EXPECT_EQ(Resources::file("models.json"),
                  std::filesystem::path(QUORREL_RESOURCES_DIR) / "models.json");
        EXPECT_THROW(Resources::file("no-such-resource.json"), ResourceError);
    }
    ResourcesOverride missing("/nonexistent/quorrel-resources");
    EXPECT_THROW(Resources::folder(), ResourceError);
}

} // namespace
} // namespace quorrel
