#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The data sizes the build summary prints, read from the linker's map file P + N + ".map".
struct DataSizes {
    int data = 0;
    int idata = 0;
    int xdata = 0;
};

// Style 1 (Classic): whitespace-separated tokens; data is the token right after ".bss", idata
// the second token after ".iseg", xdata the token right after ".xseg", each hexadecimal.
DataSizes ParseClassicMap(const QByteArray& map);

// Style 2 (New style): the Size column of the area lines of DSEG, ISEG and XSEG
// ("XSEG  00000001  00000020 =  32. bytes (REL,CON,XDATA)"). Only area lines count: the
// linker leaves empty areas out and also prints base-address lines ("XSEG = 0x0001"), which
// are not sizes. The SDCC linker's DSEG line does not give the variables' size (it shows the
// direct area the linker spans), so for its maps the data size is the number of data cells in
// its memory map file N + ".mem" when that is given.
DataSizes ParseNewStyleMap(const QByteArray& map, const std::optional<QByteArray>& mem);

// The cells of the internal RAM layout of a ".mem" file that a module's data occupies (every
// module mark, past the 26th module too).
int CountMemDataCells(const QByteArray& mem);

// Whether a map was written by the SDCC linker (its page headers name it).
bool IsSdccLinkerMap(const QByteArray& map);

// The sizes for a compiler style from the map file (and, for style 2, the ".mem" beside it);
// all 0 for style 3 and for a file that cannot be read.
DataSizes ReadDataSizes(int style, const QString& mapPath);
