/*
 * Runs dialogs and file choosers through a replaceable hook, or through Qt when the hook is empty,
 * and converts filter strings for Qt. Each wrapper tests its hook first, because calling an empty
 * std::function throws.
 */
#include "ide/gui/workspace/WorkspaceDialogHooks.h"

#include <QDialog>
#include <QFileDialog>

int WorkspaceDialogHooks::Exec(QDialog& dialog) const
{
    return exec ? exec(dialog) : dialog.exec();
}

// selectedFilter may be null, its default; a hook that writes to it has to check.
QString WorkspaceDialogHooks::OpenFile(QWidget* parent, const QString& caption,
                                       const QString& directory, const QString& filter,
                                       QString* selectedFilter) const
{
    if (openFile) {
        return openFile(parent, caption, directory, filter, selectedFilter);
    }
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, selectedFilter);
}

QStringList WorkspaceDialogHooks::OpenFiles(QWidget* parent, const QString& caption,
                                            const QString& directory, const QString& filter) const
{
    if (openFiles) {
        return openFiles(parent, caption, directory, filter);
    }
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter);
}

QString WorkspaceDialogHooks::ChooseDirectory(QWidget* parent, const QString& caption,
                                              const QString& directory) const
{
    if (chooseDirectory) {
        return chooseDirectory(parent, caption, directory);
    }
    return QFileDialog::getExistingDirectory(parent, caption, directory);
}

// Splits at "|" and reads name and pattern list in pairs. "TVP Files(*.TVP)|*.TVP|All
// Files(*.*)|*.*|" becomes "TVP Files (*.TVP *.tvp);;All Files (*)".
QString QtFileFilter(const QString& pairs)
{
    const QStringList parts = pairs.split(u'|');
    QStringList entries;
    // The i + 1 bound drops a last name that has no patterns, so parts[i + 1] is always valid.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& name = parts[i];
        if (name.isEmpty()) {
            break;  // the closing "|" or "||"
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            if (trimmed == u"*.*") {
                patterns << QStringLiteral("*");
                continue;
            }
            patterns << trimmed;
            // The lower-case form is added only if it differs, so "*.c" is not listed twice.
            if (trimmed.toLower() != trimmed) {
                patterns << trimmed.toLower();
            }
        }
        // Qt reads the patterns from the last parentheses of an entry.
        const qsizetype open = name.indexOf(u'(');
        // The name's own parentheses are cut off, since the entry gets new ones holding the
        // converted patterns.
        const QString label = (open >= 0 ? name.left(open) : name).trimmed();
        entries << QStringLiteral("%1 (%2)").arg(label, patterns.join(u' '));
    }
    return entries.join(QStringLiteral(";;"));
}
