#pragma once

#include "gui/IHexViewSource.h"

#include <QByteArray>

// A hex view source that holds its own copy of the bytes. When made editable, typed digits
// change the copy only: whoever handed the bytes over keeps its own.
class CHexBytesSource : public IHexViewSource {
public:
    CHexBytesSource() = default;
    CHexBytesSource(QByteArray bytes, std::uint32_t base) : m_bytes(std::move(bytes)), m_base(base)
    {}

    void SetBytes(QByteArray bytes, std::uint32_t base)
    {
        m_bytes = std::move(bytes);
        m_base = base;
    }
    const QByteArray& Bytes() const { return m_bytes; }
    void SetEditable(bool editable) { m_editable = editable; }

    int ByteCount() const override { return static_cast<int>(m_bytes.size()); }
    std::uint32_t BaseAddress() const override { return m_base; }
    std::uint8_t ByteAt(int offset) const override
    {
        return static_cast<std::uint8_t>(m_bytes.at(offset));
    }
    bool IsEditable() const override { return m_editable; }
    bool EditNibble(int offset, bool lowNibble, int digit) override;

private:
    QByteArray m_bytes;
    std::uint32_t m_base = 0;
    bool m_editable = false;
};
