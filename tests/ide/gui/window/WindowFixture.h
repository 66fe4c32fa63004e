#pragma once

// Brisolt's whole window (shell, frame, editor, project tree) on a copy of the sample workspace,
// with scripted answers to its message boxes and save questions.
#include "TestEnvironment.h"
#include "ide/CBrisoltApp.h"
#include "ide/gui/CBrisoltWindow.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "ide/gui/frame/CMainFrame.h"
#include "ide/gui/frame/CQtUserInterface.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace KorvanTest {

constexpr int kBuildWaitMs = 120000;

inline QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// 0-based index of the first line of the file holding the text.
inline int LineOf(const QString& path, const QByteArray& text)
{
    const QList<QByteArray> lines = ReadAll(path).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].contains(text)) {
            return i;
        }
    }
    return -1;
}

class WindowFixture : public ::testing::Test {
protected:
    WindowFixture() : m_env("KORVAN_SYSTEM_DIR", (m_dir.path() + "/system/").toUtf8()) {}

    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/system"));
        const QString from = QStringLiteral(KORVAN_SAMPLES "/demo/");
        m_project = m_dir.path() + "/demo/";
        ASSERT_TRUE(QDir().mkpath(m_project));
        for (const QString& name : QDir(from).entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(from + name, m_project + name));
        }
        MakeWindow();
    }

    void MakeWindow()
    {
        window = std::make_unique<CBrisoltWindow>();
        window->Ui().SetAnswerer([this](const QString& text, bool) {
            messages << text;
            return true;
        });
        DocumentDialogs dialogs;
        dialogs.askSaveChanges = [this](const QString& name) {
            saveQuestions << name;
            return saveAnswer;
        };
        window->Documents().SetDialogs(dialogs);
    }

    QString Workspace() const { return m_project + "demo.tvp"; }
    QString Source() const { return m_project + "main.c"; }

    CSourceEditor* OpenSource()
    {
        window->Documents().OpenDocument(Source());
        return window->Documents().FindDocument(Source());
    }

    void WriteSource(const QByteArray& text)
    {
        QFile file(Source());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    // Gives main.c a syntax error on its put_hex(total) line; that line's 0-based index.
    int BreakSource()
    {
        const int line = LineOf(Source(), "put_hex(total);");
        EXPECT_GT(line, 0);
        QByteArray text = ReadAll(Source());
        text.replace("put_hex(total);", "put_hex(total) undeclared_name;");
        WriteSource(text);
        return line;
    }

    // The frame shown and active, for the keys the test sends it.
    void ShowActive()
    {
        window->Frame().show();
        window->Frame().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window->Frame()));
    }

    // Runs a build command and waits until the pipeline is idle again.
    void BuildWith(int commandId)
    {
        CBrisoltApp& app = window->App();
        ASSERT_TRUE(app.Commands().IsEnabled(commandId));
        app.Commands().Execute(commandId);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.BuildState().Value() == 0; }, kBuildWaitMs));
        window->Ui().Flush();
    }

    QTemporaryDir m_dir;
    KorvanTest::ScopedEnv m_env;
    QString m_project;
    std::unique_ptr<CBrisoltWindow> window;
    QStringList messages;
    // The answer to every "Save changes?" question, and the documents asked about.
    DocumentDialogs::SaveAnswer saveAnswer = DocumentDialogs::SaveAnswer::Save;
    QStringList saveQuestions;
};

}  // namespace KorvanTest
