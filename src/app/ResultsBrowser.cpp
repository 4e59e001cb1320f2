/*
 * Presents sorted files as list rows: a header for each folder shown, then rows of up to two
 * files. setSource() feeds rebuild(), which makes the groups and lines and has rematch() mark the
 * files that fit the query. m_matched runs parallel to m_groups, so the two must be renewed
 * together. A query only dims files and needs no new rows, while a focus changes which folders are
 * shown and rebuilds them. Changes in the bound model come in through scheduleRefresh().
 */
#include "app/ResultsBrowser.h"

#include "app/AppModel.h"
#include "catalogue/Slug.h"
#include "platform/text/TextCompare.h"
#include "platform/text/TextFold.h"
#include "scene/CardCategory.h"

#include <QTimer>

#include <algorithm>
#include <map>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quorrel {

namespace {

// Frequent words that say nothing about one file; never offered as suggestions.
const std::unordered_set<std::string_view>& ignoredWords() {
    // Never freed, so no destructor runs at exit. The views point at string literals, which live
    // as long as the process.
    static const auto* words = new std::unordered_set<std::string_view>{
        "showing", "person", "people",     "dark",     "light", "image", "photo",
        "scene",   "view",   "close",      "white",    "black", "blue",  "green",
        "small",   "large",  "background", "speaking", "front", "over"};
    return *words;
}

// Characters of a UTF-8 text: its bytes that begin a scalar.
std::size_t characters(std::string_view word) {
    // Continuation bytes have the top bits 10 and are skipped: "café" is five bytes but four
    // characters.
    return std::count_if(word.begin(), word.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// The single space lets a query run across neighbouring words: "red" and "car" are found by "red
// car".
std::string joinedWords(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) {
        if (!out.empty())
            out += ' ';
        out += word;
    }
    return out;
}

} // namespace

ResultsBrowser::ResultsBrowser(QObject* parent) : QAbstractListModel(parent) {}

QString ResultsBrowser::headerText(const Group& group) {
    return QString::fromStdString(cardTitle(group.card)).toUpper() + QStringLiteral("  \u00B7  ") +
           QString::number(group.files.size());
}

// The groups follow the order of `folders`. Files whose card is not listed there are left out, and
// a folder without files gets no group, hence no header.
std::vector<ResultsBrowser::Group> ResultsBrowser::sections(const std::vector<SortedFile>& source,
                                                            const std::vector<Category>& folders,
                                                            const std::optional<Category>& focus) {
    std::unordered_map<Category, std::vector<std::size_t>> byCard;
    for (std::size_t i = 0; i < source.size(); ++i)
        byCard[cardCategory(source[i].category)].push_back(i);

    std::vector<Group> groups;
    for (const Category& folder : folders) {
        if (focus && !(folder == *focus))
            continue;
        auto found = byCard.find(folder);
        if (found == byCard.end() || found->second.empty())
            continue;
        std::vector<std::size_t>& members = found->second;
        // Indexed by position in `source`, so the comparison can look a key up directly. Each key
        // is made once here instead of at every comparison, and only the members' slots are
        // filled.
        std::vector<std::string> keys(source.size());
        for (std::size_t i : members)
            keys[i] = TextCompare::sortKey(source[i].relativePath);
        // Stable, so files with equal keys keep their order in the source.
        std::stable_sort(members.begin(), members.end(),
                         [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        Group group{folder, {}};
        group.files.reserve(members.size());
        for (std::size_t i : members)
            group.files.push_back(source[i]);
        groups.push_back(std::move(group));
        byCard.erase(found); // a folder listed twice shows once
    }
    return groups;
}

bool ResultsBrowser::matches(const SortedFile& file, const QString& query) {
    if (query.isEmpty())
        return true;
    // The old name is not searched: a file fits by its new name or by its words.
    const std::string needle = query.toStdString();
    return TextFold::containsIgnoringCase(file.newName(), needle) ||
           TextFold::containsIgnoringCase(joinedWords(file.words), needle);
}

QStringList ResultsBrowser::suggestionsOf(const std::vector<SortedFile>& files) {
    const auto& stops = Slug::stopWords();
    const auto& ignored = ignoredWords();
    // The map hands the words over in byte order and the stable sort keeps that order among equal
    // counts, so beach 3, cloud 3 and river 5 become river, beach, cloud. The same files thus give
    // the same suggestions each time.
    std::map<std::string, int> counts;
    for (const SortedFile& file : files)
        for (const std::string& word : file.words)
            if (characters(word) > 3 && !stops.contains(word) && !ignored.contains(word))
                ++counts[word];
    std::vector<std::pair<std::string, int>> ranked(counts.begin(), counts.end());
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList out;
    for (std::size_t i = 0; i < ranked.size() && i < 4; ++i)
        out.push_back(QString::fromStdString(ranked[i].first));
    return out;
}

void ResultsBrowser::setSource(const std::optional<SortRun>& run,
                               const std::vector<SortedFile>& analyzed,
                               const std::vector<Category>& folders) {
    m_run = run;
    // A run takes precedence, so the analysed files are kept only while there is none. Suggestions
    // come from a run's files alone.
    m_analyzed = run ? std::vector<SortedFile>{} : analyzed;
    m_folders = folders;
    m_suggestions = m_run ? suggestionsOf(m_run->files) : QStringList{};
    rebuild();
    emit sourceChanged();
}

void ResultsBrowser::setModel(AppModel* model) {
    if (model == m_model)
        return;
    // Otherwise a model that was replaced but still lives would go on triggering refreshes.
    for (const auto& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    m_model = model;
    if (m_model) {
        SortSession* session = m_model->session();
        for (auto signal : {&SortSession::runChanged, &SortSession::foldersChanged})
            m_modelConnections.push_back(
                connect(session, signal, this, &ResultsBrowser::scheduleRefresh));
        m_modelConnections.push_back(connect(m_model->history(), &HistoryModel::undone, this,
                                             &ResultsBrowser::scheduleRefresh));
        m_modelConnections.push_back(connect(session->analyzed(),
                                             &SortedFileListModel::countChanged, this,
                                             &ResultsBrowser::scheduleRefresh));
    }
    // Done at once and not scheduled, so the rows already belong to the new model when
    // modelChanged goes out.
    refresh();
    emit modelChanged();
}

void ResultsBrowser::scheduleRefresh() {
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // A zero timer fires when control is back in the event loop, so a burst such as runChanged,
    // foldersChanged and countChanged in one turn costs a single rebuild.
    QTimer::singleShot(0, this, &ResultsBrowser::refresh);
}

void ResultsBrowser::refresh() {
    // Cleared first, so a change that arrives during the refresh can schedule another.
    m_refreshPending = false;
    if (m_model)
        setSource(m_model->session()->run(), m_model->session()->analyzed()->values(),
                  m_model->session()->folders());
    else
        setSource(std::nullopt, {}, {});
}

void ResultsBrowser::unsort() {
    if (m_model)
        m_model->history()->undoCurrent();
}

void ResultsBrowser::revealOutput() {
    if (m_model)
        m_model->desktop()->revealOutput();
}

void ResultsBrowser::revealFile(qint64 id) {
    if (m_model)
        m_model->desktop()->revealFile(id);
}

void ResultsBrowser::setQuery(const QString& query) {
    if (query == m_query)
        return;
    m_query = query;
    rematch();
    emit queryChanged();
    // Neither the number nor the order of rows depends on the query, so telling views to reread
    // them is enough and no reset is needed. An empty list has no last row to name.
    if (!m_lines.empty())
        emit dataChanged(index(0), index(int(m_lines.size()) - 1));
}

QString ResultsBrowser::focus() const {
    return m_focus ? QString::fromStdString(m_focus->key()) : QString();
}

void ResultsBrowser::setFocus(const QString& key) {
    std::optional<Category> focus;
    // An empty key lifts the focus and brings all folders back.
    if (!key.isEmpty())
        focus = Category::fromKey(key.toStdString());
    if (focus == m_focus)
        return;
    m_focus = focus;
    rebuild();
    emit focusChanged();
}

QString ResultsBrowser::focusTitle() const {
    return m_focus ? QString::fromStdString(cardTitle(*m_focus)) + QStringLiteral(" \u2715")
                   : QString();
}

QString ResultsBrowser::nothingFound() const {
    // The count covers only the groups shown, so with a focus set a fitting file in another folder
    // does not suppress this text.
    if (m_query.isEmpty() || m_matchCount > 0)
        return {};
    return QStringLiteral("Nothing called \u201C") + m_query +
           QStringLiteral("\u201D in this shoot.");
}

void ResultsBrowser::chooseSuggestion(const QString& word) {
    // Choosing the active suggestion again clears the query.
    setQuery(word == m_query ? QString() : word);
}

void ResultsBrowser::rebuild() {
    beginResetModel();
    m_groups = sections(m_run ? m_run->files : m_analyzed, m_folders, m_focus);
    m_lines.clear();
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        // A header line is marked by first = -1 and holds no files.
        m_lines.push_back({int(g), -1, 0});
        const int n = int(m_groups[g].files.size());
        // Five files give the lines (0, 2), (2, 2) and (4, 1), each as first index and count.
        for (int first = 0; first < n; first += 2)
            m_lines.push_back({int(g), first, std::min(2, n - first)});
    }
    // Must come before endResetModel(): views may read data() as soon as the reset ends, and it
    // looks up m_matched by the new groups.
    rematch();
    endResetModel();
}

void ResultsBrowser::rematch() {
    const int before = m_matchCount;
    const bool wasEmpty = nothingFound().isEmpty();
    // Starts with one empty list per group, filled below in file order, so m_matched[g][i] always
    // speaks of m_groups[g].files[i].
    m_matched.assign(m_groups.size(), {});
    m_matchCount = 0;
    for (std::size_t g = 0; g < m_groups.size(); ++g) {
        for (const SortedFile& file : m_groups[g].files) {
            bool hit = matches(file, m_query);
            m_matched[g].push_back(hit);
            m_matchCount += hit ? 1 : 0;
        }
    }
    if (before != m_matchCount || wasEmpty != nothingFound().isEmpty())
        emit matchesChanged();
    else if (!m_query.isEmpty())
        emit matchesChanged(); // the quoted query changed
}

QVariantMap ResultsBrowser::fileEntry(const SortedFile& file, bool matched) const {
    const QString name = FileRow::newName(file);
    // The mark is sought in the new name only, while `matched` may come from the file's words, so
    // an entry can have full opacity and nothing marked.
    const FileRow::Highlight mark = FileRow::highlight(name, m_query);
    return {
        {QStringLiteral("id"), QVariant::fromValue<qint64>(file.id)},
        {QStringLiteral("newName"), name},
        {QStringLiteral("oldName"), FileRow::oldName(file)},
        {QStringLiteral("markStart"), QVariant::fromValue<qint64>(mark.start)},
        {QStringLiteral("markLength"), QVariant::fromValue<qint64>(mark.length)},
        {QStringLiteral("lit"), FileRow::litByQuery(name, m_query)},
        {QStringLiteral("opacity"), matched ? 1.0 : 0.2},
        {QStringLiteral("kind"),
         QString::fromUtf8(rawValue(file.kind).data(), qsizetype(rawValue(file.kind).size()))},
        {QStringLiteral("dragText"), FileRow::dragText(file.id)},
        {QStringLiteral("hasThumb"), m_model && m_model->session()->thumbs().contains(file.id)},
    };
}

// Searches only the groups shown, so an id hidden by the focus gives an empty map just like an
// unknown one.
QVariantMap ResultsBrowser::file(qint64 id) const {
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        for (std::size_t i = 0; i < m_groups[g].files.size(); ++i)
            if (m_groups[g].files[i].id == id)
                return fileEntry(m_groups[g].files[i], m_matched[g][i]);
    return {};
}

int ResultsBrowser::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant ResultsBrowser::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_lines.size()))
        return {};
    const Line& line = m_lines[std::size_t(index.row())];
    const Group& group = m_groups[std::size_t(line.group)];
    const bool header = line.first < 0;
    switch (role) {
    case KindRole:
        return header ? QStringLiteral("header") : QStringLiteral("files");
    case TitleRole:
        return header ? headerText(group) : QString();
    case CardRole:
        return QString::fromStdString(group.card.key());
    case HeaderOpacityRole:
        // Headers dim as soon as there is a query, whether or not their group has a match.
        return m_query.isEmpty() ? 1.0 : 0.4;
    case FilesRole: {
        QVariantList files;
        // For a header the condition fails at once, so its -1 is never used as an index.
        for (int i = line.first; !header && i < line.first + line.count; ++i)
            files.push_back(fileEntry(group.files[std::size_t(i)],
                                      m_matched[std::size_t(line.group)][std::size_t(i)]));
        return files;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> ResultsBrowser::roleNames() const {
    // QML delegates bind to these names, so changing one breaks the bindings that use it.
    return {{KindRole, "kind"},
            {TitleRole, "title"},
            {CardRole, "card"},
            {HeaderOpacityRole, "headerOpacity"},
            {FilesRole, "files"}};
}

} // namespace quorrel
