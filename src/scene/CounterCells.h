#pragma once

#include <QAbstractListModel>
#include <QLocale>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace quorrel {

// The list models' base classes described to QML's tooling, which Qt 6.4's own type
// descriptions leave out, so that a model made in QML resolves.
struct AbstractItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};
struct AbstractListModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractListModel)
    QML_ANONYMOUS
};

// The two texts of one counter place that take turns (see CounterCells), and how far its last
// change has rolled, read by its delegate as properties of an object rather than as roles: a role
// declared in QML holds a new character as a string made in the QML engine's heap, where every
// change of a ticking count would add to what its garbage collector has to sweep.
class CounterTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a counter's cells make their texts")
    Q_PROPERTY(QString even READ even NOTIFY evenChanged FINAL)
    Q_PROPERTY(QString odd READ odd NOTIFY oddChanged FINAL)
    // 0 when a new character has just come, 1 once it rests, eased out.
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged FINAL)
    Q_PROPERTY(bool rolling READ rolling NOTIFY rollingChanged FINAL)

public:
    using QObject::QObject;

    QString even() const { return m_even; }
    QString odd() const { return m_odd; }
    double progress() const { return m_progress; }
    bool rolling() const { return m_rolling; }
    // Announces only what changed.
    void set(const QString& even, const QString& odd);
    void setRoll(double progress, bool rolling);

signals:
    void evenChanged();
    void oddChanged();
    void progressChanged();
    void rollingChanged();

private:
    QString m_even;
    QString m_odd;
    double m_progress = 1;
    bool m_rolling = false;
};

// The character cells of a counter's number, left to right, as a list model for its delegates:
// the locale's integer text split into digit groups (SceneCount), one row per character, each
// row keeping its place counted from the right. A new value changes only the rows whose
// character changed (the old character becomes `leaving` and `rolls` counts up, so that the cell
// can roll it out) and inserts or removes rows on the left for leading characters that come or
// go; rows that stay the same are not announced, and nothing is made anew. Made in QML, it
// takes the value it is first given as it stands, without anything rolling. A place whose
// character changes rolls from the start over `rollDuration` milliseconds, unless the counter
// is not `animated`: the cells move every rolling place's progress on one clock of Qt's
// animation timer, in step with the window's frames, so that a change starts no animation of
// its own. Main thread only.
class CounterCells : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(bool animated READ animated WRITE setAnimated NOTIFY animatedChanged)
    Q_PROPERTY(int rollDuration READ rollDuration WRITE setRollDuration NOTIFY rollDurationChanged)

public:
    enum Role {
        characterRole = Qt::UserRole + 1,
        leavingRole, // the character shown before the last change ("" for none yet)
        rollsRole,   // how many times the character changed since the row came
        // The place's CounterTexts: two texts taking turns, the character after an even number
        // of rolls and the one leaving after an odd number, and the other way round, so that a
        // change sets only one of them.
        textsRole,
        placeRole,       // counted from the right, from 0
        startsGroupRole, // the first character of a digit group other than the leftmost
    };

    explicit CounterCells(QObject* parent = nullptr);
    // With a locale of its own (tests); the default follows the current locale.
    CounterCells(const QLocale& locale, QObject* parent = nullptr);

    ~CounterCells() override;

    int value() const { return m_value; }
    void setValue(int value);
    bool animated() const { return m_animated; }
    // Not animated, every place rests at once.
    void setAnimated(bool animated);
    int rollDuration() const { return m_rollDuration; }
    void setRollDuration(int milliseconds);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

signals:
    void valueChanged();
    void animatedChanged();
    void rollDurationChanged();

private:
    class RollClock;

    struct Cell {
        QString character;
        QString leaving;
        int rolls = 0;
        bool startsGroup = false;
        // Made for the rows of the model, and let go of when a row goes.
        CounterTexts* texts = nullptr;
        // When its last roll started on the clock, in milliseconds; none while it rests.
        std::optional<int> rollStart;
    };

    // The cells of a value, left to right, with nothing leaving and no texts made.
    std::vector<Cell> cellsOf(int value) const;
    // Gives a row's cell its texts object, or brings the one it has up to date.
    void showTexts(Cell& cell);
    // Starts a cell's roll anew, or rests it when not animated.
    void roll(Cell& cell);
    // Moves every rolling cell to the clock's time, and stops the clock once none rolls.
    void advance();

    QLocale m_locale;
    int m_value = 0;
    // False while QML sets the first values.
    bool m_complete = true;
    bool m_animated = true;
    int m_rollDuration = 200;
    std::vector<Cell> m_cells;
    std::unique_ptr<RollClock> m_clock;
};

} // namespace quorrel
