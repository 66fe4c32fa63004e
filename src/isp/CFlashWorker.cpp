/*
 * Lets one flash operation run at a time by claiming the shared atomic busy flag with a
 * compare-exchange, so of two racing Start calls one gets false.
 */
#include "isp/CFlashWorker.h"

#include "isp/CFlashState.h"
#include "isp/IIspPort.h"

CFlashWorker::CFlashWorker(IIspPort& port, CFlashState& state) : m_port(port), m_state(state)
{}

CFlashWorker::~CFlashWorker()
{
    Join();
}

bool CFlashWorker::Busy() const
{
    return m_state.busy.load();
}

bool CFlashWorker::Start(std::function<bool()> body, std::function<void(bool ok)> done)
{
    bool idle = false;
    if (!m_state.busy.compare_exchange_strong(idle, true)) {
        return false;
    }
    if (m_thread.joinable()) {
        m_thread.join();  // the previous one has cleared the flag: it is ending now
    }
    // ScanMemory and ReadMask only add to this count.
    m_state.bytesDone = 0;
    m_thread = std::thread([this, body = std::move(body), done = std::move(done)] {
        const bool ok = body();
        m_port.Close();
        if (done) {
            done(ok);
        }
        // Last, because from here another Start may join this thread and replace it.
        m_state.busy = false;
    });
    return true;
}

void CFlashWorker::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}
