#pragma once

#include "mcs51/Mcs51Core.h"
#include "mcs51/Mcs51Sfr.h"

#include <gtest/gtest.h>

#include <concepts>
#include <memory>
#include <ostream>
#include <vector>

namespace {

// Parameters of table tests print as their row name (in test output and ctest names).
template <typename T>
requires requires(const T& row)
{
    {
        row.name
        } -> std::convertible_to<const char*>;
}
void PrintTo(const T& row, std::ostream* os)
{
    *os << row.name;
}

}  // namespace

// A core with a program placed in the target ROM; registers are read and set through the
// debugger accessors, so that a test states the machine before and after one or a few
// instructions.
class CCoreTest : public ::testing::Test {
protected:
    CCoreTest() : m_core(std::make_unique<Sim::CMcs51Core>()) {}

    void Load(const std::vector<uint8_t>& code, uint16_t at = 0)
    {
        m_core->LoadCode(Sim::ECodeMemory::TargetRom, at, code);
    }

    Sim::CStopInfo Run(uint64_t instructions) { return m_core->Run(instructions); }

    uint8_t Sfr(uint8_t address) { return m_core->ReadSfr(address); }
    void SetSfr(uint8_t address, uint8_t value) { m_core->WriteSfr(address, value); }
    uint8_t A() { return Sfr(Sim::Sfr::kAcc); }
    uint8_t Psw() { return Sfr(Sim::Sfr::kPsw); }
    bool Cy() { return (Psw() & Sim::Sfr::kCy) != 0; }
    bool Ac() { return (Psw() & Sim::Sfr::kAc) != 0; }
    bool Ov() { return (Psw() & Sim::Sfr::kOv) != 0; }
    uint8_t Iram(uint8_t address) { return m_core->ReadIram(address); }
    void SetIram(uint8_t address, uint8_t value) { m_core->WriteIram(address, value); }

    std::unique_ptr<Sim::CMcs51Core> m_core;
};
