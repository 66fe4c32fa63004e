// The usual multiple-document features in the whole window: the Window menu lists the open
// windows and switches between them, Window > New Window opens a second view of a document, and
// File > Recent Files keeps the last four files over a restart. With KORVAN_SCREENSHOT_DIR set,
// the Window menu with three documents is saved there as window_menu.png.
#include "WindowFixture.h"

#include "ide/CommandIds.h"
#include "ide/gui/frame/CMainFrame.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>

namespace {

using KorvanTest::ReadAll;

class MdiFeatures : public KorvanTest::WindowFixture {
protected:
    QString Extra(const QString& name)
    {
        const QString path = m_project + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("int " + name.left(1).toLatin1() + ";\n");
        return path;
    }

    QMenu* TopMenu(const QString& title) const
    {
        for (QAction* action : window->Frame().menuBar()->actions()) {
            if (action->menu() != nullptr && action->text() == title) {
                return action->menu();
            }
        }
        return nullptr;
    }

    // The menu as the user opens it: rebuilt, then its items.
    static QList<QAction*> Opened(QMenu* menu)
    {
        emit menu->aboutToShow();
        return menu->actions();
    }

    static QStringList Texts(const QList<QAction*>& actions, const QString& objectPrefix)
    {
        QStringList texts;
        for (QAction* action : actions) {
            if (action->objectName().startsWith(objectPrefix)) {
                texts << action->text() + (action->isChecked() ? QStringLiteral(" (checked)") : "");
            }
        }
        return texts;
    }

    QAction* Item(const QList<QAction*>& actions, const QString& objectName) const
    {
        for (QAction* action : actions) {
            if (action->objectName() == objectName) {
                return action;
            }
        }
        return nullptr;
    }
};

TEST_F(MdiFeatures, TheWindowMenuListsTheOpenDocumentsAndSwitchesToTheOneChosen)
{
    window->Start({Workspace()});
    QMenu* menu = TopMenu("&Window");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Texts(Opened(menu), "WindowListItem").isEmpty());

    ASSERT_NE(OpenSource(), nullptr);
    window->Documents().OpenDocument(Extra("alpha.c"));
    window->Documents().OpenDocument(Extra("beta.c"));
    EXPECT_EQ(Texts(Opened(menu), "WindowListItem"),
              (QStringList{"&1 main.c", "&2 alpha.c", "&3 beta.c (checked)"}));

    Item(menu->actions(), "WindowListItem0")->trigger();
    EXPECT_EQ(window->Documents().ActiveDocument(), Source());
    // A modified document shows its mark; opening the menu again lists each window once.
    QTest::keyClicks(window->Documents().FindDocument(Source()), "x");
    EXPECT_EQ(Texts(Opened(menu), "WindowListItem"),
              (QStringList{"&1 main.c* (checked)", "&2 alpha.c", "&3 beta.c"}));

    if (const QString directory = qEnvironmentVariable("KORVAN_SCREENSHOT_DIR");
        !directory.isEmpty()) {
        window->Frame().show();
        QMenuBar* bar = window->Frame().menuBar();
        QTest::qWait(100);
        menu->popup(bar->mapToGlobal(bar->actionGeometry(menu->menuAction()).bottomLeft()));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        QTest::qWait(200);
        QDir().mkpath(directory);
        EXPECT_TRUE(
            QGuiApplication::primaryScreen()->grabWindow(0).save(directory + "/window_menu.png"));
        menu->close();
    }
}

// Cascade leaves the documents large, one title bar apart, the active one last and on top.
TEST_F(MdiFeatures, CascadeKeepsTheDocumentsLargeAndSteppedWithTheActiveOnTop)
{
    window->Start({Workspace()});
    window->Frame().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->Frame()));
    ASSERT_NE(OpenSource(), nullptr);
    window->Documents().OpenDocument(Extra("alpha.c"));
    window->Documents().OpenDocument(Extra("beta.c"));
    window->Documents().OpenDocument(Source());  // main.c active
    window->App().Commands().Execute(CommandId::WindowCascade);
    QApplication::processEvents();

    QMdiArea& area = window->Documents();
    const QSize room = area.viewport()->size();
    const QList<QMdiSubWindow*> windows = area.subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(windows.size(), 3);
    EXPECT_EQ(area.activeSubWindow(), windows.back());  // on top
    EXPECT_EQ(windows.back()->widget(), window->Documents().FindDocument(Source()));
    QList<QPoint> corners;
    for (QMdiSubWindow* shown : windows) {
        EXPECT_FALSE(shown->isMaximized());
        EXPECT_GE(shown->width(), room.width() * 3 / 5) << shown->windowTitle().toStdString();
        EXPECT_GE(shown->height(), room.height() * 3 / 5) << shown->windowTitle().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(shown->geometry()));
        corners << shown->pos();
    }
    // Each one step further, the active one furthest.
    EXPECT_LT(corners[0].y(), corners[1].y());
    EXPECT_LT(corners[1].y(), corners[2].y());
    EXPECT_LT(corners[0].x(), corners[1].x());
}

// View > Document Tabs shows a tab for each document, and the next start keeps the choice.
TEST_F(MdiFeatures, DocumentTabsShowEveryDocumentAndAreKeptForTheNextStart)
{
    window->Start({Workspace()});
    window->Frame().show();
    ASSERT_NE(OpenSource(), nullptr);
    window->Documents().OpenDocument(Extra("alpha.c"));
    QAction* tabs = window->Frame().CommandAction(CommandId::ViewDocumentTabs);
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->isChecked());
    tabs->trigger();
    EXPECT_TRUE(tabs->isChecked());
    QTabBar* bar = window->Documents().findChild<QTabBar*>();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }));
    ASSERT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(0), "main.c");
    EXPECT_EQ(bar->tabText(1), "alpha.c");
    bar->setCurrentIndex(0);
    EXPECT_EQ(window->Documents().ActiveDocument(), Source());
    if (const QString directory = qEnvironmentVariable("KORVAN_SCREENSHOT_DIR");
        !directory.isEmpty()) {
        QDir().mkpath(directory);
        EXPECT_TRUE(window->Frame().grab().save(directory + "/document_tabs.png"));
    }

    ASSERT_TRUE(window->Documents().CloseAllDocuments());
    ASSERT_TRUE(window->Frame().close());
    window.reset();
    MakeWindow();
    window->Start({});
    EXPECT_EQ(window->Documents().viewMode(), QMdiArea::TabbedView);
    EXPECT_TRUE(window->Frame().CommandAction(CommandId::ViewDocumentTabs)->isChecked());
}

TEST_F(MdiFeatures, NewWindowShowsTheDocumentTwiceAndClosingAViewKeepsTheDocument)
{
    window->Start({Workspace()});
    CSourceEditor* first = OpenSource();
    ASSERT_NE(first, nullptr);
    window->App().Commands().Execute(CommandId::WindowNew);
    QMdiArea& area = window->Documents();
    ASSERT_EQ(area.subWindowList().size(), 2);
    auto* second = qobject_cast<CSourceEditor*>(area.activeSubWindow()->widget());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(area.subWindowList()[0]->windowTitle(), "main.c:1[*]");
    EXPECT_EQ(area.subWindowList()[1]->windowTitle(), "main.c:2[*]");
    // Still one document, at the same path.
    EXPECT_EQ(window->Documents().Documents().size(), 1u);
    EXPECT_EQ(window->Documents().ActiveDocument(), Source());

    // An edit in one view is the document's: both show it, both are modified.
    second->setCursorPosition(0, 0);
    QTest::keyClicks(second, "/* two */");
    EXPECT_TRUE(first->text().startsWith("/* two */"));
    EXPECT_TRUE(first->isModified());
    EXPECT_TRUE(area.subWindowList()[0]->isWindowModified());

    // Save from the second view writes the document.
    window->App().Commands().Execute(CommandId::FileSave);
    EXPECT_TRUE(ReadAll(Source()).startsWith("/* two */"));
    EXPECT_FALSE(first->isModified());

    // Closing the second view asks nothing and leaves the document open in the first.
    QTest::keyClicks(second, "x");
    saveQuestions.clear();
    ASSERT_TRUE(area.subWindowList()[1]->close());
    QApplication::processEvents();
    EXPECT_TRUE(saveQuestions.isEmpty());
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList()[0]->windowTitle(), "main.c[*]");
    EXPECT_TRUE(first->isModified());

    // Closing the document closes all its views, after one question.
    window->App().Commands().Execute(CommandId::WindowNew);
    ASSERT_EQ(area.subWindowList().size(), 2);
    saveAnswer = DocumentDialogs::SaveAnswer::Discard;
    window->App().Commands().Execute(CommandId::FileClose);
    QApplication::processEvents();
    EXPECT_EQ(saveQuestions.size(), 1);
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_FALSE(window->Documents().DocumentOpen());
}

TEST_F(MdiFeatures, RecentFilesKeepTheLastFourOverARestartAndOpenTheOneChosen)
{
    window->Start({Workspace()});
    QStringList opened;
    for (const char* name : {"a.c", "b.c", "c.c", "d.c", "e.c"}) {
        opened << Extra(QString::fromLatin1(name));
        window->Documents().OpenDocument(opened.back());
    }
    ASSERT_TRUE(window->Documents().CloseAllDocuments());
    ASSERT_TRUE(window->Frame().close());
    window.reset();

    MakeWindow();
    window->Start({});
    QMenu* file = TopMenu("&File");
    ASSERT_NE(file, nullptr);
    Opened(file);
    auto* recent = window->Frame().findChild<QMenu*>("RecentFilesMenu");
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isEnabled());
    QStringList texts;
    for (QAction* item : recent->actions()) {
        texts << item->text();
    }
    ASSERT_EQ(texts.size(), 4) << texts.join(" | ").toStdString();
    // Most recent first; the menu shortens long paths but keeps the file name.
    const QStringList order = {"/e.c", "/d.c", "/c.c", "/b.c"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(texts[k].startsWith(QStringLiteral("&%1 ").arg(k + 1)))
            << texts[k].toStdString();
        EXPECT_TRUE(texts[k].endsWith(order[k])) << texts[k].toStdString();
    }
    recent->actions()[1]->trigger();
    EXPECT_EQ(window->Documents().ActiveDocument(), opened[3]);  // d.c, now the first entry
    Opened(file);
    EXPECT_TRUE(recent->actions()[0]->text().endsWith("/d.c"));

    // A file that has gone is reported and leaves the list.
    ASSERT_TRUE(QFile::remove(opened[2]));
    recent->actions()[2]->trigger();  // c.c
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(window->Documents().FindDocument(opened[2]));
    Opened(file);
    QStringList left;
    for (QAction* item : recent->actions()) {
        left << item->text().section(u'/', -1);
    }
    EXPECT_EQ(left, (QStringList{"d.c", "e.c", "b.c"}));
}

}  // namespace
