// Threads, frames, scopes, variables and expressions.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debuginfo/CDebugInfo.h"
#include "ide/CBrisoltApp.h"
#include "link/CCommandSequencer.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Values of variablesReference given to the client: four fixed scopes, then 1000 plus an index
// into m_nodes for a value that can be opened, so index 2 is 1002. Zero stays unused because the
// protocol takes it to mean that there is nothing to open.
enum ScopeReference { kLocals = 1, kGlobals = 2, kRegisters = 3, kSfrs = 4, kFirstNode = 1000 };

// Bytes of an element of an array by its type text (SDCC's cdb letters).
int ElementSize(const QString& type)
{
    // The first two letters decide, so "SI:S" takes 2 bytes. A code not listed here counts as 1,
    // which also keeps the divisor in GlobalNodes from being zero.
    if (type.startsWith(u"SI") || type.startsWith(u"DC") || type.startsWith(u"DX")) {
        return 2;
    }
    if (type.startsWith(u"SL") || type.startsWith(u"SF")) {
        return 4;
    }
    if (type.startsWith(u"DG")) {
        return 3;
    }
    return 1;
}

// The name a child shows: its member, or its index in brackets.
QString LeafName(const QString& expression)
{
    // Brackets are tested first: "table[3]" gives "[3]". Otherwise the later of the last dot and
    // the last arrow counts, so "p->pos.x" gives "x", and a name with neither is returned whole.
    if (expression.endsWith(u']')) {
        return expression.mid(expression.lastIndexOf(u'['));
    }
    const qsizetype dot = expression.lastIndexOf(u'.');
    const qsizetype arrow = expression.lastIndexOf(u"->");
    return expression.mid(std::max(dot >= 0 ? dot + 1 : 0, arrow >= 0 ? arrow + 2 : 0));
}

// The hexadecimal cell's value part ("0x12 (00010010b)" -> "0x12").
QString HexPart(const QString& cell)
{
    return cell.section(u' ', 0, 0);
}

QString Path(const QString& directory, const QString& file)
{
    // The two parts are joined as they are, so the directory must end with a separator. An empty
    // file gives an empty path, and frameAt then leaves out the source.
    return file.isEmpty() ? QString() : QFileInfo(directory + file).absoluteFilePath();
}

}  // namespace

void CDapAdapter::Threads(const QJsonObject& request)
{
    // The protocol expects at least one thread even from a target that has none, so the answer is
    // constant.
    Reply(request, {{"threads", QJsonArray{QJsonObject{{"id", 1}, {"name", "8051"}}}}});
}

// ---- frames ----

void CDapAdapter::StackTrace(const QJsonObject& request)
{
    // The top frame is built at once, but the caller is delivered to a callback, so the reply is
    // sent from there. The request, the frames and the location are captured by value because this
    // method may have returned by then.
    const CDebuggerState::Location at = m_app.Debugger().State().ExecutionLocation();
    const CLineTable& lines = m_app.DebugInfo().Lines();
    const auto frameAt = [&](int id, int address, int line, const QString& path) {
        QString function;
        // The line table is asked for the name first, then the debug records; if neither knows the
        // address, the address itself becomes the name.
        lines.EntryFunction(lines.EntryIndexOf(address), function);
        if (function.isEmpty()) {
            m_app.DebugInfo().Cdb().CdbFunctionAt(static_cast<uint32_t>(address), function);
        }
        QJsonObject frame{{"id", id},
                          {"name", function.isEmpty() ? DapMessages::Address(address) : function},
                          {"line", line},
                          {"column", 1},
                          {"instructionPointerReference", DapMessages::Address(address)}};
        if (!path.isEmpty()) {
            frame.insert("source", QJsonObject{{"name", QFileInfo(path).fileName()},
                                               {"path", m_program.ToClient(path)}});
        }
        return frame;
    };
    QJsonArray frames{frameAt(1, at.programCounter, at.lineIndex + 1, Path(at.directory, at.file))};
    FindCaller([this, request, frames, frameAt, at](std::optional<CallSite> caller) mutable {
        const CLineTable& lines = m_app.DebugInfo().Lines();
        QString function;
        m_app.DebugInfo().Cdb().CdbFunctionAt(static_cast<uint32_t>(at.programCounter), function);
        if (caller) {
            // The call's line: a call that ends its line returns into the next one.
            QString file;
            int exact = 0;
            const int line = lines.FindLine(caller->call, file, exact);
            frames.append(
                frameAt(2, caller->returnAddress, std::max(line, 0), Path(at.directory, file)));
            m_app.DebugInfo().Cdb().CdbFunctionAt(static_cast<uint32_t>(caller->call), function);
        }
        // The name tested is that of the outermost function found: the caller if there is one,
        // else the current function. A stop in main, or in a function called directly from main,
        // therefore gets no closing label.
        if (function != u"main") {
            // Only a return address on top of the stack is known for certain; deeper callers
            // would need the frame layout of each function, which the debug information lacks.
            frames.append(QJsonObject{
                {"id", 3},
                {"name", caller ? QStringLiteral("(callers further up are not known)")
                                : QStringLiteral("(the caller is not known here: the stack holds "
                                                 "more than the return address)")},
                {"line", 0},
                {"column", 0},
                {"presentationHint", "label"}});
        }
        Reply(request, {{"stackFrames", frames}, {"totalFrames", frames.size()}});
    });
}

void CDapAdapter::Scopes(const QJsonObject& request)
{
    // A missing frameId counts as frame 1. Only that frame offers Locals, because LocalNodes finds
    // the function by the current program counter and could not answer for the caller.
    const int frame = request.value("arguments").toObject().value("frameId").toInt(1);
    const auto scope = [](const QString& name, int reference, const QString& hint, bool expensive) {
        QJsonObject scope{
            {"name", name}, {"variablesReference", reference}, {"expensive", expensive}};
        if (!hint.isEmpty()) {
            scope.insert("presentationHint", hint);
        }
        return scope;
    };
    QJsonArray scopes;
    if (frame == 1) {
        scopes.append(scope(QStringLiteral("Locals"), kLocals, QStringLiteral("locals"), false));
    }
    scopes.append(scope(QStringLiteral("Globals"), kGlobals, {}, false));
    scopes.append(
        scope(QStringLiteral("Registers"), kRegisters, QStringLiteral("registers"), false));
    scopes.append(scope(QStringLiteral("SFRs"), kSfrs, {}, false));
    Reply(request, {{"scopes", scopes}});
}

// ---- what the variables are ----

CDapAdapter::Node CDapAdapter::NodeOfType(const QString& expression, const QString& type) const
{
    // The type text picks the kind: "STpoint" makes a Struct with the tag "point", and
    // "DG,STpoint" a pointer with the same tag. Other types keep the node as Node::Of made it.
    Node node = Node::Of(expression);
    if (type.startsWith(u"ST")) {
        node.kind = Node::Struct;
        node.tag = type.mid(2);
    } else if (type.startsWith(u'D') && type.contains(u",ST")) {
        node.kind = Node::PointerToStruct;
        node.tag = type.mid(type.indexOf(u",ST") + 3);
    }
    return node;
}

std::vector<CDapAdapter::Node> CDapAdapter::GlobalNodes() const
{
    const CCdbReader& cdb = m_app.DebugInfo().Cdb();
    std::vector<Node> nodes;
    QSet<QString> seen;
    for (const CdbRecord& record : cdb.Table()) {
        if (record.RecordType != 'S' || record.RecordSpec != 'G' || seen.contains(record.Name) ||
            qstrncmp(record.dcl_type, "DF", 2) == 0 || record.address_space == 'I' ||
            record.address_space == 'J' || record.Name.startsWith(u"__")) {
            continue;
        }
        seen.insert(record.Name);
        Node node = Node::Of(record.Name);
        QString text;
        // Each kind needs both its test and its tag or element type to succeed. If none does, the
        // global stays a node that cannot be opened.
        if (cdb.CdbIsStruct(record.Name) != 0 && cdb.CdbStructNameOf(record.Name, text) != 0) {
            node.kind = Node::Struct;
            node.tag = text;
        } else if (cdb.CdbIsPointerToStruct(record.Name) != 0 &&
                   cdb.CdbStructNameOf(record.Name, text) != 0) {
            node.kind = Node::PointerToStruct;
            node.tag = text;
        } else if (cdb.CdbIsArray(record.Name) != 0 &&
                   cdb.CdbArrayElementType(record.Name, text) != 0) {
            node.kind = Node::Array;
            node.element = text;
            // An array of 40 bytes with "SI" elements gets 40 / 2 = 20 children. The limit of 256
            // bounds how many watches one expansion adds.
            node.count = std::min(256, record.memory_size / ElementSize(text));
        }
        nodes.push_back(node);
    }
    return nodes;
}

std::vector<CDapAdapter::Node> CDapAdapter::LocalNodes() const
{
    const CCdbReader& cdb = m_app.DebugInfo().Cdb();
    QString function;
    cdb.CdbFunctionAt(static_cast<uint32_t>(m_app.Debugger().State().programCounter.load()),
                      function);
    std::vector<Node> nodes;
    QSet<QString> seen;
    for (const CdbRecord& record : cdb.Table()) {
        // Only the part after the last dot is compared, so the scope "main.delay" belongs to the
        // function "delay".
        const QString scope = record.ScopeName.section(u'.', -1);
        // Without a function at the program counter no record passes and the scope is empty. Of
        // several locals with the same name, the first record in the table is the one listed.
        if (record.RecordType != 'L' || record.RecordSpec != 'L' || function.isEmpty() ||
            scope != function || seen.contains(record.LocalName)) {
            continue;
        }
        seen.insert(record.LocalName);
        nodes.push_back(Node::Of(record.LocalName));
    }
    return nodes;
}

std::vector<CDapAdapter::Node> CDapAdapter::ChildNodes(const Node& parent) const
{
    // Children are only expressions built from the parent's text; ReadValues gets their values
    // later. An array "t" with a count of 3 gives "t[0]" to "t[2]".
    std::vector<Node> children;
    if (parent.kind == Node::Array) {
        for (int i = 0; i < parent.count; ++i) {
            children.push_back(Node::Of(parent.expression + QStringLiteral("[%1]").arg(i)));
        }
        return children;
    }
    const CCdbReader& cdb = m_app.DebugInfo().Cdb();
    const auto found = cdb.Index().m_typeByTag.constFind(parent.tag);
    // A tag without a type record gives no children, so the client sees an empty node and no
    // error.
    if (found == cdb.Index().m_typeByTag.constEnd()) {
        return children;
    }
    // Picks the member names out of the structure's type record: "{2}S:S$x$" yields "x".
    static const QRegularExpression kMember(QStringLiteral("\\{\\d+\\}S:S\\$([^$]+)\\$"));
    const QString separator =
        parent.kind == Node::PointerToStruct ? QStringLiteral("->") : QStringLiteral(".");
    auto members = kMember.globalMatch(cdb.Table()[static_cast<size_t>(*found)].ListStr);
    while (members.hasNext()) {
        const QString member = members.next().captured(1);
        int offset = 0;
        QString type;
        // The member's type decides whether it can be opened in turn: "pos" of type "STpoint"
        // below the pointer "p" becomes a Struct node with the expression "p->pos".
        cdb.CdbFindMember(parent.tag, member, offset, type);
        children.push_back(NodeOfType(parent.expression + separator + member, type));
    }
    return children;
}

// ---- values ----

QJsonObject CDapAdapter::VariableOf(const Node& node, const QString& name)
{
    // The expression must already be in the watch list, as ReadValues arranges, because the value
    // is read from its row. Rows count from 1 and items from 0, hence the added one; if an
    // expression occurs twice, the last row is used.
    CWatchModel& watches = m_app.Views().Watches();
    int row = -1;
    const auto& items = watches.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].expression == node.expression) {
            row = static_cast<int>(i) + 1;
        }
    }
    const QString hex = watches.Cell(row, CWatchModel::ColumnHex);
    const QString decimal = watches.Cell(row, CWatchModel::ColumnDecimal);
    QString value = hex.isEmpty() ? QStringLiteral("??") : hex;
    QString type;
    switch (node.kind) {
    case Node::Struct:
        value = QStringLiteral("{...} at ") + hex.section(u'[', 0, 0);
        type = QStringLiteral("struct ") + node.tag;
        break;
    case Node::Array:
        value = QStringLiteral("[%1] at ").arg(node.count) + hex.section(u'[', 0, 0);
        type = QStringLiteral("array of %1").arg(node.count);
        break;
    case Node::PointerToStruct:
        value = HexPart(hex);
        type = QStringLiteral("struct ") + node.tag + QStringLiteral(" *");
        break;
    case Node::Plain:
        // With both forms present the decimal one leads: "18" and "0x12 (00010010b)" become "18
        // (0x12)". Otherwise the hexadecimal cell is shown unchanged.
        if (!decimal.isEmpty() && decimal != u"??" && hex.startsWith(u"0x")) {
            value = decimal + QStringLiteral(" (") + HexPart(hex) + u')';
        }
        break;
    }
    int reference = 0;
    if (node.kind != Node::Plain) {
        // The node is kept so that Variables can find it again from the reference. The first one
        // stored gets 1000, the next 1001.
        m_nodes.push_back(node);
        reference = kFirstNode + static_cast<int>(m_nodes.size()) - 1;
    }
    QJsonObject variable{{"name", name},
                         {"value", value},
                         {"evaluateName", node.expression},
                         {"variablesReference", reference}};
    if (!type.isEmpty()) {
        variable.insert("type", type);
    }
    return variable;
}

void CDapAdapter::ReadValues(const std::vector<Node>& nodes, std::function<void(QJsonArray)> then)
{
    // Values are read by way of the watch list: add a watch for each node, wait for the refresh,
    // read the rows, remove the watches. The callback receives one variable for each node, in the
    // same order, and works on copies because the caller's vector may be gone by then.
    CWatchModel& watches = m_app.Views().Watches();
    // Noted before anything is added, so that an expression the user already watches survives the
    // cleanup.
    QSet<QString> before;
    for (const WatchItem& item : watches.Items()) {
        before.insert(item.expression);
    }
    for (const Node& node : nodes) {
        watches.AddWatch(node.expression, 0);
    }
    AfterRefresh([this, nodes, before, then] {
        QJsonArray variables;
        for (const Node& node : nodes) {
            variables.append(VariableOf(node, LeafName(node.expression)));
        }
        // The watches read for the client leave the project's watch list as it was.
        CWatchModel& model = m_app.Views().Watches();
        // Goes from the last row to the first, so that a removal cannot shift rows still to be
        // checked.
        for (int row = static_cast<int>(model.Items().size()); row >= 1; --row) {
            if (!before.contains(model.Items()[static_cast<size_t>(row - 1)].expression)) {
                model.RemoveWatch(row);
            }
        }
        then(variables);
    });
}

QJsonArray CDapAdapter::RegisterVariables() const
{
    QJsonArray variables;
    const CRegisterModel& bank = m_app.Views().Registers().Registers();
    for (int i = 0; i < bank.ChildCount(); ++i) {
        // The text is split at its first equals sign: "r0 = 0x12" gives the name "r0" and the
        // value "0x12".
        const QString text = bank.ChildText(i);
        variables.append(QJsonObject{{"name", text.section(u'=', 0, 0).trimmed()},
                                     {"value", text.section(u'=', 1).trimmed()},
                                     {"variablesReference", 0}});
    }
    // The pc is not taken from the bank's rows but from the debugger's state, so it is added
    // separately.
    variables.append(
        QJsonObject{{"name", "pc"},
                    {"value", DapMessages::Address(m_app.Debugger().State().programCounter.load())},
                    {"variablesReference", 0}});
    return variables;
}

QJsonArray CDapAdapter::SfrVariables() const
{
    QJsonArray variables;
    const CSfrModel& sfr = m_app.Views().Registers().Sfr();
    // Counting starts at row 1, as in SetVariable, so row 0 is never offered as an SFR.
    for (int row = 1; row < sfr.RowCount(); ++row) {
        const QString name = sfr.Cell(row, CSfrModel::ColumnName);
        if (name.isEmpty()) {
            continue;
        }
        variables.append(QJsonObject{{"name", name},
                                     {"value", sfr.Cell(row, CSfrModel::ColumnHexBinary)},
                                     {"variablesReference", 0}});
    }
    return variables;
}

void CDapAdapter::Variables(const QJsonObject& request)
{
    const int reference = request.value("arguments").toObject().value("variablesReference").toInt();
    const auto reply = [this, request](const QJsonArray& variables) {
        Reply(request, {{"variables", variables}});
    };
    // Locals and Globals are read through watches and answered after a refresh; registers and SFRs
    // are answered at once from what their models hold.
    switch (reference) {
    case kLocals:
        ReadValues(LocalNodes(), reply);
        return;
    case kGlobals:
        ReadValues(GlobalNodes(), reply);
        return;
    case kRegisters:
        reply(RegisterVariables());
        return;
    case kSfrs:
        reply(SfrVariables());
        return;
    default:
        break;
    }
    // A reference that is neither a scope nor a stored node fails here: 7 gives -993, and a
    // missing one counts as 0 and gives -1000.
    const int index = reference - kFirstNode;
    if (index < 0 || index >= static_cast<int>(m_nodes.size())) {
        Fail(request, QStringLiteral("no such variables reference (references last until the "
                                     "target runs)"));
        return;
    }
    // ChildNodes has finished with the stored node before ReadValues starts, which matters because
    // VariableOf can grow m_nodes and move its elements.
    ReadValues(ChildNodes(m_nodes[static_cast<size_t>(index)]), reply);
}

void CDapAdapter::SetVariable(const QJsonObject& request)
{
    // Whatever is written is read back, and a successful reply carries the value that was read,
    // not the one requested.
    const QJsonObject arguments = request.value("arguments").toObject();
    const int reference = arguments.value("variablesReference").toInt();
    const QString name = arguments.value("name").toString();
    const QString value = arguments.value("value").toString().trimmed();
    static const QRegularExpression kNumber(QStringLiteral("^(0[xX][0-9a-fA-F]+|-?[0-9]+)$"));
    // Only plain numbers pass: "-5" and "0x1F" do, while "1F", "+3" and expressions are refused
    // before anything is written.
    if (!kNumber.match(value).hasMatch()) {
        Fail(request, QStringLiteral("give a decimal number or a 0x hexadecimal one"));
        return;
    }
    if (reference == kSfrs) {
        CSfrModel& sfr = m_app.Views().Registers().Sfr();
        for (int row = 1; row < sfr.RowCount(); ++row) {
            if (sfr.Cell(row, CSfrModel::ColumnName) == name &&
                sfr.EditCell(row, CSfrModel::ColumnHexBinary, value.toLower())) {
                // The prefix is cut off by hand before the conversion to base 16.
                const int wanted = value.startsWith(u"0x", Qt::CaseInsensitive)
                                       ? value.mid(2).toInt(nullptr, 16)
                                       : value.toInt();
                AfterRefresh([this, request, row, name, wanted] {
                    const CSfrModel& model = m_app.Views().Registers().Sfr();
                    const QString shown = model.Cell(row, CSfrModel::ColumnHexBinary);
                    // Only the low byte is compared, so a request for -1 expects 255.
                    if (model.ValueOfSfr(name) != (wanted & 0xFF)) {
                        // The emulator lists the SFRs in its chip's order and the rows are read
                        // in the device option's: a chip other than the option's shows up here.
                        Fail(request, QStringLiteral("%1 reads back as %2: the chip may keep some "
                                                     "bits itself, or the emulator's chip is not "
                                                     "the device %3 the SFRs are read as")
                                          .arg(name, shown, model.DeviceOption()));
                        return;
                    }
                    Reply(request, {{"value", shown}});
                });
                return;
            }
        }
        Fail(request, QStringLiteral("the SFR %1 cannot be written").arg(name));
        return;
    }
    if (reference == kRegisters) {
        SetRegister(request, name, value);
        return;
    }
    // Members and elements belong to references from 1000 up, so they are refused here.
    if (reference != kLocals && reference != kGlobals) {
        Fail(request, QStringLiteral("only whole variables of the Locals and Globals, the "
                                     "registers r0 to r7 and the SFRs can be written"));
        return;
    }
    Node node = Node::Of(name);
    // Queued before ReadValues asks for its refresh, so that the value read back follows the
    // write.
    m_app.Sequencer().QueueCommand(QStringLiteral("SetValue,") + name + u',' + value.toUpper());
    ReadValues(std::vector<Node>{node}, [this, request](const QJsonArray& variables) {
        const QJsonObject variable = variables.at(0).toObject();
        Reply(request, {{"value", variable.value("value")}, {"variablesReference", 0}});
    });
}

// r0 to r7 of the bank the PSW last read selects: a byte of internal RAM, read back with the
// bank.
void CDapAdapter::SetRegister(const QJsonObject& request, const QString& name, const QString& value)
{
    static const QRegularExpression kRegister(QStringLiteral("^r([0-7])$"));
    const QRegularExpressionMatch match = kRegister.match(name);
    bool ok = false;
    const int byte = value.startsWith(u"0x", Qt::CaseInsensitive) ? value.mid(2).toInt(&ok, 16)
                                                                  : value.toInt(&ok, 10);
    // Unlike the SFR path, which compares only the low byte, this one refuses -1 and 256 outright.
    // The name must be "r" and one digit from 0 to 7, so "pc" ends here too.
    if (!match.hasMatch() || !ok || byte < 0 || byte > 0xFF) {
        Fail(request, QStringLiteral("r0 to r7 take a byte, 0 to 255; the pc is set by the run"));
        return;
    }
    // With a PSW of 0x10 the bank is (0x10 >> 3) & 3 = 2, so r5 is at address 2 * 8 + 5 = 21.
    const int index = match.captured(1).toInt();
    CDebugViews& views = m_app.Views();
    // With no PSW read yet the bank read takes bank 3, and so does this.
    const int address = ((views.Registers().LastPsw() >> 3) & 3) * 8 + index;
    // The single-byte write goes to the space the memory window has selected.
    views.Memory().SelectSpace(IMemoryWindow::Internal);
    m_app.Sequencer().QueueCommand(QStringLiteral("MemoryWrite,%1,%2").arg(address).arg(byte));
    // Queued behind the write, so that the registers compared below are read after it.
    m_app.Sequencer().QueueCommand(QStringLiteral("Regi"));
    AfterRefresh([this, request, index, byte] {
        const QString shown =
            m_app.Views().Registers().Registers().ChildText(index).section(u'=', 1).trimmed();
        // Base 0 lets the text's own prefix decide, so "0x1F" equals 31.
        if (shown.toInt(nullptr, 0) != byte) {
            Fail(request, QStringLiteral("r%1 reads back as %2").arg(index).arg(shown));
            return;
        }
        Reply(request, {{"value", shown}});
    });
}

void CDapAdapter::Evaluate(const QJsonObject& request)
{
    const QString expression =
        request.value("arguments").toObject().value("expression").toString().trimmed();
    if (expression.isEmpty()) {
        Fail(request, QStringLiteral("nothing to evaluate"));
        return;
    }
    // A global's own node replaces this one, so that a structure, an array or a pointer to a
    // structure can be opened from the result. Any other expression, a local included, keeps the
    // node made here.
    Node node = Node::Of(expression);
    for (const Node& global : GlobalNodes()) {
        if (global.expression == expression) {
            node = global;
        }
    }
    ReadValues(std::vector<Node>{node}, [this, request, expression](const QJsonArray& variables) {
        const QJsonObject variable = variables.at(0).toObject();
        const QString value = variable.value("value").toString();
        // Sent as an error, so that the client does not show the placeholder as a value.
        if (value == u"??") {
            Fail(request, QStringLiteral("cannot evaluate %1").arg(expression));
            return;
        }
        Reply(request,
              {{"result", value}, {"variablesReference", variable.value("variablesReference")}});
    });
}
