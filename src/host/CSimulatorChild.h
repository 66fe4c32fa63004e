#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

#include <memory>

namespace Host {

// A rariro-sim of this program's own: started from the installation root's bin/ on a
// pseudo-terminal whose link lies in a private temporary directory, serving one device. It stops
// when Stop() is called or this object goes, and also when this program ends in any other way
// (a crash, SIGKILL): the simulator serves with --stop-on-eof and this program holds the only
// write end of its standard input.
//
// Thread rules: one thread at a time; no event loop is needed.
class CSimulatorChild {
public:
    CSimulatorChild() = default;
    ~CSimulatorChild();
    CSimulatorChild(const CSimulatorChild&) = delete;
    CSimulatorChild& operator=(const CSimulatorChild&) = delete;

    // Starts the simulator for the device (an IDE option such as "-G DO80Z520" or a writer name
    // such as "ZENVA2.1") and waits until its link is there. False with the reason in *error
    // (what the simulator printed, or why it could not be started).
    bool Start(const QString& device, QString* error);
    // Asks the simulator to end (SIGTERM and the end of its input), killing it when it does not
    // within a few seconds.
    void Stop();
    bool Running();

    // The pseudo-terminal link to open, and the device served; empty when not running.
    QString LinkPath() const { return m_link; }
    QString Device() const { return m_device; }
    // <installation root>/bin/rariro-sim.
    static QString ProgramPath();

private:
    bool WaitForLink(QString* error);
    QString StartupOutput() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    pid_t m_pid = -1;
    int m_input = -1;  // the write end of the simulator's standard input
    QString m_link;
    QString m_device;
};

}  // namespace Host
