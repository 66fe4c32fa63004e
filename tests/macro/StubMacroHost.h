#pragma once

#include "macro/IMacroHost.h"
#include "settings/CSettingsStore.h"

#include <QMap>
#include <QStringList>

#include <functional>

// The IDE as the macro engine sees it, with its state set by the test. Every call is recorded
// as one line ("Issue Go", "OpenWorkspace /dir/ name", "AddWatch x", ...).
// The compiler and device selections go to a real settings store, so a save shows what the
// workspace would receive.
class CStubMacroHost : public IMacroHost {
public:
    bool OpenWorkspace(const QString& directory, const QString& name) override
    {
        calls << QStringLiteral("OpenWorkspace %1 %2").arg(directory, name);
        return openSucceeds;
    }
    void SaveWorkspace() override
    {
        calls << QStringLiteral("SaveWorkspace device=%1 style=%2")
                     .arg(settings.m_Device)
                     .arg(settings.m_CompilerStyle);
    }
    void SetCompilerByName(const QString& name) override
    {
        calls << QStringLiteral("SetCompiler ") + name;
        settings.SetCompilerByName(name);
    }
    void SetDeviceByName(const QString& name) override
    {
        calls << QStringLiteral("SetDevice ") + name;
        settings.SetDeviceByName(name);
    }
    bool Issue(MacroAction action) override
    {
        calls << QStringLiteral("Issue ") + ActionName(action);
        if (onIssue) {
            onIssue(action);
        }
        return !disabled.contains(action);
    }
    bool BuildStepRunning() override { return buildStepRunning; }
    bool DebuggerBusy() override { return busy; }
    bool DebuggerRunning() override { return running; }
    bool DebuggerDebugging() override { return debugging; }
    bool RunPending() override { return runPending; }
    long long ValueOfWatch(const QString& expression) override
    {
        return watches.value(expression, -1);
    }
    void AddWatch(const QString& expression) override
    {
        calls << QStringLiteral("AddWatch ") + expression;
    }
    QString TestImagePath() override { return testImage; }

    static QString ActionName(MacroAction action)
    {
        static const char* const kNames[] = {
            "RebuildAll",  "Clean",      "CloseWorkspace", "BuildAndRun", "Go",
            "UpdateFlash", "StopTarget", "StepOver",       "StepInto",    "Stepi"};
        return QString::fromLatin1(kNames[static_cast<int>(action)]);
    }

    QStringList calls;
    CSettingsStore settings;
    bool buildStepRunning = false;
    bool openSucceeds = true;
    bool busy = false;
    bool running = false;
    bool debugging = false;
    bool runPending = false;
    QList<MacroAction> disabled;  // menu commands whose Issue does nothing
    QMap<QString, long long> watches;
    QString testImage;
    std::function<void(MacroAction)> onIssue;
};
