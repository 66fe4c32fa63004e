#pragma once

#include "hex/IntelHex.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace HexTest {

// Bytes placed at an address, written as hexadecimal text ("02337A").
using Placement = std::pair<int, const char*>;

// A 0xFF image holding the given bytes.
inline ProgramImage ImageWith(const std::vector<Placement>& placements)
{
    ProgramImage image;
    ClearImage(image);
    for (const auto& [address, hex] : placements) {
        const QByteArray bytes = QByteArray::fromHex(hex);
        for (int i = 0; i < bytes.size(); ++i) {
            image[static_cast<size_t>(address + i)] = static_cast<uint8_t>(bytes[i]);
        }
    }
    return image;
}

// Names the first differing address instead of printing 64 KiB.
inline testing::AssertionResult SameImage(const ProgramImage& expected, const ProgramImage& actual)
{
    for (size_t a = 0; a < expected.size(); ++a) {
        if (expected[a] != actual[a]) {
            return testing::AssertionFailure()
                   << "first difference at 0x" << std::hex << a << ": expected 0x"
                   << int(expected[a]) << ", got 0x" << int(actual[a]);
        }
    }
    return testing::AssertionSuccess();
}

// Files in a fresh temporary directory.
class CHexFiles {
public:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& text) const;

private:
    QTemporaryDir m_dir;
};

}  // namespace HexTest
