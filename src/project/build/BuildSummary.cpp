/*
 * Works out the figures shown after a link and turns them into text. Compute reads the HEX file
 * for the size, the sum and both checksums, and the map file for the data sizes. FiguresText
 * formats the result without touching the files, and TrimLog shortens the log printed before it.
 */
#include "build/BuildSummary.h"

#include "hex/IntelHex.h"
#include "settings/ToolchainProfile.h"

#include <memory>

namespace BuildSummary {

// A sum of 0x1234 gives 0x100 - 0x34 = 0xCC.
int Checksum(std::uint32_t sum)
{
    return 0x100 - static_cast<int>(sum & 0xFF);
}

std::uint16_t QuintarkChecksum(const QString& hexPath)
{
    auto image = std::make_unique<ProgramImage>();
    const int highest = ReadImage(hexPath, *image);
    std::uint32_t total = 0;
    // The highest address is included, and gaps count as 0xFF: bytes 0x10 at 0 and 0x20 at 2 give
    // 0x10 + 0xFF + 0x20 = 0x12F.
    for (int a = 0; a <= highest && a < static_cast<int>(image->size()); ++a) {
        total += (*image)[static_cast<std::size_t>(a)];
    }
    return static_cast<std::uint16_t>(total & 0xFFFF);
}

SummaryFigures Compute(int style, const QString& hexPath, const QString& mapPath)
{
    SummaryFigures f;
    f.programSize = ScanProgramSize(hexPath);
    f.data = ReadDataSizes(style, mapPath);
    f.sum = ScanDataSum(hexPath);
    f.checksum = Checksum(f.sum);
    f.quintark = QuintarkChecksum(hexPath);
    return f;
}

QString TrimLog(const QString& log)
{
    const qsizetype stars = log.indexOf(u"*****");
    if (stars >= 0 && log.count(u"bytes") >= 2) {
        return log.left(stars);
    }
    return log;
}

QString FiguresText(int style, const SummaryFigures& f)
{
    QString text;
    if (style != kStyleKeil) {
        text += QString(108, u'*') + u'\n';
        if (f.programSize != 0) {
            text += QStringLiteral("Total Program Size     = %1 bytes\n").arg(f.programSize);
            text += QStringLiteral("Total Data Size        = data : %1 bytes, idata : %2 bytes, "
                                   "xdata : %3 bytes\n")
                        .arg(f.data.data)
                        .arg(f.data.idata)
                        .arg(f.data.xdata);
        }
    }
    // Only the last figure is padded, to four digits: 0xFF prints as 00FF.
    text += QStringLiteral("\n< Sum of Data = 0x%1, Checksum = 0x%2 Quintark checksum = 0x%3 >\n")
                .arg(QString::number(f.sum, 16).toUpper())
                .arg(QString::number(f.checksum, 16).toUpper())
                .arg(QString::number(f.quintark, 16).toUpper(), 4, u'0');
    return text;
}

}  // namespace BuildSummary
