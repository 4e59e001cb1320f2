/*
 * Works out for the start card whether a sort would copy, by asking the organizer for its output
 * folder and then whether the source can be linked into it, and makes the sort button's label.
 */
#include "app/StartCard.h"

#include "app/DisplayPath.h"
#include "organizer/History.h"
#include "organizer/Naming.h"

namespace quorrel::StartCard {

bool copiesFiles(const std::filesystem::path& source,
                 const std::optional<std::filesystem::path>& outputFolder,
                 const std::filesystem::path& home, Date now, FileOps& ops) {
    const std::vector<std::filesystem::path> sources{source};
    const std::filesystem::path output =
        Organizer::outputRoot(sources, now, home, outputFolder, ops);
    return !Organizer::canLink(sources, output, ops);
}

QString sortLabel(const QString& sourceFolder) {
    return QStringLiteral("Sort ") + DisplayPath::folderName(sourceFolder);
}

} // namespace quorrel::StartCard
