#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace KorvanTest {

// Points KORVAN_SYSTEM_DIR, XDG_CONFIG_HOME and HOME into a fresh temporary directory
// for the whole test program, so no test reads or writes the user's own settings.
// Returns that directory, which the caller removes at the end.
QString IsolateUserDirectories();

// Sets an environment variable (or unsets it, given std::nullopt) for the life of the guard and
// puts back what was there before, also when the test leaves early on a failed assertion. Set()
// changes the value again; the original is still what the destructor restores.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::optional<QByteArray>& value);

private:
    QByteArray m_name;
    std::optional<QByteArray> m_saved;  // nullopt: the variable was not set
};

// Runs the Qt event loop until pred() holds or timeoutMs passes; returns pred(). The default is
// generous: a loaded machine (CI on two cores) can take seconds for what usually takes
// milliseconds, and a wait that holds ends at once.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 20000);

// Writes bytes to a file, creating parent directories; returns false on failure.
bool WriteFile(const QString& path, const QByteArray& bytes);

// Reads a whole file (empty when it cannot be read).
QByteArray ReadFile(const QString& path);

// The simulators still running whose command line names a path under `directory` (a program
// under test given TMPDIR=directory makes its simulator's link there): their process ids.
QList<int> SimulatorsUnder(const QString& directory);

}  // namespace KorvanTest
