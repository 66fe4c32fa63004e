#pragma once

#include "build/MapFileSizes.h"

#include <QString>

#include <cstdint>

// The figures of the build summary, from the project's HEX file and map file.
struct SummaryFigures {
    int programSize = 0;  // highest data address of the HEX file (not a byte count)
    DataSizes data;
    std::uint32_t sum = 0;  // every data byte of every data record, modulo 2^32
    int checksum = 0x100;   // 0x100 minus the low byte of the sum (so 0x100, never 0)
    std::uint16_t quintark = 0x00FF;
};

namespace BuildSummary {

// 0x100 minus the low byte of the sum of data.
int Checksum(std::uint32_t sum);
// The image bytes from 0 up to the highest data address, unprogrammed bytes as 0xFF, summed
// and cut to 16 bits; 0x00FF for a file that cannot be opened.
std::uint16_t QuintarkChecksum(const QString& hexPath);

SummaryFigures Compute(int style, const QString& hexPath, const QString& mapPath);

// The build log as the summary shows it again: when it holds "bytes" at least twice and
// "*****", only the part before the first "*****".
QString TrimLog(const QString& log);

// What follows the log: for styles 1 and 2 the line of 108 asterisks and, when the program
// size is not 0, the two size lines; then the sum line.
QString FiguresText(int style, const SummaryFigures& figures);

}  // namespace BuildSummary
