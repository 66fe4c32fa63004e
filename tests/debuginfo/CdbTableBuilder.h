#pragma once

#include "debuginfo/CCdbReader.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/CdbLineBuilder.h"
#include "seam/CHeadlessUi.h"

#include <string>
#include <vector>

// A CDB text and a code image turned into a line table, as a session start does.
struct CCdbTableBuilder {
    CCdbTableBuilder()
    {
        ui.SetErrorSink([](const QString&) {});
    }

    void Build(const std::string& cdbText, std::vector<uint8_t> code,
               const QStringList& sources = {})
    {
        cdb.CdbParse(cdbText, sources);
        table.SetCodeTop(static_cast<int>(code.size()) - 1);
        table.SetImage(std::move(code));
        table.Clear();
        BuildCdbLineTable(cdb, table);
        table.Finish();
    }

    CHeadlessUi ui;
    CCdbReader cdb{ui};
    CLineTable table;
};
