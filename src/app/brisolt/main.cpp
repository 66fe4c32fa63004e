// The IDE. `--batch FILE.MAC` runs a macro without a window.
#include "BrisoltUsage.h"
#include "ide/CBatchFrontEnd.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

int UsageError(const QString& message)
{
    std::fprintf(stderr, "brisolt: %s\nTry 'brisolt --help' for more information.\n",
                 qPrintable(message));
    return BatchFrontEnd::kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(BrisoltUsage(), stdout);
        return BatchFrontEnd::kExitOk;
    }
    if (!arguments.contains(QStringLiteral("--batch"))) {
        return UsageError(QStringLiteral("this build has no window yet; run a macro with --batch "
                                         "FILE.MAC"));
    }
    QString error;
    const auto options = BatchFrontEnd::Parse(arguments, &error);
    if (!options) {
        return UsageError(error);
    }
    return BatchFrontEnd::Run(*options);
}
