#pragma once

#include "workspace/CRecentList.h"

// The five most recently opened workspace files, kept in the per-user profile under the section
// "Recently Workspace List" as "RTS1".."RTS5".
class CRecentWorkspaceList : public CRecentList {
public:
    static constexpr int kSize = 5;
    static constexpr int kDisplayLength = 30;
    static inline const QString kSection = QStringLiteral("Recently Workspace List");
    static inline const QString kEntryFormat = QStringLiteral("RTS%1");

    explicit CRecentWorkspaceList(QString profilePath)
        : CRecentList(std::move(profilePath), kSection, kEntryFormat, kSize, kDisplayLength)
    {}
};

// The four most recently opened source files (File > Recent Files), in the same profile under
// "Recent File List" as "File1".."File4".
class CRecentFileList : public CRecentList {
public:
    static constexpr int kSize = 4;
    static constexpr int kDisplayLength = 40;
    static inline const QString kSection = QStringLiteral("Recent File List");
    static inline const QString kEntryFormat = QStringLiteral("File%1");

    explicit CRecentFileList(QString profilePath)
        : CRecentList(std::move(profilePath), kSection, kEntryFormat, kSize, kDisplayLength)
    {}
};
