/*
 * Computes where everything in a scene frame goes. make() sizes the blob and the columns, sorts
 * the cards into groups, then uses cardGrid() for trial fills: first to pick the slots per row,
 * then to grant extra rows one at a time while the columns still end above the bottom limit. The
 * duplicates card is placed relative to the blob, outside that grid. slotPosition() reads the
 * finished maps, and its offsets must match the paddings in slotSide() and the card heights.
 */
#include "scene/SceneLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quorrel {

namespace {

// The order must match the indexes groupOf() returns, and make() relies on photos and videos being
// the first two. Plan spans are looked up by this same text.
constexpr std::array<std::string_view, 4> groupNames = {"Photos", "Videos", "Audio", "Files"};

// Which column group holds a card: 0 photos, 1 videos, 2 audio, 3 files; -1 for duplicates.
int groupOf(const Category& card) {
    switch (card.which()) {
    case Category::Case::theme:
    case Category::Case::custom:
    case Category::Case::screenshots:
        return 0;
    case Category::Case::video:
        return 1;
    case Category::Case::music:
    case Category::Case::sounds:
        return 2;
    case Category::Case::files:
        return 3;
    case Category::Case::duplicates:
        return -1;
    }
    return -1;
}

// A row has 10 points of padding at each side and 3 between slots: width 200 with 6 per row gives
// (200 - 20 - 15) / 6 = 27.5.
double slotSide(double width, int perRow) {
    return (width - 20 - 3.0 * (perRow - 1)) / perRow;
}

// The columns a group occupies: its span within the columns, else every column.
std::vector<int> groupColumns(std::string_view name,
                              const std::map<std::string, std::vector<int>>& spans, int columns) {
    std::vector<int> result;
    auto span = spans.find(std::string(name));
    if (span != spans.end())
        for (int index : span->second)
            if (index >= 0 && index < columns)
                result.push_back(index);
    // With 2 columns, a span {1, 5} gives {1} and a span {5} gives both columns; the result stays
    // empty only when there are no columns.
    if (result.empty())
        for (int index = 0; index < columns; ++index)
            result.push_back(index);
    return result;
}

} // namespace

SceneLayout::Grid SceneLayout::cardGrid(int columns, const std::vector<Group>& groups,
                                        const std::map<std::string, std::vector<int>>& spans,
                                        const std::vector<double>& lefts, double topY, double width,
                                        int perRow) {
    Grid grid;
    std::vector<double> running(static_cast<std::size_t>(std::max(columns, 0)), topY);
    double side = slotSide(width, perRow);
    for (const Group& group : groups) {
        std::vector<int> own = groupColumns(group.name, spans, columns);
        if (own.empty())
            continue;
        // The group starts below the lowest of its columns, so its caption and first cards clear
        // earlier groups and line up.
        double y0 = 0;
        for (int c : own)
            y0 = std::max(y0, running[c]);
        grid.labels.push_back(
            {std::string(group.name),
             {lefts[own.front()] + 34, y0 + 9},
             group.cards.empty() ? std::nullopt : std::optional<Category>(group.cards[0])});
        std::vector<double> cursor(own.size(), y0 + 22);
        for (std::size_t j = 0; j < group.cards.size(); ++j) {
            // Cards are dealt round robin: with two columns, cards 0 and 2 stack in the first, 1
            // and 3 in the second.
            std::size_t slot = j % own.size();
            int rows = std::max(group.rows[j], 1);
            // There are 30 points above the slots and 7 below, which with the last row's gap of 3
            // leaves 10; one row of side 27.5 is 67.5 high.
            double h = rows * (side + 3) + 37;
            grid.frames.push_back({group.cards[j], {lefts[own[slot]], cursor[slot], width, h}});
            cursor[slot] += h + 10;
        }
        for (std::size_t i = 0; i < own.size(); ++i)
            running[own[i]] = cursor[i] + 4;
    }
    // Takes off the 10 added after a card and the 4 after a group, leaving the card's own lower
    // edge: 287.5 becomes 273.5 for a card 67.5 high at y 206.
    grid.bottom =
        running.empty() ? topY - 14 : *std::max_element(running.begin(), running.end()) - 14;
    return grid;
}

SceneLayout SceneLayout::make(SceneSize size, int tiles, const std::vector<Category>& cardList,
                              const std::unordered_map<Category, int>& cardTiles, bool settled,
                              const Plan& plan) {
    const double W = size.width;
    const double H = size.height;
    const double B = settled ? 96 : 20;
    const double f = 0.4 * W;
    const bool closeUp = plan.style == SceneStyle::closeUp;
    const int C = std::max(plan.columns, 1);
    const bool hasSpans = !plan.spans.empty();

    SceneLayout layout;
    layout.size = size;
    // Side of a square with an equal share of the blob's disc, per unit of radius: 100 tiles at
    // radius 150 give 26.6, and 1.35 times that is 35.9 before clamping.
    double tileProduct = std::sqrt(std::numbers::pi / std::max(tiles, 1));
    double width = 0;
    std::vector<double> lefts(static_cast<std::size_t>(C));
    double r = 0;
    if (closeUp) {
        layout.blobCenter = {28 + (f - 28) / 2, top + 0.43 * (H - top - B)};
        r = std::max(std::min((f - 56) / 2, 0.37 * (H - top - B)), 60.0);
        layout.blobTile = std::clamp(1.35 * r * tileProduct, 13.0, 64.0);
        width = (W - f - 16 - 24 - 12.0 * (C - 1)) / C;
        for (int i = 0; i < C; ++i)
            lefts[i] = f + 16 + i * (width + 12);
    } else {
        layout.blobCenter = {W / 2, top + 0.44 * (H - 204)};
        r = std::max(std::min({f / 2 - 6, 0.42 * (H - 204), 0.31 * H}), 60.0);
        layout.blobTile = std::clamp(1.35 * r * tileProduct, 34.0, 40.0);
        // The first k columns go left of the blob and the rest right: a view 1000 wide with 4
        // columns gets columns 124 wide at x 24, 160, 716 and 852.
        int k = std::max(C / 2, 1);
        double L = (W - f) / 2;
        width = (L - 24 - 16 - 12.0 * (k - 1)) / k;
        for (int i = 0; i < C; ++i)
            lefts[i] = i < k ? 24 + i * (width + 12) : L + f + 16 + (i - k) * (width + 12);
    }
    layout.blobRadius = r;

    // Groups: the cards in card-list order, kept when they hold a card or are always shown.
    std::array<Group, 4> all;
    for (std::size_t g = 0; g < all.size(); ++g)
        all[g].name = groupNames[g];
    for (const Category& card : cardList) {
        int g = groupOf(card);
        if (g < 0)
            continue;
        all[g].cards.push_back(card);
        all[g].rows.push_back(1);
        all[g].frozen.push_back(false);
    }
    std::vector<Group> groups;
    for (std::size_t g = 0; g < all.size(); ++g) {
        // Photos and Videos then keep their captions even without a card.
        bool alwaysShown = !closeUp && hasSpans && g < 2;
        if (!all[g].cards.empty() || alwaysShown)
            groups.push_back(std::move(all[g]));
    }

    const double A = H - B;
    auto fill = [&](int cardsPerRow) {
        return cardGrid(C, groups, plan.spans, lefts, top, width, cardsPerRow);
    };
    // A higher P shrinks the slots and so the one-row cards; 9 is kept even if the columns still
    // overflow.
    int P = 6;
    while (P < 9 && fill(P).bottom > A)
        ++P;

    // Frozen photo cards stay at one row however many tiles they hold.
    if (!closeUp && !groups.empty() && hasSpans)
        for (Group& group : groups)
            if (group.name == groupNames[0])
                std::fill(group.frozen.begin(), group.frozen.end(), true);

    auto tilesOf = [&](const Category& card) {
        auto found = cardTiles.find(card);
        return found == cardTiles.end() ? 0 : found->second;
    };
    // Each pass gives a row to the card with the largest shortfall or freezes that card, so the
    // loop ends. With P = 6 and one row each, 20 tiles fall short by 2.33 and 13 by 1.17, so the
    // first card is served first; equal shortfalls go to the lower folder name.
    for (;;) {
        Group* bestGroup = nullptr;
        std::size_t best = 0;
        double bestDeficit = 0;
        for (Group& group : groups)
            for (std::size_t j = 0; j < group.cards.size(); ++j) {
                if (group.frozen[j])
                    continue;
                int t = tilesOf(group.cards[j]);
                int need = (t + P - 1) / P;
                if (group.rows[j] >= need)
                    continue;
                double deficit = static_cast<double>(t) / P - group.rows[j];
                bool better = bestGroup == nullptr || deficit > bestDeficit ||
                              (deficit == bestDeficit &&
                               group.cards[j].folderName() < bestGroup->cards[best].folderName());
                if (better) {
                    bestGroup = &group;
                    best = j;
                    bestDeficit = deficit;
                }
            }
        if (bestGroup == nullptr)
            break;
        bestGroup->rows[best] += 1;
        // Freezing is final because rows only grow: a row that does not fit now cannot fit later.
        if (fill(P).bottom > A) {
            bestGroup->rows[best] -= 1;
            bestGroup->frozen[best] = true;
        }
    }

    Grid grid = fill(P);
    layout.labels = std::move(grid.labels);
    double side = slotSide(width, P);
    for (const Group& group : groups)
        for (std::size_t j = 0; j < group.cards.size(); ++j) {
            layout.thumb[group.cards[j]] = side;
            layout.perRow[group.cards[j]] = P;
            layout.maxRows[group.cards[j]] = std::max(group.rows[j], 1);
        }
    for (auto& [card, frame] : grid.frames)
        layout.cards[card] = frame;

    const Category duplicates = Category::duplicates();
    if (std::find(cardList.begin(), cardList.end(), duplicates) != cardList.end()) {
        const int D = closeUp ? 8 : 10;
        const int m = (!closeUp && !settled) ? 1 : 2;
        int t = tilesOf(duplicates);
        int need = (t + D - 1) / D;
        // An empty card still gets one row, and tiles beyond the limit add none: 20 tiles at D = 8
        // need 3 rows but get 2.
        int rows = need == 0 ? 1 : std::min(m, need);
        double dupWidth = std::min(f - 56, 1.9 * r);
        double dupSide = (dupWidth - 20 - (3.0 * D - 3)) / D;
        double height = rows * (dupSide + 3) + 37;
        double y = 0;
        const ScenePoint c = layout.blobCenter;
        // Outside the close-up style the card moves up, over the blob if need be, to end 8 above
        // the column limit when settled and 20 above the view's bottom otherwise.
        if (!closeUp)
            y = settled ? std::min(A - height - 8, c.y + r / 2)
                        : std::min(H - 20 - height, c.y + r + 8);
        else
            y = settled ? c.y - height / 2 : c.y + r + 18;
        layout.cards[duplicates] = {c.x - dupWidth / 2, y, dupWidth, height};
        layout.thumb[duplicates] = dupSide;
        layout.perRow[duplicates] = D;
        layout.maxRows[duplicates] = m;
    }
    return layout;
}

std::optional<SceneLayout::Slot> SceneLayout::slotPosition(const Category& card, int slot) const {
    auto frame = cards.find(card);
    auto side = thumb.find(card);
    auto row = perRow.find(card);
    auto rows = maxRows.find(card);
    if (frame == cards.end() || side == thumb.end() || row == perRow.end() || rows == maxRows.end())
        return std::nullopt;
    if (slot < 0 || row->second <= 0 || slot >= row->second * rows->second)
        return std::nullopt;
    int column = slot % row->second;
    int line = slot / row->second;
    double s = side->second;
    return Slot{{frame->second.x + 10 + column * (s + 3) + s / 2,
                 frame->second.y + 30 + line * (s + 3) + s / 2},
                s};
}

} // namespace quorrel
