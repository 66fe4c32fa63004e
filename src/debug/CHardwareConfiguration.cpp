/*
 * Moves the emulator's connection, memory, clock and reset options between the settings store and
 * editable page records. Open builds the page list for the device and fills the records, the
 * dialog then edits them in place, and Ok writes them back to the settings, to option.ini and to
 * an open workspace. Open has to come first, because Ok decides from the page list which keys it
 * may store. The clock text is turned into a word only at Ok.
 */
#include "debug/CHardwareConfiguration.h"

#include "debug/FrequencyTable.h"
#include "debug/PllSearch.h"
#include "devices/DeviceTable.h"
#include "host/Paths.h"
#include "link/CPortTarget.h"
#include "seam/IUserInterface.h"
#include "settings/CSettingsStore.h"
#include "workspace/CWorkspace.h"

#include <QDir>

#include <algorithm>

namespace {

const QString kEmulatorChoice = QStringLiteral("0");
const QString kTargetChoice = QStringLiteral("1");

// Radio pairs and "Serial" are stored as "0" for the emulator's choice (and Serial), else "1";
// only "0" reads back as that choice, as the session reads the same keys.
bool IsEmulatorChoice(const QString& value)
{
    // Any value other than "0", an empty one included, counts as the target's choice.
    return value == kEmulatorChoice;
}

QString ChoiceText(bool emulator)
{
    // A stored "7" is read as the target's choice, so OK writes it back as "1".
    return emulator ? kEmulatorChoice : kTargetChoice;
}

}  // namespace

CHardwareConfiguration::CHardwareConfiguration(CSettingsStore& settings, CWorkspace& workspace,
                                               IUserInterface& ui, SerialDeviceLister serialDevices)
    : m_settings(settings),
      m_workspace(workspace),
      m_ui(ui),
      m_serialDevices(std::move(serialDevices))
{}

QString CHardwareConfiguration::SystemDirectory() const
{
    // Opening the Clock page and resolving the clock both load their table through this path, so
    // they use the same directory.
    return m_settings.m_SystemPath.isEmpty() ? Host::SystemDirectory() : m_settings.m_SystemPath;
}

void CHardwareConfiguration::Open()
{
    const QString& device = m_settings.m_Device;
    const bool emulatorMemoryOnly = RunsFromEmulatorMemory(device);
    if (emulatorMemoryOnly) {
        // This must precede the reading of both keys into the ROM and RAM pages below. The change
        // is made in the settings themselves, so dropping the dialog does not undo it.
        m_settings.m_EMULROM = kEmulatorChoice;
        m_settings.m_EMULRAM = kEmulatorChoice;
    }
    m_pages = {Page::Communication};
    OpenCommunication();
    // Such a device keeps only the Communication page, and Ok then leaves the ROM, RAM, clock and
    // reset keys as they are.
    if (IsFlashOnly(device) || IsSmallPage(device)) {
        return;
    }
    m_pages << Page::Rom << Page::Ram << Page::Clock << Page::Reset;
    m_rom = {IsEmulatorChoice(m_settings.m_EMULROM), !emulatorMemoryOnly};
    m_ram = {IsEmulatorChoice(m_settings.m_EMULRAM), !emulatorMemoryOnly};
    m_reset = {IsEmulatorChoice(m_settings.m_EMULRESET), true};
    OpenClock();
}

void CHardwareConfiguration::OpenCommunication()
{
    CommunicationState& page = m_communication;
    page.serial = IsEmulatorChoice(m_settings.m_SERIALRADIO);
    page.ports = QStringList{"COM1", "COM2", "COM3", "COM4", CPortTarget::kSimulator};
    if (m_serialDevices) {
        for (const QString& path : m_serialDevices()) {
            if (!page.ports.contains(path)) {
                page.ports << path;
            }
        }
    }
    // A device path stored by hand (a simulator's pseudo-terminal, say) that the machine does
    // not list stays selectable, so OK does not quietly replace it with COM1.
    const QString com =
        CPortTarget::IsSimulator(m_settings.m_COM) ? CPortTarget::kSimulator : m_settings.m_COM;
    if (QDir::isAbsolutePath(com) && !page.ports.contains(com)) {
        page.ports << com;
    }
    // indexOf gives -1 for an unlisted port and max raises it to 0: "COM3" selects entry 2, an
    // unlisted "COM9" selects COM1.
    page.port = std::max(0, static_cast<int>(page.ports.indexOf(com)));
    page.typedPort.clear();
    page.baudRates = kBaudRates;
    page.baudRate = std::max(0, static_cast<int>(page.baudRates.indexOf(m_settings.m_BAUDRATE)));
}

QStringList CHardwareConfiguration::UnsetKeys(const CSettingsStore& settings)
{
    // The pointers refer to the caller's settings and are used only within this call. The order
    // here is the order of the returned names.
    const std::pair<const char*, const QString*> keys[] = {
        {"CLOCKFINAL", &settings.m_CLOCKFINAL}, {"EMULROM", &settings.m_EMULROM},
        {"EMULRAM", &settings.m_EMULRAM},       {"EMULCLOCK", &settings.m_EMULCLOCK},
        {"EMULRESET", &settings.m_EMULRESET},
    };
    QStringList unset;
    for (const auto& [key, value] : keys) {
        if (value->isEmpty()) {
            unset << QString::fromLatin1(key);
        }
    }
    return unset;
}

void CHardwareConfiguration::OpenClock()
{
    QString error;
    const auto table = CFrequencyTable::Load(SystemDirectory(), &error);
    if (!table) {
        m_ui.MessageBox(error);
    }
    m_clock.clocks = table ? table->Frequencies() : QStringList();
    // A stored clock that is not in the table gives -1, while its text still appears in the edit
    // field.
    m_clock.selected = static_cast<int>(m_clock.clocks.indexOf(m_settings.m_CLOCK));
    m_clock.text = m_settings.m_CLOCK;
    m_clock.source = {IsEmulatorChoice(m_settings.m_EMULCLOCK), true};
}

void CHardwareConfiguration::SelectClock(int index)
{
    // An index outside the list, such as -1 for no selection, leaves both the selection and the
    // text unchanged.
    if (index >= 0 && index < m_clock.clocks.size()) {
        m_clock.selected = index;
        m_clock.text = m_clock.clocks.at(index);
    }
}

void CHardwareConfiguration::TypeClock(const QString& text)
{
    m_clock.selected = -1;
    m_clock.text = text;
}

bool CHardwareConfiguration::ResolveClockFinal()
{
    // The Clock page comes into view before the reason is shown.
    const auto refuse = [this](const QString& reason) {
        if (m_showPage) {
            m_showPage(Page::Clock);
        }
        m_ui.MessageBox(reason);
        return false;
    };
    QString error;
    // The table is loaded afresh and searched by text, not by the selected index, so a typed clock
    // can also match a listed one.
    const auto table = CFrequencyTable::Load(SystemDirectory(), &error);
    if (!table) {
        return refuse(error);
    }
    // A listed clock takes its word from the table; with fewer words than clocks, the
    // previous word stays.
    if (const int position = table->PositionOf(m_clock.text); position > 0) {
        if (const auto word = table->WordAt(position)) {
            m_settings.m_CLOCKFINAL = *word;
        }
        return true;
    }
    // The search fills a local word, so a refused clock leaves the stored CLOCKFINAL untouched.
    QString word;
    if (!FindPllWord(ClockTextToMHz(m_clock.text), &word, m_pllDiagnostics)) {
        return refuse(kClockOutOfRange);
    }
    m_settings.m_CLOCKFINAL = word;
    return true;
}

CHardwareConfiguration::OkResult CHardwareConfiguration::Ok()
{
    const CommunicationState& com = m_communication;
    // A field holding only spaces counts as empty, and the list selection is used instead.
    if (!com.typedPort.trimmed().isEmpty()) {
        m_settings.m_COM = com.typedPort.trimmed();
    } else if (com.port >= 0 && com.port < com.ports.size()) {
        m_settings.m_COM = com.ports.at(com.port);
    }
    if (com.baudRate >= 0 && com.baudRate < com.baudRates.size()) {
        m_settings.m_BAUDRATE = com.baudRates.at(com.baudRate);
    }
    // Open adds the Clock page together with ROM, RAM and RESET, so this one test covers all four.
    if (HasPage(Page::Clock)) {
        if (!ResolveClockFinal()) {
            return OkResult::KeepOpen;
        }
        m_settings.m_CLOCK = m_clock.text;
        m_settings.m_EMULROM = ChoiceText(m_rom.emulator);
        m_settings.m_EMULRAM = ChoiceText(m_ram.emulator);
        m_settings.m_EMULRESET = ChoiceText(m_reset.emulator);
        m_settings.m_EMULCLOCK = ChoiceText(m_clock.source.emulator);
    }
    m_settings.m_SERIALRADIO = ChoiceText(com.serial);

    bool saved = true;
    if (!m_settings.SaveToOptionIni()) {
        m_ui.MessageBox(CWorkspace::kCannotWrite.arg(m_settings.OptionIniPath()));
        saved = false;
    }
    if (m_workspace.IsOpen()) {
        // SaveWorkspace stands left of && so that the workspace is still written after option.ini
        // failed; the result is true only if both succeeded.
        saved = m_workspace.SaveWorkspace() && saved;
    }
    return saved ? OkResult::Saved : OkResult::NotSaved;
}
