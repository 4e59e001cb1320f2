#pragma once

#include "app/SceneViewLogic.h"
#include "app/StatusSentence.h"
#include "scene/SceneCardModel.h"
#include "scene/SceneEngine.h"
#include "scene/SceneEngineObject.h"
#include "scene/SceneFrame.h"
#include "scene/SceneLayout.h"
#include "scene/SceneStyleEnum.h"

#include <QPointF>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quorrel {

class AppModel;

// The sort scene's driver inside the window: owns the one SceneEngine (with its pictures and
// sounds), follows the sort session (items, analysed and refined files, the phase) and the view
// settings, and runs the frame loop on the window's animation timeline (after animating, before
// rendering) for as long as something moves or a drag is over the window. Each frame reads the
// steady clock once, makes the layout, steps the engine, publishes the frame (`frame` and
// `frameTime` change, the card model's changed roles are announced), then lands, completes and ends
// the sort. QML draws from what it publishes; C++ items read `engine()` and `layout()` on
// `frameAdvanced`. Main thread only.
class SceneController : public QQuickItem, public SceneFrame {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString stage READ stage NOTIFY stageChanged)
    Q_PROPERTY(int frame READ frame NOTIFY frameAdvanced)
    Q_PROPERTY(double frameTime READ frameTime NOTIFY frameAdvanced)
    Q_PROPERTY(double endBlur READ endBlur NOTIFY frameAdvanced)
    Q_PROPERTY(bool showsEndLine READ showsEndLine NOTIFY frameAdvanced)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(bool targeted READ targeted WRITE setTargeted NOTIFY targetedChanged)
    Q_PROPERTY(bool showList READ showList WRITE setShowList NOTIFY showListChanged)
    Q_PROPERTY(QString focusKey READ focusKey WRITE setFocusKey NOTIFY focusChanged)
    Q_PROPERTY(QString hoveredKey READ hoveredKey NOTIFY hoverChanged)
    Q_PROPERTY(QString peekName READ peekName NOTIFY frameAdvanced)
    Q_PROPERTY(QPointF peekCenter READ peekCenter NOTIFY frameAdvanced)
    Q_PROPERTY(QPointF blobCenter READ blobCenter NOTIFY frameAdvanced)
    Q_PROPERTY(double blobRadius READ blobRadius NOTIFY frameAdvanced)
    // Where the captions under the blob hang from: the duplicates card's bottom edge when the
    // layout holds that card, else the blob's bottom.
    Q_PROPERTY(double captionTop READ captionTop NOTIFY frameAdvanced)
    // The column captions, the totals and the new names below change only when their values do:
    // a Repeater given a new list makes its delegates anew.
    Q_PROPERTY(QVariantList labels READ labels NOTIFY labelsChanged)
    Q_PROPERTY(QVariantMap totals READ totals NOTIFY totalsChanged)
    Q_PROPERTY(quorrel::SceneStyleEnum::Value planStyle READ planStyle NOTIFY frameAdvanced)
    // The cards the scene shows, with their values in this frame.
    Q_PROPERTY(quorrel::SceneCardModel* cardModel READ cardModel CONSTANT)
    // The new names shown over re-named tiles: "text", "x" (the slot's centre), "top" (the
    // slot's top edge), "opacity".
    Q_PROPERTY(QVariantList newNames READ newNames NOTIFY newNamesChanged)
    // The status pill: whether its dot pulses (its sentence is statusText()).
    Q_PROPERTY(bool statusBusy READ statusBusy NOTIFY frameAdvanced)
public:
    explicit SceneController(QQuickItem* parent = nullptr);
    ~SceneController() override;

    QString stage() const;
    int frame() const { return m_frame; }
    double frameTime() const override { return m_frameTime; }
    double endBlur() const;
    bool showsEndLine() const;
    bool reduceMotion() const { return m_logic->systemReduceMotion; }
    void setReduceMotion(bool on);
    bool targeted() const { return m_logic->targeted; }
    void setTargeted(bool on);
    bool showList() const { return m_logic->showList; }
    void setShowList(bool on);
    QString focusKey() const;
    void setFocusKey(const QString& key);
    QString hoveredKey() const;
    QString peekName() const;
    QPointF peekCenter() const;
    QPointF blobCenter() const;
    double blobRadius() const { return m_layout.blobRadius; }
    double captionTop() const;
    QVariantList labels() const { return m_labels; }
    QVariantMap totals() const { return m_totals; }
    SceneStyleEnum::Value planStyle() const;
    SceneCardModel* cardModel() { return &m_cards; }
    QVariantList newNames() const { return m_newNames; }
    bool statusBusy() const;

    // The status pill's sentence now.
    Q_INVOKABLE QString statusText() const;
    // The end line of this sort at `t` seconds of its own clock: "line1", "line2" (the shown
    // characters), "word" (the coloured part of line 2 in the bubble style), "caret1", "caret2",
    // "caretOpacity".
    Q_INVOKABLE QVariantMap endLine(double t) const;

    const SceneEngine& engine() const override { return m_scene->engine(); }
    SceneEngine& engine() { return m_scene->engine(); }
    const SceneLayout& layout() const override { return m_layout; }
    SceneViewLogic& logic() { return *m_logic; }
    // Puts a new scene model on other time sources or pictures (tests); only before the first
    // scene starts. The view's settings carry over.
    void useSeams(SceneEngineObject::Seams seams);

    Q_INVOKABLE void pointerMoved(double x, double y);
    Q_INVOKABLE void pointerLeft();
    // A drop of folders from the file manager: the drop's URLs (file URLs are kept).
    Q_INVOKABLE bool dropUrls(const QList<QUrl>& urls, double x, double y);
    // A drop of texts (file ids) on the card `key`.
    Q_INVOKABLE bool dropOnCard(const QStringList& texts, const QString& key);
    Q_INVOKABLE void openCard(const QString& key);
    // Keeps the frames running for `seconds` (hover effects).
    Q_INVOKABLE void keepLive(double seconds);

signals:
    void stageChanged();
    void frameAdvanced();
    void reduceMotionChanged();
    void targetedChanged();
    void showListChanged();
    void focusChanged();
    void hoverChanged();
    void labelsChanged();
    void totalsChanged();
    void newNamesChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& next, const QRectF& previous) override;

private:
    class State;

    StatusSentence statusSentence() const;
    // The Sounds setting; off without an application state.
    bool soundsOn() const;

    void makeScene(SceneEngineObject::Seams seams);
    void connectModel();
    void onFrame();
    // The frame's cards with their hover lift and fan.
    std::vector<SceneCardModel::Card> frameCards() const;
    // The frame's captions, totals and new names, published when they differ from the last.
    void publishTexts();
    QVariantList frameLabels() const;
    QVariantMap frameTotals() const;
    QVariantList frameNewNames() const;
    void wake();
    void stageMoved();
    void hoverMaybeChanged(const std::optional<Category>& before);

    AppModel* m_model = nullptr;
    SceneEngineObject* m_scene = nullptr; // owned as a child
    SceneEngine* m_engine = nullptr;
    std::unique_ptr<State> m_state;
    std::unique_ptr<SceneViewLogic> m_logic;
    SceneLayout m_layout;
    QMetaObject::Connection m_frames;
    // Something changed or moves since the last frame: the next window frame is the scene's.
    bool m_frameWanted = true;
    int m_frame = 0;
    double m_frameTime = 0;
    int m_analyzedCount = 0;
    SceneCardModel m_cards{this};
    QVariantList m_labels;
    QVariantMap m_totals;
    QVariantList m_newNames;
};

} // namespace quorrel
