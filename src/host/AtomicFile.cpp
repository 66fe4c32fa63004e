#include "host/AtomicFile.h"

#include <QSaveFile>

#include <mutex>

namespace Host {

namespace {

std::mutex g_faultMutex;
std::function<qint64(const QString&)> g_fault;

qint64 InjectedFailurePoint(const QString& path)
{
    std::lock_guard lock(g_faultMutex);
    return g_fault ? g_fault(path) : -1;
}

}  // namespace

void SetAtomicWriteFaultForTesting(std::function<qint64(const QString& path)> fault)
{
    std::lock_guard lock(g_faultMutex);
    g_fault = std::move(fault);
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    const qint64 failAt = InjectedFailurePoint(path);
    if (failAt >= 0) {
        file.write(bytes.left(failAt));
        file.cancelWriting();
        file.commit();  // discards the temporary file
        if (error != nullptr) {
            *error = QStringLiteral("simulated write failure");
        }
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        file.cancelWriting();
        file.commit();
        return false;
    }
    if (!file.commit()) {
        if (error != nullptr) {
            *error = file.errorString();
        }
        return false;
    }
    return true;
}

}  // namespace Host
