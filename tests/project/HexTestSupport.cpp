/*
 * Writes test input into the temporary directory; a failed write is reported, yet the path is
 * still returned.
 */
#include "HexTestSupport.h"

#include "TestEnvironment.h"

namespace HexTest {

QString CHexFiles::Write(const QString& name, const QByteArray& text) const
{
    const QString path = Path(name);
    EXPECT_TRUE(KorvanTest::WriteFile(path, text)) << path.toStdString();
    return path;
}

}  // namespace HexTest
