/*
 * Builds a running shell and a visible document area on a new temporary directory for each test,
 * with helpers to write, read and age files there. A test queues its answers first and then runs a
 * command; the dialog callbacks hand out those answers and record what was asked, for the test to
 * check afterwards. The area is built on the shell, and the shell's hooks call back into the area,
 * so creation and teardown have a fixed order. No workspace is open until a test calls
 * OpenWorkspace.
 */
#pragma once

#include "ide/CBrisoltApp.h"
#include "ide/gui/editor/CDocumentArea.h"
#include "ide/gui/editor/CSourceEditor.h"
#include "seam/CHeadlessUi.h"

#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "TestEnvironment.h"

#include <deque>
#include <memory>

// Brisolt's shell with a headless user interface and a document area shown on the offscreen
// platform; the save question and the file choosers take scripted answers, so no modal box
// ever waits for a user.
class EditorFixture : public ::testing::Test {
protected:
    // A failed ASSERT in here makes GoogleTest skip the test body, so tests can rely on m_app and
    // m_area being set.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_ui.SetOutputSink([](const QString&) {});
        m_ui.SetErrorSink([](const QString&) {});
        m_app = std::make_unique<CBrisoltApp>(m_ui);
        // The second argument lies inside the temporary directory, so tests do not share it.
        m_app->Start({}, m_dir.filePath(QStringLiteral("system")));
        m_area = std::make_unique<CDocumentArea>(*m_app);
        DocumentDialogs dialogs;
        // The question is recorded even when no answer is queued. The fallback is Cancel, so a
        // question the test did not expect keeps the document and its edits.
        dialogs.askSaveChanges = [this](const QString& name) {
            m_saveQuestions.append(name);
            const auto answer =
                m_saveAnswers.empty() ? DocumentDialogs::SaveAnswer::Cancel : m_saveAnswers.front();
            if (!m_saveAnswers.empty()) {
                m_saveAnswers.pop_front();
            }
            return answer;
        };
        dialogs.chooseOpenFile = [this](const QString& directory, const QStringList&, int& index) {
            m_openDirectory = directory;
            // The filter index is passed by reference and works both ways: the area offers one,
            // and the chooser writes back the one picked.
            index = m_openFilterChoice;
            return m_openChoice;
        };
        dialogs.chooseSaveFile = [this](const QString&) { return m_saveChoice; };
        m_area->SetDialogs(dialogs);
        m_area->resize(900, 700);
        m_area->show();
        // Margin clicks and the centring of a line depend on real widget sizes, so the window has
        // to be laid out before a test begins.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_area.get()));
        // The breakpoint hook of the debugger reaches the area as the frame wires it.
        ShellHooks hooks;
        hooks.breakpointMarksChanged = [this] { m_area->BreakpointMarksChanged(); };
        hooks.removeExecuteMarks = [this] { m_area->RemoveExecuteMarks(); };
        m_app->SetShellHooks(hooks);
    }

    void TearDown() override
    {
        // The area goes first because it was built on the shell object that the next line
        // destroys.
        m_area.reset();
        m_app.reset();
    }

    QString PathOf(const QString& name) const { return m_dir.filePath(name); }

    // Replaces any earlier contents and writes the bytes without line-end conversion, so tests
    // control "\r", "\n" and the encoding exactly. Subdirectories in the name, as in
    // "lib/util.asm", are created on the way.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = PathOf(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // A file that cannot be opened gives the same empty result as an empty file, so comparing with
    // empty contents does not prove that the file exists.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Moves a file's modification time forward, as an edit in another program a moment later.
    static void TouchLater(const QString& path, int seconds = 5)
    {
        // setFileTime needs an open file. ReadWrite keeps the contents, whereas WriteOnly alone
        // would truncate them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                     QFileDevice::FileModificationTime));
    }

    // A workspace "demo" in the temporary directory whose sources are the given files.
    void OpenWorkspace(const QStringList& sources)
    {
        const QString directory = m_dir.path() + QLatin1Char('/');
        ASSERT_TRUE(m_app->Workspace().OpenWorkspace(directory, QStringLiteral("demo")));
        QStringList paths;
        for (const QString& source : sources) {
            paths << PathOf(source);
        }
        ASSERT_TRUE(m_app->Workspace().AddFiles(paths));
    }

    QString WorkspaceFile() const { return PathOf(QStringLiteral("demo.tvp")); }

    // Clicks the marker margin beside a line.
    static void ClickMargin(CSourceEditor* editor, int line)
    {
        const long position = editor->positionFromLineIndex(line, 0);
        // Scintilla gives the top of the line in view coordinates; half the text height moves the
        // click to its middle. The line must be scrolled into view, or the click misses the
        // widget.
        const int y = static_cast<int>(editor->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION,
                                                             0UL, position)) +
                      editor->textHeight(line) / 2;
        QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(6, y));
    }

    static QByteArray Lines(int count)
    {
        QByteArray text;
        for (int i = 1; i <= count; ++i) {
            text += "int line" + QByteArray::number(i) + ";\r\n";
        }
        return text;
    }

    // Removes the directory and its files when destroyed. Being declared first, it outlives the
    // shell and the area.
    QTemporaryDir m_dir;
    // Declared before m_app, which is built on it, so it is destroyed later.
    CHeadlessUi m_ui;
    std::unique_ptr<CBrisoltApp> m_app;
    std::unique_ptr<CDocumentArea> m_area;
    // Used up from the front, one answer per question; assigning a new list drops any that are
    // left.
    std::deque<DocumentDialogs::SaveAnswer> m_saveAnswers;
    QStringList m_saveQuestions;
    QString m_openChoice;
    int m_openFilterChoice = 0;
    QString m_openDirectory;
    QString m_saveChoice;
};
