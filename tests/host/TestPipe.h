#pragma once

#include <fcntl.h>
#include <unistd.h>

// A pipe whose ends the test closes early where it needs to (the end of input, a gone reader).
class CTestPipe {
public:
    CTestPipe()
    {
        if (::pipe2(m_fds, O_CLOEXEC) != 0) {
            m_fds[0] = m_fds[1] = -1;
        }
    }
    ~CTestPipe()
    {
        CloseReadEnd();
        CloseWriteEnd();
    }
    CTestPipe(const CTestPipe&) = delete;
    CTestPipe& operator=(const CTestPipe&) = delete;

    bool Ok() const { return m_fds[0] >= 0; }
    int ReadEnd() const { return m_fds[0]; }
    int WriteEnd() const { return m_fds[1]; }
    void CloseReadEnd() { Close(m_fds[0]); }
    void CloseWriteEnd() { Close(m_fds[1]); }

private:
    static void Close(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    int m_fds[2];
};
