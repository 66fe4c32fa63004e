#pragma once

#include "TestEnvironment.h"
#include "ide/CBrisoltApp.h"
#include "ide/gui/IDocumentArea.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/CQtUserInterface.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The document area as the frame sees it, with the user's answer to "save changes?" scripted.
class FakeDocuments : public IDocumentArea {
public:
    QWidget* Widget() override
    {
        if (m_area.isNull()) {
            m_area = new QMdiArea;  // the frame takes it as its central widget and owns it
            m_area->setObjectName("FakeDocumentArea");
        }
        return m_area;
    }
    bool DocumentOpen() const override { return !opened.empty(); }
    QString ActiveDocument() const override
    {
        return opened.empty() ? QString() : opened.back().first;
    }
    int ActiveLine() const override { return opened.empty() ? 0 : opened.back().second; }
    QString SelectedText() const override { return {}; }
    bool ActiveDocumentHasBookmarks() const override { return bookmarks; }
    void OpenDocument(const QString& path) override { opened.emplace_back(path, 0); }
    void OpenAtLine(const QString& path, int lineIndex) override
    {
        opened.emplace_back(path, lineIndex);
    }
    void ShowExecuteLine(const QString&, int) override {}
    void RemoveExecuteMarks() override {}
    void BreakpointMarksChanged() override {}
    void SaveModifiedDocuments() override {}
    bool CloseAllDocuments() override
    {
        if (modified) {
            ++questions;
            if (!userAgreesToClose) {
                return false;
            }
        }
        opened.clear();
        return true;
    }

    bool modified = false;
    bool bookmarks = false;
    bool userAgreesToClose = true;
    int questions = 0;
    std::vector<std::pair<QString, int>> opened;

private:
    QPointer<QMdiArea> m_area;  // a frame deletes it with itself
};

// A frame on a fresh application, with the user's directories in a temporary directory and every
// message box answered by the script (never a modal box).
class FrameFixture : public ::testing::Test {
protected:
    FrameFixture() : m_env("KORVAN_SYSTEM_DIR", (m_dir.path() + "/system/").toUtf8()) {}

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/system"));
        ui.SetAnswerer([this](const QString& text, bool) {
            messages << text;
            return answer;
        });
        app = std::make_unique<CBrisoltApp>(ui);
        MakeFrame();
        app->Start({});
    }

    void TearDown() override
    {
        frame.reset();
        app.reset();
    }

    void MakeFrame()
    {
        frame = std::make_unique<CMainFrame>(*app, ui);
        frame->SetDocumentArea(&documents);
    }

    // A copy of the sample workspace; returns its .tvp path.
    QString CopySample()
    {
        const QString from = QStringLiteral(KORVAN_FIXTURES "/../../samples/demo/");
        const QString to = m_dir.path() + "/demo/";
        QDir().mkpath(to);
        for (const QString& name : QDir(from).entryList(QDir::Files)) {
            QFile::copy(from + name, to + name);
        }
        return to + "demo.tvp";
    }

    QString ProfilePath() const { return m_dir.path() + "/system/brisolt.ini"; }

    QTemporaryDir m_dir;
    KorvanTest::ScopedEnv m_env;
    CQtUserInterface ui;
    std::unique_ptr<CBrisoltApp> app;
    FakeDocuments documents;
    std::unique_ptr<CMainFrame> frame;
    QStringList messages;
    bool answer = false;
};
