#pragma once

#include "catalogue/Category.h"
#include "scene/SceneGeometry.h"
#include "scene/SceneStyle.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quorrel {

// The geometry of one frame of the sort scene: the blob, one frame per card in columns grouped
// by kind ("Photos", "Videos", "Audio", "Files"), a caption per group, the duplicates card and
// the tile slots of every card. Made from scratch on every frame by `make`, a pure function;
// nothing is kept between frames. Any thread.
struct SceneLayout {
    // The column plan of one scene, chosen when it starts. A group with an entry in `spans`
    // occupies those columns (in that order), every other group all columns.
    struct Plan {
        SceneStyle style = SceneStyle::closeUp;
        int columns = 2;
        std::map<std::string, std::vector<int>> spans;
        bool operator==(const Plan&) const = default;
    };

    // A column group's caption: its name, its anchor point, its first card (none when empty).
    struct Label {
        std::string text;
        ScenePoint at;
        std::optional<Category> first;
        bool operator==(const Label&) const = default;
    };

    // One kept group as `cardGrid` deals it out: its cards in card-list order with their rows.
    struct Group {
        std::string_view name;
        std::vector<Category> cards;
        std::vector<int> rows;
        std::vector<bool> frozen;
    };

    // What filling the columns gives: the card frames in group order, the captions and the
    // bottom y of the lowest column.
    struct Grid {
        std::vector<std::pair<Category, SceneRect>> frames;
        std::vector<Label> labels;
        double bottom = 0;
    };

    // The y at which the columns start.
    static constexpr double top = 184;

    SceneSize size;
    ScenePoint blobCenter;
    double blobRadius = 0;
    double blobTile = 0;
    std::unordered_map<Category, SceneRect> cards;
    std::unordered_map<Category, double> thumb;
    std::unordered_map<Category, int> perRow;
    std::unordered_map<Category, int> maxRows;
    std::vector<Label> labels;

    // The layout for a view of `size` holding `tiles` tiles, the cards of `cardList` (in their
    // order) with `cardTiles` slots handed out per card; `settled` while the scene ends or is
    // done. A plan without a usable column is repaired: fewer than one column counts as one,
    // span indexes outside the columns are ignored, and a group left with none of its columns
    // occupies every column.
    static SceneLayout make(SceneSize size, int tiles, const std::vector<Category>& cardList,
                            const std::unordered_map<Category, int>& cardTiles, bool settled,
                            const Plan& plan);

    // Fills `columns` columns with left edges `lefts` and width `width`, starting at y `topY`,
    // with `perRow` slots per row.
    static Grid cardGrid(int columns, const std::vector<Group>& groups,
                         const std::map<std::string, std::vector<int>>& spans,
                         const std::vector<double>& lefts, double topY, double width, int perRow);

    // The centre and side of slot `slot` of the card; none when the card or its slot geometry
    // is unknown or the slot does not fit.
    struct Slot {
        ScenePoint center;
        double side = 0;
    };
    std::optional<Slot> slotPosition(const Category& card, int slot) const;
};

} // namespace quorrel
