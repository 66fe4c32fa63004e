#include "debuginfo/CDebugInfo.h"

#include "debuginfo/CdbLineBuilder.h"
#include "debuginfo/IDebugReader.h"
#include "hex/IntelHex.h"
#include "seam/IUserInterface.h"

#include <QFile>

#include <memory>

CDebugInfo::CDebugInfo(IUserInterface& ui) : m_ui(ui), m_cdb(ui), m_disassembly(m_lines)
{}

void CDebugInfo::SetReader(int compilerStyle, IDebugReader* reader)
{
    if (compilerStyle == kStyleClassic) {
        m_classic = reader;
    } else if (compilerStyle == kStyleKeil) {
        m_keil = reader;
    }
}

int CDebugInfo::LoadDebugInfo(const DebugProject& project)
{
    if (m_classic != nullptr) {
        m_classic->Clear();
    }

    auto image = std::make_unique<ProgramImage>();
    const int codeTop = ReadImage(project.HexPath(), *image);
    m_lines.SetCodeTop(codeTop);

    IDebugReader* reader = nullptr;
    int result = 0;
    if (project.compilerStyle == kStyleNew) {
        result = m_cdb.CdbLoad(project);
    } else if (project.compilerStyle == kStyleClassic || project.compilerStyle == kStyleKeil) {
        reader = project.compilerStyle == kStyleClassic ? m_classic : m_keil;
        if (reader == nullptr) {
            return 0;
        }
        result = reader->Load(project);
    } else {
        return 0;
    }
    if (result == -1) {
        return -1;
    }

    // ReadImage cannot tell a missing file from an empty one; the session must not start
    // without its code.
    QFile hex(project.HexPath());
    if (!hex.open(QIODevice::ReadOnly)) {
        m_ui.MessageBox(project.HexPath() + QStringLiteral(": ") + hex.errorString());
        return -1;
    }
    hex.close();
    m_lines.SetImage(std::vector<uint8_t>(image->begin(), image->begin() + codeTop + 1));
    m_lines.Clear();
    if (reader != nullptr) {
        reader->BuildLineTable(m_lines);
    } else {
        BuildCdbLineTable(m_cdb, m_lines);
    }
    m_lines.Finish();
    m_disassembly.SetRowCount(m_lines.EntryCount() + 1);
    return 1;
}
