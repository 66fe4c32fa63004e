#pragma once

#include <QString>
#include <QStringList>

// `brisolt --dap [--dap-log FILE]`: a debug adapter speaking the Debug Adapter Protocol on
// standard input and output until the client disconnects or closes its end. Exit codes: 0 after
// a disconnect or the end of input, 2 on bad usage. Needs a QCoreApplication.
namespace Dap {

QString Usage();
int Run(const QStringList& arguments);

}  // namespace Dap
