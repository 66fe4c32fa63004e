#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The macro command "SimTest[,ADDR[,CYCLES]]": the open project's image runs on the simulator
// (`rariro-sim --exec`, with its .cdb beside it when there is one) until it writes its exit
// status to external data ADDR (hex, default FFFF) or CYCLES machine cycles have passed
// (default 100000000). What the program sent on its serial port becomes the command's log
// lines, and so the test case's output in the JUnit report; the command passes when the
// status is 0.
//
// Lives on the user-interface thread; the child runs while the engine's ticks go on.
class CMacroSimTest {
public:
    // The program's output kept for the report; the rest is counted, not kept.
    static constexpr qsizetype kMaxOutput = 64 * 1024;

    CMacroSimTest();
    ~CMacroSimTest();
    CMacroSimTest(const CMacroSimTest&) = delete;
    CMacroSimTest& operator=(const CMacroSimTest&) = delete;

    // args are the command's two fields, empty for the defaults. A run that cannot start ends
    // at once with its reason.
    void Start(const QString& simulator, const QString& hexPath, const QStringList& args);
    // Also collects the end of a run that has finished.
    bool Running();
    // After the run: 0 passed; the program's status, 124 for the time-out, -1 when it could
    // not run (the reason is then in Lines()).
    int Status() const { return m_status; }
    // The program's serial output a line at a time, then a line saying how the run ended.
    QStringList Lines() const;

private:
    void Finish(const QString& reason);
    void TakeOutput();

    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    qint64 m_dropped = 0;
    QString m_ending;
    int m_status = -1;
};
