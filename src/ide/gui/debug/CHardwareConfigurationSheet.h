#pragma once

#include "debug/CHardwareConfiguration.h"

#include <QDialog>

class CSettingsStore;
class CWorkspace;
class IUserInterface;
class QTabWidget;

// The "Hardware Configuration" property sheet: the pages Communication, ROM, RAM, Clock and
// RESET that the device has, each control writing its page record at once; OK stores them (and
// stays open when the clock cannot be resolved), Cancel drops them.
class CHardwareConfigurationSheet : public QDialog {
public:
    CHardwareConfigurationSheet(CSettingsStore& settings, CWorkspace& workspace, IUserInterface& ui,
                                QWidget* parent = nullptr);

    QTabWidget& Pages() { return *m_tabs; }
    void accept() override;

private:
    void ShowPage(CHardwareConfiguration::Page page);
    QWidget* CommunicationPage();
    QWidget* SourcePage(const QString& name, const QString& emulatorText, const QString& targetText,
                        CHardwareConfiguration::SourceChoice& choice);
    QWidget* ClockPage();

    CHardwareConfiguration m_configuration;
    QTabWidget* m_tabs;
};
