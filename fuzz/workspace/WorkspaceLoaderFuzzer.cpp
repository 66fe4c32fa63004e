// Loads random workspace files that reference each other as libraries, then works on the loaded
// workspace as the IDE would. Nothing may crash, hang or write outside the temporary tree.
//
// Input: up to four file texts separated by "\n#--\n": the main project <T>main/main.tvp and
// the library projects <T>l1/l1.tvp .. <T>l3/l3.tvp. "$T" in a text stands for the tree's root,
// so library paths can name the other files (and the main project) exactly.
#include "seam/CHeadlessUi.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

struct Environment {
    Environment()
    {
        static int argc = 1;
        static char name[] = "workspace_loader";
        static char* argv[] = {name, nullptr};
        app = new QCoreApplication(argc, argv);
        // Qt warns about every path holding a NUL character; those are expected input here.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        root = dir.path() + "/";
        qputenv("KORVAN_SYSTEM_DIR", (root + "system").toLocal8Bit());
        for (const char* d : {"system", "main", "l1", "l2", "l3"}) {
            QDir().mkpath(root + d);
        }
    }
    QCoreApplication* app;
    // In memory where the host has it: every workspace change is an atomic, synced replacement,
    // which on a disk would make the fuzzer slow.
    QTemporaryDir dir{QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/workspace_loader-XXXXXX")
                                                : QDir::tempPath() + "/workspace_loader-XXXXXX"};
    QString root;
};

const char* const kFiles[] = {"main/main.tvp", "l1/l1.tvp", "l2/l2.tvp", "l3/l3.tvp"};
const char* const kSources[] = {"main/main.c", "main/util.c", "main/defs.h", "l1/a.c"};

void Touch(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("\n");
    }
}

void Exercise(CWorkspace& ws, const QString& root)
{
    CProjectFile& project = ws.Project();
    for (int i = 1; i <= project.BreakpointCount() && i <= 50; ++i) {
        project.LineOfBreakpoint(i);
        project.DirectoryOfBreakpoint(i);
        project.BreakpointLineFor(root + "main/main.c", i);
    }
    for (int i = 1; i <= project.BookmarkCount() && i <= 50; ++i) {
        project.BookmarkLineFor(root + "main/main.c", i);
    }
    for (int i = 1; i <= project.WatchCount() && i <= 50; ++i) {
        project.WatchAt(i);
    }
    project.AddBreakpoint(root + "main/main.c", 3);
    project.RemoveBreakpointsOfFile(root + "main/util.c");
    project.AddWatchExpression("x");
    project.RemoveWatchExpression("y");
    project.AddBookmark(root + "main/main.c", 2);
    project.RemoveSource("defs.h");
    ws.NoteOpenFile(root + "main/util.c");
    ws.NoteClosedFile(root + "main/main.c");
    ws.SaveHwBreakpoints();

    // Every node of the file view as the selection: target projects, then a library removal.
    CFileView& view = ws.FileView();
    for (int id = 0; id < static_cast<int>(view.Nodes().size()); ++id) {
        view.SetSelection({id});
        view.TargetProject();
    }
    for (int id = 0; id < static_cast<int>(view.Nodes().size()); ++id) {
        if (view.At(id).kind == CFileView::Kind::Library) {
            view.SetSelection({id});
            ws.AddFiles({root + "l1/a.c"});
            ws.RemoveSelectedLibrary();
            break;
        }
    }
    ws.AddExistingLibrary(root + "l2/l2.tvp");
    ws.SaveWorkspace();
}

}  // namespace

namespace {

QList<QByteArray> SplitFiles(const QByteArray& input)
{
    static const QByteArray kSeparator = "\n#--\n";
    QList<QByteArray> parts;
    qsizetype from = 0;
    while (parts.size() < 3) {
        const qsizetype at = input.indexOf(kSeparator, from);
        if (at < 0) {
            break;
        }
        parts << input.mid(from, at - from);
        from = at + kSeparator.size();
    }
    parts << input.mid(from);
    return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Environment env;
    const QString& root = env.root;
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    input.replace("$T", root.toUtf8());
    const QList<QByteArray> texts = SplitFiles(input);
    for (int i = 0; i < 4; ++i) {
        const QString path = root + kFiles[i];
        QFile::remove(path);
        if (i < texts.size()) {
            QFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                file.write(texts[i]);
            }
        }
    }
    for (const char* source : kSources) {
        Touch(root + source);
    }
    QFile::remove(root + "system/brisolt.ini");

    CSettingsStore settings;
    settings.m_SystemPath = root + "system/";
    CHeadlessUi ui;
    ui.SetOutputSink([](const QString&) {});
    ui.SetErrorSink([](const QString&) {});
    ui.SetDefaultAnswer(true);
    CWorkspace ws(settings, ui);
    if (ws.OpenWorkspace(root + "main", "main")) {
        Exercise(ws, root);
        ws.CloseWorkspace();
    }
    ws.OpenRecent(0);
    ws.CloseWorkspace();
    QCoreApplication::processEvents();  // what the objects of this run posted (timers, deletes)
    return 0;
}
