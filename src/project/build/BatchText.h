#pragma once

#include <QString>
#include <QStringList>

// The text of the batch files the build writes into the project directory. Command lines end in
// "\r\n", guard lines in "\n", as the Windows interpreter and this host's interpreter both read
// them. File names and tool paths are written with CommandLine::Quote, so a name with blanks,
// quotes or operator characters stays one word and is never taken for anything but data.

// The tools and options of the compiler style in use, already mapped to this host
// (ToolPaths); options are inserted as the user wrote them.
struct BuildTools {
    int style = 2;  // 1 Classic, 2 New style, 3 KEIL
    QString compiler;
    QString assembler;
    QString linker;
    QString compilerOption;
    QString asmOption;
    QString linkerOption;
    QString device;  // "-G DO80Z520"
    bool smallPage = false;
    bool palomix = false;
};

namespace BatchText {

// ".obj" for the KEIL style, ".rel" for the others.
QString ObjectExtension(int style);
bool IsCSource(const QString& name);
bool IsAsmSource(const QString& name);

// The compile step of a `.c` source, with or without the options (Make Library leaves them
// out for styles 1 and 2).
QString CompileStep(const BuildTools& tools, const QString& source, bool withOptions);
// The assemble step of a `.asm` source.
QString AssembleStep(const BuildTools& tools, const QString& source);
// CompileStep or AssembleStep by the source's extension; empty for anything else.
QString SourceStep(const BuildTools& tools, const QString& source, bool withOptions);

// "@echo off\nif not exist O exit\n@echo on\n": the batch stops at the first missing object.
QString GuardLines(const QString& object);

// The objects of a link: the main object first, then the others in source order, then the
// names of the attached libraries.
struct LinkObjects {
    QString main;
    QStringList others;
    QStringList libraries;
};
// The link command(s): one line for styles 1 and 2 (the style 2 one names the HEX file),
// two for style 3 (BL51, then OH51 from the compiler's directory).
QString LinkCommand(const BuildTools& tools, const LinkObjects& objects,
                    const QString& projectName);

// The lines of libcomp.bat for one library: optionally a "cd" into its directory (the drive
// line only when the directory names a drive), the steps of its `.c` and `.asm` sources without
// options, then "ar cr" with every object and "ranlib", both from the assembler's directory.
struct LibraryBatch {
    QString directory;  // ends with the separator
    QString name;
    QStringList sources;  // as written in the batch (relative to the directory, or absolute)
    bool changeDirectory = true;
};
QString LibraryLines(const BuildTools& tools, const LibraryBatch& library);

}  // namespace BatchText
