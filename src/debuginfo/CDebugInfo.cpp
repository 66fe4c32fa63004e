#include "debuginfo/CDebugInfo.h"

#include "debuginfo/CdbLineBuilder.h"
#include "debuginfo/CdbSourceNames.h"
#include "debuginfo/IDebugReader.h"
#include "hex/IntelHex.h"
#include "host/Paths.h"
#include "seam/IUserInterface.h"

#include <QFile>
#include <QFileInfo>

#include <memory>
#include <string_view>

namespace {

// Opens only a regular file: opening a FIFO for reading would block until a writer appears.
bool OpenRegularFile(QFile& file)
{
    return QFileInfo(file.fileName()).isFile() && file.open(QIODevice::ReadOnly);
}

// CCdbReader::CdbLoad's reading, from the file the file system has under the project's name.
int LoadCdb(CCdbReader& cdb, IUserInterface& ui, const DebugProject& project)
{
    QFile file(Host::ResolveCaseInsensitive(project.CdbPath()));
    if (!OpenRegularFile(file)) {
        ui.MessageBox(QStringLiteral("cannot read cdb file."));
        return -1;
    }
    const QByteArray text = file.readAll();
    const CCdbSourceNames names = CCdbReader::SourceNamesOf(project);
    cdb.CdbParse(std::string_view(text.constData(), static_cast<size_t>(text.size())),
                 project.sources, &names);
    return 1;
}

}  // namespace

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

    // Both files as the file system spells them: a project written on Windows may name them in
    // another letter case than the toolchain wrote them.
    const QString hexPath = Host::ResolveCaseInsensitive(project.HexPath());
    auto image = std::make_unique<ProgramImage>();
    QString hexError;
    const int codeTop = ReadImage(hexPath, *image, &hexError);
    m_lines.SetCodeTop(codeTop);

    IDebugReader* reader = nullptr;
    int result = 0;
    if (project.compilerStyle == kStyleNew) {
        result = LoadCdb(m_cdb, m_ui, project);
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
    QFile hex(hexPath);
    if (!OpenRegularFile(hex)) {
        const QString reason = QFileInfo::exists(hexPath) && !QFileInfo(hexPath).isFile()
                                   ? QStringLiteral("not a regular file")
                                   : hex.errorString();
        m_ui.MessageBox(hexPath + QStringLiteral(": ") + reason);
        return -1;
    }
    hex.close();
    if (!hexError.isEmpty()) {
        m_ui.MessageBox(hexError);  // a damaged image is never downloaded
        return -1;
    }
    m_lines.SetImage(std::vector<uint8_t>(image->begin(), image->begin() + codeTop + 1));
    m_lines.Clear();
    // The New style's line records name the project's sources by their paths in the project.
    m_lines.SetSourceDirectory(reader == nullptr ? project.directory : QString());
    if (reader != nullptr) {
        reader->BuildLineTable(m_lines);
    } else {
        BuildCdbLineTable(m_cdb, m_lines);
    }
    m_lines.Finish();
    m_disassembly.SetRowCount(m_lines.EntryCount() + 1);
    return 1;
}
