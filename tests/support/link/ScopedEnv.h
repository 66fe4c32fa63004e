#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace LinkTest {

// Sets an environment variable for a scope and puts back what was there (or unsets it) when the
// scope ends, also when an assertion ends the test early.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name)) {
            m_previous = qgetenv(name);
        }
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_previous) {
            qputenv(m_name, *m_previous);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<QByteArray> m_previous;
};

}  // namespace LinkTest
