#pragma once

#include "mcs51/Mcs51Core.h"

#include <cstdio>
#include <string>

// The target's serial port in program mode: what it transmits written out as it is sent, and
// a file or standard input fed to its receiver.
namespace Sim {

// Writes each transmitted byte to a file or standard output, flushed at every line feed and at
// the end so that a reader sees lines as they are sent. Nothing is kept in memory.
class CUartOutput {
public:
    CUartOutput() = default;
    CUartOutput(const CUartOutput&) = delete;
    CUartOutput& operator=(const CUartOutput&) = delete;
    ~CUartOutput();

    // "-" is standard output. False with error set when the file cannot be created.
    bool Open(const std::string& path, std::string& error);
    void Put(uint8_t byte);
    // Flushes; false with error set when a write failed.
    bool Finish(std::string& error);

private:
    std::FILE* m_file = nullptr;
    bool m_ownsFile = false;
    bool m_failed = false;
    int m_errno = 0;
    std::string m_path;
};

// Reads a file, a FIFO or standard input without blocking and feeds the core's receiver,
// which takes the bytes one frame at a time at the programmed rate. Only a little is read
// ahead of what the program has taken, so a long input costs no memory.
class CUartInput {
public:
    CUartInput() = default;
    CUartInput(const CUartInput&) = delete;
    CUartInput& operator=(const CUartInput&) = delete;
    ~CUartInput();

    // "-" is standard input. False with error set when the file cannot be opened.
    bool Open(const std::string& path, std::string& error);
    // Between two runs of the core: reads what is ready when the core's backlog is low.
    void TopUp(CMcs51Core& core);

private:
    int m_fd = -1;
    bool m_ownsFd = false;
    bool m_ended = false;
};

}  // namespace Sim
