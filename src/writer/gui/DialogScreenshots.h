#pragma once

#include <QString>

class CKelvasparDlg;

// Shows the dialog and grabs it to `directory`/kelvaspar-main.png, each setting page to
// kelvaspar-setting-<n>-<page>.png and the About box to kelvaspar-about.png. False when a file
// could not be written.
bool GrabKelvasparScreenshots(CKelvasparDlg& dialog, const QString& directory);
