// The windows repaint from the view models' change notifications: who is told, and which
// changes of each model tell them.
#include "CRecordingQueue.h"
#include "debuginfo/CChangeNotifier.h"
#include "debuginfo/CDisassemblyModel.h"
#include "debuginfo/CLineTable.h"
#include "debuginfo/CMemoryModel.h"
#include "debuginfo/CRegisterModel.h"
#include "seam/CHeadlessUi.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Subscribe returns the id that Unsubscribe takes. The first handler hears one of the two
// notifications and the second hears both, so removing one subscriber leaves the other in place.
TEST(ChangeNotifierTest, EverySubscriberIsToldUntilItUnsubscribes)
{
    CChangeNotifier notifier;
    int first = 0;
    int second = 0;
    const int firstId = notifier.Subscribe([&] { ++first; });
    notifier.Subscribe([&] { ++second; });
    notifier.Notify();
    notifier.Unsubscribe(firstId);
    notifier.Notify();
    EXPECT_EQ(1, first);
    EXPECT_EQ(2, second);
}

// The first handler removes the second before its turn and then itself while it is still running.
// Notify must therefore cope with its list changing under it, and must not call an entry that was
// removed during the same round.
TEST(ChangeNotifierTest, AHandlerMayUnsubscribeAnotherOrItselfWhileNotified)
{
    CChangeNotifier notifier;
    int later = 0;
    int self = 0;
    // Both ids are declared ahead of the handler, which captures them by reference: laterId gets
    // its value only after the handler is subscribed, but before Notify runs it.
    int laterId = 0;
    int selfId = 0;
    selfId = notifier.Subscribe([&] {
        ++self;
        notifier.Unsubscribe(laterId);
        notifier.Unsubscribe(selfId);
    });
    laterId = notifier.Subscribe([&] { ++later; });
    notifier.Notify();
    notifier.Notify();
    EXPECT_EQ(1, self);
    EXPECT_EQ(0, later);  // gone before its turn
}

// The models as the link and the windows drive them.
struct Models {
    // The line table, queue and user interface come first because the models below are constructed
    // with them.
    CLineTable code;
    CRecordingQueue queue;
    CHeadlessUi ui;
    CRegisterViews registers{queue, [] { return true; }};
    CMemoryModel memory{code, queue, ui, [] { return true; }, [] { return true; }};
    CDisassemblyModel disassembly{code};
};

// One way to change a model. The functions take the Models as an argument because the cases are
// created before the test builds the instance they work on.
struct ChangeCase {
    const char* name;
    std::function<CChangeNotifier&(Models&)> notifier;
    std::function<void(Models&)> change;
    // Does nothing by default, so that a case without preparation can leave it out; calling an
    // empty std::function would throw.
    std::function<void(Models&)> before = [](Models&) {};
};

class ModelChangesTest : public testing::TestWithParam<ChangeCase> {};

// Expects exactly one notification, so a change that tells its window twice fails just like one
// that tells nobody.
TEST_P(ModelChangesTest, TheChangeTellsTheWindowOnce)
{
    Models models;
    models.registers.Sfr().SetDeviceOption(QStringLiteral("-G DO80Z520"));
    // The preparation runs before the subscription, so its own notifications are not counted.
    // SfrEdit needs this: its preparation is the SFR reply that the SfrReply case expects to
    // notify.
    GetParam().before(models);
    int told = 0;
    GetParam().notifier(models).Subscribe([&] { ++told; });
    GetParam().change(models);
    EXPECT_EQ(1, told);
}

// A reply with a payload of 220 characters '1' between "+$" and "#00". SfrReply measures its
// arrival, while SfrEdit uses it to fill the model before editing a cell.
const QString kSfrReply = QStringLiteral("+$") + QString(220, u'1') + QStringLiteral("#00");

// Each notifier lambda spells out its reference return type; without it the lambda would return by
// value and the test would not subscribe to the model's own notifier. The last argument turns a
// case's name into the test's suffix, so names must be unique and made of letters, digits or
// underscores. Several cases start from models that have received nothing, as SfrClear and
// MemoryBlock with its empty argument do: they notify all the same.
INSTANTIATE_TEST_SUITE_P(
    Models, ModelChangesTest,
    testing::Values(
        ChangeCase{"SfrReply",
                   [](Models& m) -> CChangeNotifier& { return m.registers.Sfr().Changes(); },
                   [](Models& m) { m.registers.ReceiveSfrReply(kSfrReply); }},
        ChangeCase{
            "SfrEdit", [](Models& m) -> CChangeNotifier& { return m.registers.Sfr().Changes(); },
            [](Models& m) { m.registers.Sfr().EditCell(1, CSfrModel::ColumnHexBinary, "0x12"); },
            [](Models& m) { m.registers.ReceiveSfrReply(kSfrReply); }},
        ChangeCase{"SfrClear",
                   [](Models& m) -> CChangeNotifier& { return m.registers.Sfr().Changes(); },
                   [](Models& m) { m.registers.Sfr().Clear(); }},
        ChangeCase{"RegisterReply",
                   [](Models& m) -> CChangeNotifier& { return m.registers.Registers().Changes(); },
                   [](Models& m) { m.registers.ReceiveRegisterReply("+$0001020304050607#00"); }},
        ChangeCase{"MemoryBlock", [](Models& m) -> CChangeNotifier& { return m.memory.Changes(); },
                   [](Models& m) { m.memory.ReceiveBlock({}); }},
        ChangeCase{"MemoryCodeRefresh",
                   [](Models& m) -> CChangeNotifier& { return m.memory.Changes(); },
                   [](Models& m) { m.memory.Refresh(); }},
        ChangeCase{"MemoryTypedNibble",
                   [](Models& m) -> CChangeNotifier& { return m.memory.Changes(); },
                   [](Models& m) { m.memory.TypeCharacter(u'a'); }},
        ChangeCase{"MemoryAddressEntered",
                   [](Models& m) -> CChangeNotifier& { return m.memory.Changes(); },
                   [](Models& m) { m.memory.EnterAddress(); }},
        ChangeCase{"DisassemblyRefresh",
                   [](Models& m) -> CChangeNotifier& { return m.disassembly.Changes(); },
                   [](Models& m) { m.disassembly.Refresh(0, 11); }},
        ChangeCase{"DisassemblyScroll",
                   [](Models& m) -> CChangeNotifier& { return m.disassembly.Changes(); },
                   [](Models& m) { m.disassembly.FillOnScroll(1, 11); }},
        ChangeCase{"DisassemblyRowCount",
                   [](Models& m) -> CChangeNotifier& { return m.disassembly.Changes(); },
                   [](Models& m) { m.disassembly.SetRowCount(3); }}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

}  // namespace
