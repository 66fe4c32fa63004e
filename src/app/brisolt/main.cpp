// The IDE. `--batch FILE.MAC` runs a macro without a window; `--dap` serves a debug adapter.
#include "dap/DapFrontEnd.h"
#include "ide/CBatchFrontEnd.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(qPrintable(BatchFrontEnd::Usage()), stdout);
        return BatchFrontEnd::kExitOk;
    }
    if (arguments.contains(QStringLiteral("--dap"))) {
        return Dap::Run(arguments);
    }
    if (!arguments.contains(QStringLiteral("--batch"))) {
        std::fputs("brisolt: this build has no window yet; run a macro with --batch FILE.MAC\n",
                   stderr);
        std::fputs(qPrintable(BatchFrontEnd::Usage()), stderr);
        return BatchFrontEnd::kExitUsage;
    }
    QString error;
    const auto options = BatchFrontEnd::Parse(arguments, &error);
    if (!options) {
        std::fprintf(stderr, "brisolt: %s\n", qPrintable(error));
        std::fputs(qPrintable(BatchFrontEnd::Usage()), stderr);
        return BatchFrontEnd::kExitUsage;
    }
    return BatchFrontEnd::Run(*options);
}
