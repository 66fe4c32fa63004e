// Loading the debug information of a large generated program through the two readers that have
// no SDCC output to try them on: an ELF object with stabs (the Classic style, assembled by the
// GNU assembler of a big-endian target as the tests do) and an OMF-51 object (the KEIL style,
// written record by record). Both describe the same program: kModules sources of kFunctions
// functions of kLines lines, about 60 KiB of code, with its Intel HEX file. Each round loads
// both through CDebugInfo::LoadDebugInfo (reader, line table, disassembly rows) in turn; the
// figures are the medians of the rounds.
//   RESULT stabs_load_ms   the Classic style's load (goal: < 100 ms)
//   RESULT omf_load_ms     the KEIL style's load (goal: < 100 ms)
#include "OmfWriter.h"
#include "debuginfo/CDebugInfo.h"
#include "debuginfo/CElfStabsReader.h"
#include "debuginfo/CKeilReader.h"
#include "seam/CHeadlessUi.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kModules = 60;
constexpr int kFunctions = 32;
constexpr int kLines = 15;                       // two-byte instructions, then a RET line
constexpr int kFunctionBytes = kLines * 2 + 2;  // RET and one byte of padding
constexpr int kCodeStart = 0x100;
constexpr int kRounds = 11;

int FunctionAddress(int module, int function)
{
    return kCodeStart + (module * kFunctions + function) * kFunctionBytes;
}

QByteArray FunctionCode(int module, int function)
{
    QByteArray code;
    for (int l = 0; l < kLines; ++l) {
        code += '\x74';  // MOV A,#data
        code += static_cast<char>((module + function + l) & 0xFF);
    }
    return code + "\x22\x00";
}

QByteArray SourceName(int module)
{
    return QByteArray("m") + QByteArray::number(module) + ".c";
}

QByteArray IntelHex()
{
    QByteArray code;
    for (int m = 0; m < kModules; ++m) {
        for (int f = 0; f < kFunctions; ++f) {
            code += FunctionCode(m, f);
        }
    }
    QByteArray text;
    for (int offset = 0; offset < code.size(); offset += 16) {
        const int n = std::min<int>(16, static_cast<int>(code.size()) - offset);
        const int address = kCodeStart + offset;
        unsigned sum = static_cast<unsigned>(n + (address >> 8) + (address & 0xFF));
        QByteArray record = QString::asprintf(":%02X%04X00", n, address).toLatin1();
        for (int i = 0; i < n; ++i) {
            const auto value = static_cast<unsigned char>(code[offset + i]);
            record += QString::asprintf("%02X", value).toLatin1();
            sum += value;
        }
        text += record + QString::asprintf("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF).toLatin1();
    }
    return text + ":00000001FF\n";
}

// Stabs as the Classic toolchain lays them out: per function its F entry, the source (N_SOL)
// and the lines as offsets from the function's start, closed by N_RBRAC; a global per module.
QByteArray StabsSource()
{
    QByteArray text;
    for (int m = 0; m < kModules; ++m) {
        const QByteArray source = SourceName(m);
        for (int f = 0; f < kFunctions; ++f) {
            const QByteArray address = QByteArray::number(FunctionAddress(m, f));
            text += ".stabs \"f" + QByteArray::number(m) + "_" + QByteArray::number(f) +
                    ":F(0,1)\",0x24,0,0," + address + "\n";
            text += ".stabs \"" + source + "\",0x84,0,0," + address + "\n";
            for (int l = 0; l <= kLines; ++l) {
                text += ".stabn 0x44,0," + QByteArray::number(f * 20 + l + 1) + "," +
                        QByteArray::number(l * 2) + "\n";
            }
            text += ".stabn 0xe0,0,0," + QByteArray::number(kFunctionBytes) + "\n";
        }
        text += ".stabs \"g" + QByteArray::number(m) + ":G(0,3)\",0x20,0,21," +
                QByteArray::number(0x30 + m) + "\n";
    }
    return text;
}

QByteArray OmfObject()
{
    using namespace OmfTest;
    COmfWriter omf;
    omf.Record(0x02, QByteArray("\x04"
                                "PROG\x00\x00",
                                7));
    for (int m = 0; m < kModules; ++m) {
        omf.Source(SourceName(m)).Scope(0, "M" + QByteArray::number(m));
        for (int f = 0; f < kFunctions; ++f) {
            const QByteArray name = "f" + QByteArray::number(m) + "_" + QByteArray::number(f);
            const int address = FunctionAddress(m, f);
            std::vector<std::pair<int, int>> lines;
            for (int l = 0; l <= kLines; ++l) {
                lines.emplace_back(address + l * 2, f * 20 + l + 1);
            }
            omf.Scope(kProcedure, name)
                .Content(0, address, FunctionCode(m, f))
                .Lines(0, lines)
                .Symbols(kLocal, {{kData, 0x08, kUChar, "i"}})
                .Scope(kProcedureEnd, name);
        }
        omf.Symbols(kPublic, {{kData, 0x30 + m, kInt, "g" + QByteArray::number(m)}});
    }
    omf.Record(0x0E, QByteArray(1, '\0'));
    return omf.Bytes();
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool Assemble(const QString& directory, const QString& source, const QString& object)
{
    QProcess as;
    as.setWorkingDirectory(directory);
    as.setProcessChannelMode(QProcess::ForwardedChannels);
    as.start("powerpc-linux-gnu-as", {"-o", object, source});
    return as.waitForFinished(120000) && as.exitStatus() == QProcess::NormalExit &&
           as.exitCode() == 0;
}

DebugProject Project(const QString& directory, int style, const QString& name)
{
    DebugProject project;
    project.compilerStyle = style;
    project.directory = directory + "/";
    project.name = name;
    project.hexFileName = name + ".hex";
    for (int m = 0; m < kModules; ++m) {
        project.sources << QString::fromLatin1(SourceName(m));
    }
    return project;
}

double LoadMs(CDebugInfo& info, const DebugProject& project)
{
    const auto start = std::chrono::steady_clock::now();
    const int result = info.LoadDebugInfo(project);
    const auto end = std::chrono::steady_clock::now();
    return result == 1 ? std::chrono::duration<double, std::milli>(end - start).count() : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.path();
    const QByteArray hex = IntelHex();
    if (!dir.isValid() || !WriteFile(path + "/stabs.hex", hex) ||
        !WriteFile(path + "/keil.hex", hex) || !WriteFile(path + "/keil.exe", OmfObject()) ||
        !WriteFile(path + "/stabs.s", StabsSource()) ||
        !Assemble(path, "stabs.s", "stabs.exe")) {
        std::fprintf(stderr, "could not write or assemble the fixtures\n");
        return 1;
    }
    CHeadlessUi ui;
    CDebugInfo info(ui);
    CElfStabsReader stabs;
    CKeilReader keil;
    info.SetReader(kStyleClassic, &stabs);
    info.SetReader(kStyleKeil, &keil);
    const DebugProject stabsProject = Project(path, kStyleClassic, "stabs");
    const DebugProject keilProject = Project(path, kStyleKeil, "keil");

    std::vector<double> stabsMs;
    std::vector<double> omfMs;
    int stabsEntries = 0;
    int omfEntries = 0;
    for (int round = 0; round < kRounds; ++round) {
        stabsMs.push_back(LoadMs(info, stabsProject));
        stabsEntries = info.Lines().EntryCount();
        omfMs.push_back(LoadMs(info, keilProject));
        omfEntries = info.Lines().EntryCount();
        if (stabsMs.back() < 0 || omfMs.back() < 0) {
            std::fprintf(stderr, "a load failed\n");
            return 1;
        }
    }
    const int expected = kModules * kFunctions * (kLines + 1);
    std::printf("program: %d sources, %d functions, %d bytes of code, %d lines; the stabs give %d "
                "line entries, the OMF object %d (file sizes %lld and %lld bytes)\n",
                kModules, kModules * kFunctions, kModules * kFunctions * kFunctionBytes, expected,
                stabsEntries, omfEntries, QFile(path + "/stabs.exe").size(),
                QFile(path + "/keil.exe").size());
    if (stabsEntries < expected / 2 || omfEntries < expected / 2) {
        std::fprintf(stderr, "a reader made too few line entries of the program\n");
        return 1;
    }
    std::printf("RESULT stabs_load_ms %.2f ms\n", Median(stabsMs));
    std::printf("RESULT omf_load_ms %.2f ms\n", Median(omfMs));
    return 0;
}
