// The sample projects built with the real SDCC toolchain through the generated batch files.
#include "BuildTestSupport.h"

#include "build/BuildSummary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The data size of the direct area as the debug records give it: the distinct symbols of
// address space 'E' (internal RAM, directly addressed), each counted once with its size.
int DirectDataFromCdb(const QByteArray& cdb)
{
    static const QRegularExpression re(QStringLiteral(R"(^S:([^(]*)\(\{(\d+)\}[^)]*\),E,)"),
                                       QRegularExpression::MultilineOption);
    QMap<QString, int> symbols;
    auto it = re.globalMatch(QString::fromLatin1(cdb));
    while (it.hasNext()) {
        const auto m = it.next();
        symbols[m.captured(1)] = m.captured(2).toInt();
    }
    int total = 0;
    for (int size : symbols) {
        total += size;
    }
    return total;
}

class SampleBuild : public BuildTest {};

TEST_F(SampleBuild, TickerBuildsFromCleanTreeWithCheckedSummary)
{
    CopySample("ticker");
    Open("ticker", "ticker");
    m_build.Build();
    ASSERT_TRUE(WaitForBuild());
    const QString tab = BuildTab();
    ASSERT_EQ(m_results, QStringList{"ok"}) << tab.toStdString();

    const QByteArray hex = Bytes("ticker/ticker.hex");
    const HexFacts facts = ReadHexFacts(hex);
    EXPECT_GT(facts.records, 10);
    // Rewritten in 16-byte records with CRLF line ends.
    for (const QByteArray& line : hex.split('\n')) {
        if (!line.isEmpty() && !line.startsWith(":00000001FF")) {
            EXPECT_TRUE(line.startsWith(":10")) << line.toStdString();
        }
    }
    EXPECT_TRUE(
        tab.contains(QStringLiteral("Total Program Size     = %1 bytes\n").arg(facts.highest)))
        << tab.toStdString();
    const int data = DirectDataFromCdb(Bytes("ticker/ticker.cdb"));
    EXPECT_EQ(data, 8);
    EXPECT_TRUE(tab.contains(QStringLiteral("Total Data Size        = data : %1 bytes, idata : 4 "
                                            "bytes, xdata : 24 bytes\n")
                                 .arg(data)))
        << tab.toStdString();
    EXPECT_TRUE(tab.endsWith(QStringLiteral("\n< Sum of Data = 0x%1, Checksum = 0x%2 Quintark "
                                            "checksum = 0x%3 >\n")
                                 .arg(QString::number(facts.sum, 16).toUpper())
                                 .arg(QString::number(0x100 - (facts.sum & 0xFF), 16).toUpper())
                                 .arg(QString::number(facts.quintark, 16).toUpper(), 4, u'0')))
        << tab.toStdString();
}

}  // namespace
