#include "ide/gui/debug/CMemoryWindow.h"

#include "debug/CDebugViews.h"
#include "gui/CHexView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

CMemoryWindow::CMemoryWindow(CDebugViews& views, std::function<QString()> deviceOption,
                             QWidget* parent)
    : CDebugWindow(views, IDebugViews::Memory, parent),
      m_model(views.Memory()),
      m_deviceOption(std::move(deviceOption)),
      m_area(new QComboBox(this)),
      m_address(new QLineEdit(this)),
      m_hexView(new CHexView(this))
{
    setObjectName(QStringLiteral("memoryWindow"));
    m_area->setObjectName(QStringLiteral("memoryArea"));
    m_address->setObjectName(QStringLiteral("memoryAddress"));
    m_hexView->setObjectName(QStringLiteral("memoryHexView"));
    ShowAreas();
    m_address->setText(m_model.AddressText());
    m_hexView->SetSource(this);

    // The selector's index is the model's space: CODE, IDATA, XDATA.
    connect(m_area, &QComboBox::activated, this, [this](int index) { m_model.SelectSpace(index); });
    // textEdited() is not emitted by setText(), so ShowModel() can fill the box without the text
    // going back to the model.
    connect(m_address, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.SetAddressText(text); });
    connect(m_address, &QLineEdit::returnPressed, this, &CMemoryWindow::EnterAddress);
    m_subscription = m_model.Changes().Subscribe([this] { ShowModel(); });

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Area:"), this));
    bar->addWidget(m_area);
    bar->addSpacing(8);
    bar->addWidget(new QLabel(QStringLiteral("Address:"), this));
    bar->addWidget(m_address, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(m_hexView, 1);
}

// The subscription captures this, so it must end with the window. The hex view is a child that Qt
// deletes only after this destructor body has run, so it has to let go of its source here.
CMemoryWindow::~CMemoryWindow()
{
    m_model.Changes().Unsubscribe(m_subscription);
    m_hexView->SetSource(nullptr);
}

// The device may have changed since the window was last shown.
void CMemoryWindow::showEvent(QShowEvent* event)
{
    ShowAreas();
    CDebugWindow::showEvent(event);
}

void CMemoryWindow::ShowAreas()
{
    const QStringList areas = CMemoryModel::AreaChoices(m_deviceOption ? m_deviceOption() : "");
    // Only the counts are compared, so the list is refilled just when the number of areas differs.
    if (m_area->count() != areas.size()) {
        m_area->clear();
        m_area->addItems(areas);
    }
    // The index is clamped to the list: space 2 with two areas gives min(2, 1) = 1, and an empty
    // list gives -1, no selection.
    m_area->setCurrentIndex(std::min(m_model.SelectedSpace(), m_area->count() - 1));
}

void CMemoryWindow::ShowModel()
{
    if (m_area->currentIndex() != m_model.SelectedSpace() &&
        m_model.SelectedSpace() < m_area->count()) {
        m_area->setCurrentIndex(m_model.SelectedSpace());
    }
    // Setting an equal text again would still move the cursor to the end of the box, so it is
    // skipped.
    if (m_address->text() != m_model.AddressText()) {
        m_address->setText(m_model.AddressText());
    }
    m_hexView->DataChanged();
}

// Enter rewrites the box; the refresh is a request the window posts to itself, so the reads
// are queued after the key has been handled.
void CMemoryWindow::EnterAddress()
{
    m_model.SetAddressText(m_address->text());
    if (m_model.EnterAddress()) {
        // Having the window as context object drops the request if the window is destroyed before
        // the timer fires.
        QTimer::singleShot(0, this, [this] { m_model.HandleRefreshRequest(); });
    }
}

// ---- IHexViewSource ----

int CMemoryWindow::ByteCount() const
{
    return CMemoryModel::kBufferBytes;
}

std::uint32_t CMemoryWindow::BaseAddress() const
{
    return static_cast<std::uint32_t>(m_model.StartAddress());
}

std::uint8_t CMemoryWindow::ByteAt(int offset) const
{
    // The offset is not checked here; it must lie between 0 and ByteCount() - 1.
    return m_model.Bytes()[static_cast<std::size_t>(offset)];
}

bool CMemoryWindow::IsByteKnown(int offset) const
{
    return m_model.IsByteKnown(offset);
}

bool CMemoryWindow::IsEditable() const
{
    return m_model.IsEditable();
}

// The model keeps its own cursor: it follows the view's before the digit is typed.
bool CMemoryWindow::EditNibble(int offset, bool lowNibble, int digit)
{
    if (m_model.CursorOffset() != offset || m_model.CursorOnLowNibble() != lowNibble) {
        m_model.SetCursor(offset, lowNibble);
    }
    // The mask keeps the index inside the 16 characters; digit 10 is sent to the model as 'a'.
    return m_model.TypeCharacter(QChar(u"0123456789abcdef"[digit & 0xF]));
}
