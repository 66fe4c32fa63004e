#pragma once

#include <QString>

#include <atomic>
#include <mutex>

// Why an operation failed, for callers that tell failures apart (the command line's exit
// status). The first cause noted wins; whoever starts an operation clears it.
enum class EFlashFailure { None, Port, Verify, Locked, Other };

// What the running programming operation shares with whoever shows it (the dialog's 100 ms
// refresh, the command line's progress bar). Words written by one side and read by the other;
// the texts behind a lock.
class CFlashState {
public:
    // Set by Stop; the operations that look at it end before their next command.
    std::atomic<bool> stopRequest{false};
    // Set while a worker runs; a second operation is refused.
    std::atomic<bool> busy{false};
    // The display refresh (the dialog's timer 1) is on.
    std::atomic<bool> refreshing{false};
    // Thousandths, 0-1000.
    std::atomic<int> progress{0};
    // Payload bytes the running operation has moved (frame data, values read), for rates.
    std::atomic<long long> bytesDone{0};
    // The last answer to get status; 0xFF when none came.
    std::atomic<int> writerStatus{0};
    // Counts changes of the image buffer made by an operation (Read), so a view knows to redraw.
    std::atomic<unsigned> imageGeneration{0};

    std::atomic<EFlashFailure> failure{EFlashFailure::None};
    void NoteFailure(EFlashFailure cause)
    {
        EFlashFailure none = EFlashFailure::None;
        failure.compare_exchange_strong(none, cause);
    }

    QString StatusText() const;
    void SetStatusText(const QString& text);
    void AppendStatusText(const QString& text);

    // The information-block page's two row texts ("0000:" and "0008:").
    void SetInfoRows(const QString& row0000, const QString& row0008);
    QString InfoRow0000() const;
    QString InfoRow0008() const;

private:
    mutable std::mutex m_mutex;
    QString m_statusText;
    QString m_row0000;
    QString m_row0008;
};
