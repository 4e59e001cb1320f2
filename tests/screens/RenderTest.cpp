#include "app/AppTestSupport.h"
#include "app/ResultsBrowser.h"
#include "kit/Palette.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Each screen rendered once without a display and probed at points computed from its own
// layout; the pictures are left in the build folder (screens-*.png) for a look.
namespace quorrel {
namespace {

// Close enough to a colour for antialiased rendering.
::testing::AssertionResult near(QColor got, QColor want, int tolerance = 12) {
    const int d = std::max({std::abs(got.red() - want.red()), std::abs(got.green() - want.green()),
                            std::abs(got.blue() - want.blue())});
    if (d <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << got.name().toStdString() << " is not " << want.name().toStdString();
}

class Stage {
public:
    // A model whose start components are installed when `installed`, else missing.
    explicit Stage(bool installed) {
        m_home = QDir(m_dir.path()).filePath("home").toStdString();
        std::filesystem::create_directories(std::filesystem::path(m_home) / "Downloads");
        qputenv("HOME", QByteArray::fromStdString(m_home));
        test::clearSettings();
        ModelManifest manifest;
        manifest.components = {test::component("clip", {"weights", "tokenizer"})};
        auto store = std::make_shared<ModelStore>(manifest, m_home + "/models");
        if (installed)
            test::markInstalled(*store, manifest.components[0]);
        m_model = std::make_unique<AppModel>(m_fakes.make(store, m_home));
        AppModel::setInstance(m_model.get());
        m_model->installImageProvider(m_engine);
    }
    ~Stage() {
        m_root.reset();
        AppModel::setInstance(nullptr);
    }

    AppModel& model() { return *m_model; }
    const std::string& home() const { return m_home; }

    QQuickItem* show(const QByteArray& qml, QSize size) {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Quorrel.App\n" + qml, QUrl());
        m_root.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!m_root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return nullptr;
        }
        m_window.resize(size);
        m_root->setParentItem(m_window.contentItem());
        m_root->setSize(size);
        m_window.setColor(Qt::white);
        m_window.show();
        return m_root.get();
    }

    QImage grab(const char* name) {
        QCoreApplication::processEvents();
        QImage image = m_window.grabWindow();
        image.save(QCoreApplication::applicationDirPath() +
                   QStringLiteral("/screens-%1.png").arg(name));
        return image;
    }

    template <class T = QQuickItem> T* find(const char* name) {
        return m_root ? m_root->findChild<T*>(name) : nullptr;
    }

    // The pixel under a point of an item, in its own coordinates.
    static QColor at(const QImage& image, const QQuickItem* item, QPointF point) {
        const QPointF scene = item->mapToScene(point);
        return image.pixelColor(int(scene.x()), int(scene.y()));
    }

private:
    QTemporaryDir m_dir;
    std::string m_home;
    test::FakeServices m_fakes;
    std::unique_ptr<AppModel> m_model;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    std::unique_ptr<QQuickItem> m_root;
};

TEST(Render, SetupPaneShowsTheCardAndTheDownloadButton) {
    Stage stage(false);
    ASSERT_EQ(stage.model().phaseName(), "setup");
    ASSERT_TRUE(stage.show("SetupPane {}", {900, 700}));
    const QImage image = stage.grab("setup");
    auto* card = stage.find("setupCard");
    auto* button = stage.find("setupButton");
    ASSERT_TRUE(card && button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(stage.find("setupProgress")->isVisible());
    EXPECT_FALSE(stage.find("setupError")->isVisible());
    EXPECT_LE(card->width(), 520);
    // Inside the card is white; its outline is the line colour; the pill is ink gradient.
    EXPECT_TRUE(near(Stage::at(image, card, {card->width() / 2, card->height() - 6}), Qt::white));
    EXPECT_TRUE(near(Stage::at(image, card, {card->width() / 2, 0.5}), Palette::line, 40));
    const QColor pill = Stage::at(image, button, {button->width() / 2, 4});
    EXPECT_GT(pill.red(), 180);
    EXPECT_LT(pill.green(), 160);
}

TEST(Render, StartCardShowsTheFoldersAndNoOtherDiskNoteAtHome) {
    Stage stage(true);
    ASSERT_TRUE(
        stage.show("Rectangle { color: \"white\"\n StartCard { x: 20; y: 20 } }", {460, 760}));
    const QImage image = stage.grab("start");
    auto* source = stage.find("sourceRow");
    auto* sort = stage.find("sortButton");
    ASSERT_TRUE(source && sort);
    EXPECT_EQ(stage.find("sourcePath")->property("text").toString(), "~/Downloads");
    EXPECT_EQ(stage.find("outputPath")->property("text").toString(), "~/Quorrel");
    EXPECT_EQ(sort->property("text").toString(), "Sort Downloads");
    EXPECT_FALSE(stage.find("otherDiskNote")->isVisible());
    EXPECT_FALSE(stage.find("outputDefault")->isVisible());
    EXPECT_TRUE(near(Stage::at(image, source, {source->width() - 4, source->height() / 2}),
                     Palette::paper));
    const QColor pill = Stage::at(image, sort, {sort->width() / 2, 6});
    EXPECT_GT(pill.red(), 180);
    EXPECT_LT(pill.green(), 160);
}

TEST(Render, FinderPanelBuildsOnlyTheLinesOnScreen) {
    Stage stage(true);
    const std::vector<Category> folders = {Category::theme(Theme::nature),
                                           Category::theme(Theme::food)};
    SortRun run;
    run.output = stage.home() + "/Quorrel/2024-06-01 18.30";
    for (int i = 0; i < 3000; ++i) {
        SortedFile file(i, stage.home() + "/Downloads/IMG_" + std::to_string(i) + ".JPG", 0,
                        MediaKind::photo, Date{},
                        i % 2 ? Category::theme(Theme::food) : Category::theme(Theme::nature),
                        {"plate", "window"});
        file.relativePath = (i % 2 ? "Food/Food_" : "Nature/Nature_") + std::to_string(i) + ".jpg";
        run.files.push_back(file);
    }
    QQuickItem* root = stage.show("FinderPanel {}", {900, 600});
    ASSERT_TRUE(root);
    auto* browser = root->property("browser").value<ResultsBrowser*>();
    ASSERT_TRUE(browser);
    QCoreApplication::processEvents();
    browser->setSource(run, {}, folders);
    const QImage image = stage.grab("finder");
    auto* grid = stage.find("resultsGrid");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->property("count").toInt(), 2 + 1500);
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    EXPECT_LT(content->childItems().size(), 40); // virtualised: a screenful of lines
    // The first section's square wears the folder's strong colour.
    const Category first = folders.front();
    const QPointF square = grid->mapToItem(root, QPointF(2 + 5, 14 + 8));
    EXPECT_TRUE(near(image.pixelColor(int(square.x()), int(square.y())), colors(first).strong));
}

TEST(Render, PastSortsViewWithoutSorts) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("PastSortsView {}", {600, 460}));
    const QImage image = stage.grab("pastsorts");
    auto* empty = stage.find("noSorts");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("text").toString(), "No sorts on this computer yet.");
    EXPECT_TRUE(near(image.pixelColor(300, 440), Qt::white));
}

TEST(Render, SettingsViewShowsTheDefaultPlaceWithoutDefaultButton) {
    Stage stage(true);
    ASSERT_TRUE(stage.show("SettingsView {}", {520, 320}));
    stage.grab("settings");
    EXPECT_EQ(stage.find("outputPath")->property("text").toString(), "~/Quorrel");
    EXPECT_FALSE(stage.find("outputDefault")->isVisible());
    stage.model().setOutputFolder(QUrl::fromLocalFile(QString::fromStdString(stage.home())));
    EXPECT_TRUE(stage.find("outputDefault")->isVisible());
    EXPECT_EQ(stage.find("outputPath")->property("text").toString(), "~");
}

} // namespace
} // namespace quorrel
