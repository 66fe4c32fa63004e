/*
 * Turns stored Windows tool paths into paths for this host. MapToolPath tries the installation
 * pattern, then the KEIL pattern, then treats the text as a general path, and only that last
 * branch looks at the disk itself. MapOptionText finds installation paths inside longer text and
 * sends them through the same root mapping.
 */
#include "build/ToolPaths.h"

#include "build/CommandLine.h"
#include "host/Paths.h"
#include "settings/ToolchainProfile.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ToolPaths {

namespace {

const QRegularExpression& InstallPathPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z]:[\\/]+korvan[\\/]+(.*)$)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& KeilPathPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^[A-Za-z]:[\\/]+keil[\\/]+c51[\\/]+bin[\\/]+([^\\/]*)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString WithoutExe(const QString& path)
{
    return path.endsWith(u".exe", Qt::CaseInsensitive) ? path.chopped(4) : path;
}

// "BIN\NEW\ROZOD.EXE" under the installation root: lower case, host separators, no ".exe".
QString UnderInstallRoot(const QString& relative)
{
    QString rest = Host::ToHostPath(relative).toLower();
    // The rest is appended directly to the root, so leading separators have to go first.
    while (rest.startsWith(Host::kSeparator)) {
        rest.remove(0, 1);
    }
    return Host::InstallRoot() + WithoutExe(rest);
}

}  // namespace

QString MapToolPath(const QString& stored, const QString& projectDirectory)
{
    const QString text = stored.trimmed();
    if (text.isEmpty()) {
        return text;
    }
    if (const auto m = InstallPathPattern().match(text); m.hasMatch()) {
        return UnderInstallRoot(m.captured(1));
    }
    if (const auto m = KeilPathPattern().match(text); m.hasMatch()) {
        return KeilToolPath(Host::DefaultKeilDirectory(), WithoutExe(m.captured(1)).toLower());
    }
    QString host = Host::ToHostPath(text);
    // The directory and file name are joined as they are, so projectDirectory must already end in
    // a separator.
    if (Host::HasDriveLetter(host) && !QFileInfo::exists(host)) {
        host = projectDirectory + Host::FileNameOf(host);
    }
    host = Host::ResolveCaseInsensitive(host);
    // A file under the exact name wins; ".exe" is dropped only when the shorter name exists, so a
    // missing tool keeps its full path.
    if (!QFileInfo::exists(host) && QFileInfo::exists(WithoutExe(host))) {
        host = WithoutExe(host);
    }
    return host;
}

QString MapOptionText(const QString& options)
{
    static const QRegularExpression re(
        QStringLiteral(R"((")?([A-Za-z]:[\\/]+korvan[\\/][^\s"()]*))"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(options);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += options.mid(last, m.capturedStart() - last);
        // Group 2 leaves out the opening quote, which lets the anchored installation pattern match
        // it.
        const QString mapped =
            UnderInstallRoot(InstallPathPattern().match(m.captured(2)).captured(1));
        // Inside quotes already: the quotes stay as they are.
        out += m.captured(1).isEmpty() ? CommandLine::Quote(mapped) : u'"' + mapped;
        // The match stops before a closing quote, which is therefore copied with the text that
        // follows.
        last = m.capturedEnd();
    }
    out += options.mid(last);
    return out;
}

}  // namespace ToolPaths
