/*
 * Keeps a number as rows of single characters and turns a new value into changes of just the rows
 * that differ. The value is cut into cells, these are matched to the old ones from the right, and
 * a cell whose character changed swaps its texts and starts a roll. The rolls share one clock,
 * which starts with the first of them, moves their progress on its ticks and stops when none is
 * left. Between classBegin() and componentComplete() a value is only stored; the rows are then
 * built in one reset.
 */
#include "scene/CounterCells.h"

#include "scene/SceneCount.h"

#include <QAbstractAnimation>

#include <algorithm>

namespace quorrel {

// A clock on Qt's animation timer that runs while a place rolls: each of its ticks moves the
// rolling places of its cells.
class CounterCells::RollClock : public QAbstractAnimation {
public:
    explicit RollClock(CounterCells& cells) : m_cells(cells) {}
    // Qt takes -1 as an undefined duration, so the clock never ends by itself and advance() has to
    // stop it.
    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override { m_cells.advance(); }

private:
    CounterCells& m_cells;
};

CounterCells::CounterCells(QObject* parent) : CounterCells(QLocale(), parent) {}

// Defined here because the unique_ptr needs the complete RollClock to delete it, and the header
// only declares that class.
CounterCells::~CounterCells() = default;

void CounterTexts::setRoll(double progress, bool rolling) {
    if (progress != m_progress) {
        m_progress = progress;
        emit progressChanged();
    }
    if (rolling != m_rolling) {
        m_rolling = rolling;
        emit rollingChanged();
    }
}

void CounterTexts::set(const QString& even, const QString& odd) {
    if (even != m_even) {
        m_even = even;
        emit evenChanged();
    }
    if (odd != m_odd) {
        m_odd = odd;
        emit oddChanged();
    }
}

// cellsOf() reads m_locale, so m_locale must stay declared before m_cells.
CounterCells::CounterCells(const QLocale& locale, QObject* parent)
    : QAbstractListModel(parent), m_locale(locale), m_cells(cellsOf(0)),
      m_clock(std::make_unique<RollClock>(*this)) {
    for (Cell& cell : m_cells)
        showTexts(cell);
}

// The parity of `rolls` says which text holds the current character. A new "9" has rolls 0, with
// "9" in even and nothing in odd; when "0" replaces it, rolls is 1, even keeps "9" as the leaving
// text and only odd is set.
void CounterCells::showTexts(Cell& cell) {
    if (!cell.texts)
        cell.texts = new CounterTexts(this);
    const bool even = cell.rolls % 2 == 0;
    cell.texts->set(even ? cell.character : cell.leaving, even ? cell.leaving : cell.character);
}

void CounterCells::roll(Cell& cell) {
    if (!m_animated || m_rollDuration <= 0) {
        cell.rollStart.reset();
        cell.texts->setRoll(1, false);
        return;
    }
    cell.texts->setRoll(0, true);
    if (m_clock->state() == QAbstractAnimation::Running) {
        cell.rollStart = m_clock->currentTime();
        return;
    }
    // Starting the clock moves its cells to its time 0 at once.
    cell.rollStart = 0;
    // rollStart has to be set before this, or that first tick would find nothing rolling and stop
    // the clock again.
    m_clock->start();
}

void CounterCells::advance() {
    const int now = m_clock->currentTime();
    bool rolling = false;
    for (Cell& cell : m_cells) {
        if (!cell.rollStart)
            continue;
        // A roll started at 100 with duration 200 has t = 0.25 at time 150, and its progress is 1
        // - 0.75 * 0.75 = 0.4375. The lower bound of 1 avoids a division by zero if the duration
        // is set to 0 during a roll.
        const double t = double(now - *cell.rollStart) / std::max(m_rollDuration, 1);
        if (t >= 1 || !m_animated) {
            cell.rollStart.reset();
            cell.texts->setRoll(1, false);
            continue;
        }
        const double left = 1 - std::max(t, 0.0);
        cell.texts->setRoll(1 - left * left, true);
        rolling = true;
    }
    if (!rolling)
        m_clock->stop();
}

void CounterCells::setAnimated(bool animated) {
    if (animated == m_animated)
        return;
    m_animated = animated;
    // m_animated is already false here, so this pass rests the rolling cells and stops the clock
    // without waiting for a tick.
    if (!animated && m_clock->state() == QAbstractAnimation::Running)
        advance();
    emit animatedChanged();
}

void CounterCells::setRollDuration(int milliseconds) {
    if (milliseconds == m_rollDuration)
        return;
    // Rolls under way use the new duration from their next tick: 50 ms into a roll, going from 200
    // to 100 moves t from 0.25 to 0.5.
    m_rollDuration = milliseconds;
    emit rollDurationChanged();
}

std::vector<CounterCells::Cell> CounterCells::cellsOf(int value) const {
    std::vector<Cell> cells;
    const QStringList groups = SceneCount::groups(value, m_locale);
    for (const QString& group : groups)
        for (qsizetype i = 0; i < group.size();) {
            // A character outside the basic plane is one cell.
            const qsizetype length = group[i].isHighSurrogate() && i + 1 < group.size() ? 2 : 1;
            // Groups "12" and "345" give five cells, of which only "3" starts a group, since the
            // leftmost group is not marked.
            cells.push_back({group.mid(i, length), {}, 0, i == 0 && !cells.empty(), nullptr, {}});
            i += length;
        }
    return cells;
}

void CounterCells::classBegin() {
    m_complete = false;
}

void CounterCells::componentComplete() {
    m_complete = true;
    beginResetModel();
    // Deleted later rather than now, as delegates may still hold these objects until the reset is
    // through.
    for (const Cell& cell : m_cells)
        cell.texts->deleteLater();
    m_cells = cellsOf(m_value);
    for (Cell& cell : m_cells)
        showTexts(cell);
    endResetModel();
}

void CounterCells::setValue(int value) {
    if (value == m_value)
        return;
    m_value = value;
    if (!m_complete) {
        emit valueChanged();
        return;
    }
    std::vector<Cell> next = cellsOf(value);
    const auto size = [](const std::vector<Cell>& cells) {
        return static_cast<int>(cells.size());
    };
    // Rows keep their places from the right: leading rows come or go on the left.
    if (size(next) > size(m_cells)) {
        const int added = size(next) - size(m_cells);
        beginInsertRows({}, 0, added - 1);
        m_cells.insert(m_cells.begin(), next.begin(), next.begin() + added);
        // The texts must exist before endInsertRows(), when views may make delegates that read
        // them. New rows come at rest: from 99 to 100 the "1" just appears while both nines roll.
        for (int row = 0; row < added; ++row)
            showTexts(m_cells[static_cast<std::size_t>(row)]);
        endInsertRows();
    } else if (size(next) < size(m_cells)) {
        beginRemoveRows({}, 0, size(m_cells) - size(next) - 1);
        const auto gone = m_cells.begin() + (size(m_cells) - size(next));
        // The delegates of the rows that go may still read their texts until they are gone.
        for (auto cell = m_cells.begin(); cell != gone; ++cell)
            cell->texts->deleteLater();
        m_cells.erase(m_cells.begin(), gone);
        endRemoveRows();
    }
    // Both lists now have the same length, so equal indexes mean the same place. Rows just
    // inserted equal their counterparts and are passed over.
    for (int row = 0; row < size(m_cells); ++row) {
        Cell& cell = m_cells[static_cast<std::size_t>(row)];
        const Cell& now = next[static_cast<std::size_t>(row)];
        QList<int> roles;
        if (cell.character != now.character) {
            // The old character is saved before it is overwritten, and `rolls` goes up before
            // showTexts(), which picks the text to change by its parity.
            cell.leaving = cell.character;
            cell.character = now.character;
            cell.rolls += 1;
            // Of the two turn-taking texts, only the one taking the new character changes.
            showTexts(cell);
            roll(cell);
            // textsRole is left out because the row keeps the same object, which announces its own
            // changes.
            roles = {characterRole, leavingRole, rollsRole};
        }
        if (cell.startsGroup != now.startsGroup) {
            cell.startsGroup = now.startsGroup;
            roles.append(startsGroupRole);
        }
        if (!roles.isEmpty())
            emit dataChanged(index(row), index(row), roles);
    }
    emit valueChanged();
}

int CounterCells::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_cells.size());
}

QVariant CounterCells::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(m_cells.size()))
        return {};
    const Cell& cell = m_cells[static_cast<std::size_t>(index.row())];
    switch (role) {
    case characterRole:
        return cell.character;
    case leavingRole:
        return cell.leaving;
    case rollsRole:
        return cell.rolls;
    case textsRole:
        return QVariant::fromValue(static_cast<QObject*>(cell.texts));
    // Rows added on the left leave this unchanged: row 0 of 3 is place 2, and as row 1 of 4 it is
    // still place 2. So no change of place is announced.
    case placeRole:
        return static_cast<int>(m_cells.size()) - 1 - index.row();
    case startsGroupRole:
        return cell.startsGroup;
    default:
        return {};
    }
}

QHash<int, QByteArray> CounterCells::roleNames() const {
    return {{characterRole, "character"}, {leavingRole, "leaving"},
            {rollsRole, "rolls"},         {textsRole, "texts"},
            {placeRole, "place"},         {startsGroupRole, "startsGroup"}};
}

} // namespace quorrel
