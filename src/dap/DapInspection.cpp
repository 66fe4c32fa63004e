// Threads, frames, scopes, variables and expressions.
#include "dap/CDapAdapter.h"

#include "dap/DapMessages.h"
#include "debuginfo/CDebugInfo.h"
#include "ide/CBrisoltApp.h"
#include "link/CCommandSequencer.h"
#include "settings/CompilerStyle.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace {

// The values up to kSfrs name the fixed scopes. From kFirstNode on, a reference is an index into
// m_nodes: 1003 means m_nodes[3].
enum ScopeReference { kLocals = 1, kGlobals = 2, kRegisters = 3, kSfrs = 4, kFirstNode = 1000 };

// The name a child shows: its member, or its index in brackets.
QString LeafName(const QString& expression)
{
    // An index at the end wins over any member before it: `spot.x[2]` shows as `[2]`.
    if (expression.endsWith(u']')) {
        return expression.mid(expression.lastIndexOf(u'['));
    }
    const qsizetype dot = expression.lastIndexOf(u'.');
    const qsizetype arrow = expression.lastIndexOf(u"->");
    // The later separator decides: `cursor->spot.x` gives `x` and `spot.next->tag` gives `tag`.
    // With neither present both sides are 0 and the whole expression is the name.
    return expression.mid(std::max(dot >= 0 ? dot + 1 : 0, arrow >= 0 ? arrow + 2 : 0));
}

// The hexadecimal cell's value part ("0x12 (00010010b)" -> "0x12").
QString HexPart(const QString& cell)
{
    return cell.section(u' ', 0, 0);
}

QString Path(const QString& directory, const QString& file)
{
    // An empty file must stay empty, because a bare directory would pass for a source path in
    // StackTrace. The two are joined without a separator, so the directory has to end with its
    // own.
    return file.isEmpty() ? QString() : QFileInfo(directory + file).absoluteFilePath();
}

}  // namespace

void CDapAdapter::Threads(const QJsonObject& request)
{
    // The target is shown as one thread, whose id is always 1.
    Reply(request, {{"threads", QJsonArray{QJsonObject{{"id", 1}, {"name", "8051"}}}}});
}

// ---- frames ----

void CDapAdapter::StackTrace(const QJsonObject& request)
{
    const CDebuggerState::Location at = m_app.Debugger().State().ExecutionLocation();
    const CLineTable& lines = m_app.DebugInfo().Lines();
    const auto frameAt = [&](int id, int address, int line, const QString& path) {
        QString function;
        lines.EntryFunction(lines.EntryIndexOf(address), function);
        // The line table is asked first, then the CDB records; when neither knows a function, the
        // address serves as the name.
        if (function.isEmpty()) {
            m_app.DebugInfo().Cdb().CdbFunctionAt(static_cast<uint32_t>(address), function);
        }
        QJsonObject frame{{"id", id},
                          {"name", function.isEmpty() ? DapMessages::Address(address) : function},
                          {"line", line},
                          {"column", 1},
                          {"instructionPointerReference", DapMessages::Address(address)}};
        // A frame without a path gets no source entry, so the client does not try to open a file
        // for it.
        if (!path.isEmpty()) {
            frame.insert("source", QJsonObject{{"name", QFileInfo(path).fileName()},
                                               {"path", m_program.ToClient(path)}});
        }
        return frame;
    };
    // Frame 1 is where the target stands. lineIndex counts from 0, while the reply counts lines
    // from 1.
    QJsonArray frames{frameAt(1, at.programCounter, at.lineIndex + 1, Path(at.directory, at.file))};
    // The reply is sent from this callback, so the request, the location and the frame list are
    // captured by value. The lambda is mutable because it appends to its own copy of the list.
    FindCaller([this, request, frames, frameAt, at](std::optional<CallSite> caller) mutable {
        const CLineTable& lines = m_app.DebugInfo().Lines();
        QString function;
        // Holds the function of the outermost known frame: first the one at the program counter,
        // then the caller's once that is found. The test against main below depends on it.
        m_app.DebugInfo().Cdb().CdbFunctionAt(static_cast<uint32_t>(at.programCounter), function);
        if (caller) {
            // The call's line: a call that ends its line returns into the next one.
            QString file;
            int exact = 0;
            // The line is looked up from the call's address, while the frame itself carries the
            // return address as its instruction pointer.
            const int line = lines.FindLine(caller->call, file, exact);
            frames.append(
                frameAt(2, caller->returnAddress, std::max(line, 0), Path(at.directory, file)));
            m_app.DebugInfo().Cdb().CdbFunctionAt(static_cast<uint32_t>(caller->call), function);
        }
        // Above main there is nothing more to show. In any other function the list ends with a
        // label frame that says why it stops, and that label is included in totalFrames.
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
    // A request without a frameId is answered for frame 1, the place where the target stopped.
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
    // LocalNodes works from the program counter, so under the caller's frame it would list the
    // locals of the wrong function. The other scopes do not depend on the frame.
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

CDapAdapter::Node CDapAdapter::NodeOfType(const QString& expression, const ValueType& type)
{
    // Types that match none of the cases below, such as scalars and pointers to anything but a
    // struct, keep the node as Node::Of makes it.
    Node node = Node::Of(expression);
    if (type.kind == ValueType::Kind::Struct) {
        node.kind = Node::Struct;
        node.tag = type.tag;
    } else if (type.kind == ValueType::Kind::Pointer && type.target &&
               type.target->kind == ValueType::Kind::Struct) {
        node.kind = Node::PointerToStruct;
        node.tag = type.target->tag;
    } else if (type.kind == ValueType::Kind::Array) {
        node.kind = Node::Array;
        // At most 256 elements are listed: an array of 1000 shows [0] to [255]. Each listed
        // element costs a watch in ReadValues.
        node.count = std::min(256, type.count);
    }
    return node;
}

// Globals and the file statics of every module: what the program keeps in memory, without SFRs,
// functions and the compiler's own names.
std::vector<CDapAdapter::Node> CDapAdapter::GlobalNodes() const
{
    const CCdbReader& cdb = m_app.DebugInfo().Cdb();
    const CSymbolLookup& symbols = m_app.Views().Symbols();
    std::vector<Node> nodes;
    QSet<QString> seen;
    for (const CdbRecord& record : cdb.Table()) {
        if (record.RecordType != 'S' || (record.RecordSpec != 'G' && record.RecordSpec != 'F') ||
            seen.contains(record.Name) || qstrncmp(record.dcl_type, "DF", 2) == 0 ||
            record.address_space == 'I' || record.address_space == 'J' ||
            record.Name.startsWith(u"__")) {
            continue;
        }
        // The first record of a name wins, so statics of the same name in two modules appear as
        // one entry.
        seen.insert(record.Name);
        const auto place = symbols.ResolveCdb(record.Name);
        // A name that cannot be resolved stays in the list as an untyped node, unlike in
        // LocalNodes, which leaves it out.
        nodes.push_back(place ? NodeOfType(record.Name, place->type) : Node::Of(record.Name));
    }
    return nodes;
}

// The locals of the function at the program counter (static functions too): its symbol
// records, and locals the compiler gave only an address record.
std::vector<CDapAdapter::Node> CDapAdapter::LocalNodes() const
{
    const CCdbReader& cdb = m_app.DebugInfo().Cdb();
    const CSymbolLookup& symbols = m_app.Views().Symbols();
    QString function;
    cdb.CdbFunctionAt(static_cast<uint32_t>(m_app.Debugger().State().programCounter.load()),
                      function);
    std::vector<Node> nodes;
    // Outside any known function there is no scope name to match, so the list is empty.
    if (function.isEmpty()) {
        return nodes;
    }
    QSet<QString> seen;
    for (const CdbRecord& record : cdb.Table()) {
        // A local has either a symbol record, with its name in Name, or an address record, with
        // its name in LocalName. The name has to be read from the field that belongs to the record
        // type.
        const bool local = (record.RecordType == 'S' && record.RecordSpec == 'L') ||
                           (record.RecordType == 'L' && record.RecordSpec == 'L');
        const QString name = record.RecordType == 'S' ? record.Name : record.LocalName;
        // A local described by both kinds of record, or declared again in an inner block, is
        // listed once.
        if (!local || record.ScopeName != function || seen.contains(name)) {
            continue;
        }
        seen.insert(name);
        const auto place = symbols.ResolveCdb(name);
        if (place) {
            nodes.push_back(NodeOfType(name, place->type));
        }
    }
    return nodes;
}

std::vector<CDapAdapter::Node> CDapAdapter::ChildNodes(const Node& parent) const
{
    const CSymbolLookup& symbols = m_app.Views().Symbols();
    std::vector<Node> children;
    if (parent.kind == Node::Array) {
        // A node keeps no element type, so the array is resolved again here. If that fails, the
        // children get an empty ValueType and are still listed.
        const auto place = symbols.ResolveCdb(parent.expression);
        const ValueType element =
            place && place->type.target ? *place->type.target : ValueType();
        // The children are full expressions, `table[0]`, `table[1]` and so on, so each can be
        // watched and expanded by itself.
        for (int i = 0; i < parent.count; ++i) {
            children.push_back(
                NodeOfType(parent.expression + QStringLiteral("[%1]").arg(i), element));
        }
        return children;
    }
    // The members of a struct pointer are reached with an arrow, which also makes the child's
    // expression one that Evaluate can take back as evaluateName.
    const QString separator =
        parent.kind == Node::PointerToStruct ? QStringLiteral("->") : QStringLiteral(".");
    for (const QString& member : symbols.MemberNames(parent.tag)) {
        const auto found = symbols.MemberOf(parent.tag, member);
        children.push_back(NodeOfType(parent.expression + separator + member,
                                      found ? found->type : ValueType()));
    }
    return children;
}

// ---- values ----

QJsonObject CDapAdapter::VariableOf(const Node& node, const QString& name)
{
    // Reads the value from the watch list, so the node's expression must already be watched and
    // refreshed; ReadValues sees to both.
    CWatchModel& watches = m_app.Views().Watches();
    int row = -1;
    const auto& items = watches.Items();
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].expression == node.expression) {
            // Watch rows count from 1, the items from 0. If an expression is listed twice, the
            // later row is used.
            row = static_cast<int>(i) + 1;
        }
    }
    const QString hex = watches.Cell(row, CWatchModel::ColumnHex);
    const QString decimal = watches.Cell(row, CWatchModel::ColumnDecimal);
    QString value = hex.isEmpty() ? QStringLiteral("??") : hex;
    QString type;
    switch (node.kind) {
    case Node::Struct:
        // Only the part of the cell before the first bracket is kept, as the location of the
        // struct; its contents come from expanding the node.
        value = QStringLiteral("{...} at ") + hex.section(u'[', 0, 0);
        type = QStringLiteral("struct ") + node.tag;
        break;
    case Node::Array:
        value = QStringLiteral("[%1] at ").arg(node.count) + hex.section(u'[', 0, 0);
        type = QStringLiteral("array of %1").arg(node.count);
        break;
    case Node::PointerToStruct:
        value = hex;  // the target's address and area
        type = QStringLiteral("struct ") + node.tag + QStringLiteral(" *");
        break;
    case Node::Plain:
        // The decimal cell of a pointer holds just the word "pointer", so the hexadecimal cell is
        // shown alone.
        if (decimal == u"pointer") {
            value = hex;
        } else if (!decimal.isEmpty() && decimal != u"??" && hex.startsWith(u"0x")) {
            // With decimal 18 and the hexadecimal cell "0x12 (00010010b)" this gives "18 (0x12)".
            value = decimal + QStringLiteral(" (") + HexPart(hex) + u')';
        }
        break;
    }
    // In the protocol a reference of 0 means there is nothing to expand, which is what plain nodes
    // keep.
    int reference = 0;
    if (node.kind != Node::Plain) {
        // The same expression asked for again in this stop keeps its reference, so a client
        // that refreshes its view while the target stays stopped does not grow the list.
        auto known = std::find_if(m_nodes.begin(), m_nodes.end(), [&](const Node& n) {
            return n.expression == node.expression && n.kind == node.kind;
        });
        // Appending may move the vector's storage, so the iterator is taken anew after it. The
        // reference is the node's index plus 1000, so entries must not be reordered or removed one
        // by one while a client holds references.
        if (known == m_nodes.end()) {
            m_nodes.push_back(node);
            known = std::prev(m_nodes.end());
        }
        reference = kFirstNode + static_cast<int>(known - m_nodes.begin());
    }
    QJsonObject variable{{"name", name},
                         {"value", value},
                         {"evaluateName", node.expression},
                         {"variablesReference", reference}};
    if (!type.isEmpty()) {
        variable.insert("type", type);
    }
    // row stays -1 when no watch matched, and then there is no item to take a location from.
    if (row > 0) {
        const QString reference = MemoryReferenceOf(items[static_cast<size_t>(row - 1)]);
        if (!reference.isEmpty()) {
            variable.insert("memoryReference", reference);
        }
    }
    return variable;
}

// Where a variable's bytes are, as the memory requests name it ("idata:0x0030").
QString CDapAdapter::MemoryReferenceOf(const WatchItem& item) const
{
    // An item without a resolved type has no usable place, and the empty string makes VariableOf
    // leave the memory reference out.
    if (!item.typed) {
        return QString();
    }
    const auto where = m_app.Views().Symbols().LocationOf(item.place);
    // The areas 1 to 4 index kSpaces below, so anything else has to be turned away first. Areas 1
    // and 2 share the name idata.
    if (!where || where->area < 1 || where->area > 4) {
        return QString();
    }
    static const char* const kSpaces[] = {"idata", "idata", "xdata", "code"};
    return QStringLiteral("%1:0x%2")
        .arg(QLatin1String(kSpaces[where->area - 1]))
        .arg(where->address, 4, 16, QChar(u'0'));
}

void CDapAdapter::ReadValues(const std::vector<Node>& nodes, std::function<void(QJsonArray)> then,
                             std::function<void(const CWatchModel&)> read)
{
    // Borrows the project's watch list for one read: the nodes are added as watches, the refresh
    // fills them in, and the callback collects the results and takes the added ones out again.
    CWatchModel& watches = m_app.Views().Watches();
    // Records what was watched beforehand, so that a user's own watch on the same expression
    // survives the clean-up.
    QSet<QString> before;
    for (const WatchItem& item : watches.Items()) {
        before.insert(item.expression);
    }
    for (const Node& node : nodes) {
        watches.AddWatch(node.expression, 0);
    }
    // Everything is captured by value because the callback may run after this function, and its
    // caller, have returned.
    AfterRefresh([this, nodes, before, then, read] {
        QJsonArray variables;
        // This has to come before the removal below, since VariableOf finds the values in the
        // watch rows. The optional `read` callback needs the rows for the same reason.
        for (const Node& node : nodes) {
            variables.append(VariableOf(node, LeafName(node.expression)));
        }
        if (read) {
            read(m_app.Views().Watches());
        }
        // The watches read for the client leave the project's watch list as it was.
        CWatchModel& model = m_app.Views().Watches();
        // Goes from the last row to the first, because removing a row moves up those behind it.
        for (int row = static_cast<int>(model.Items().size()); row >= 1; --row) {
            if (!before.contains(model.Items()[static_cast<size_t>(row - 1)].expression)) {
                model.RemoveWatch(row);
            }
        }
        // Called last, so that a follow-up started by `then` finds the watch list restored.
        then(variables);
    });
}

QJsonArray CDapAdapter::RegisterVariables() const
{
    QJsonArray variables;
    const CRegisterModel& bank = m_app.Views().Registers().Registers();
    for (int i = 0; i < bank.ChildCount(); ++i) {
        // Each child reads "name=value". The name ends at the first equals sign and the value is
        // all that follows it.
        const QString text = bank.ChildText(i);
        variables.append(QJsonObject{{"name", text.section(u'=', 0, 0).trimmed()},
                                     {"value", text.section(u'=', 1).trimmed()},
                                     {"variablesReference", 0}});
    }
    // The bank holds no program counter, so it is added from the debugger's state.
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
    // Starts at row 1, like the search in SetVariable, so both see the same rows. Rows without a
    // name are skipped.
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
    // A missing reference reads as 0, which is no scope and gives a negative index below, so the
    // request fails.
    const int reference = request.value("arguments").toObject().value("variablesReference").toInt();
    const auto reply = [this, request](const QJsonArray& variables) {
        Reply(request, {{"variables", variables}});
    };
    switch (reference) {
    case kLocals:
        ReadValues(LocalNodes(), reply);
        return;
    case kGlobals:
        ReadValues(GlobalNodes(), reply);
        return;
    // Registers and SFRs are answered at once from the models already filled; only Locals and
    // Globals wait for a refresh.
    case kRegisters:
        reply(RegisterVariables());
        return;
    case kSfrs:
        reply(SfrVariables());
        return;
    default:
        break;
    }
    // The range check also catches references kept from an earlier stop, as long as m_nodes has
    // not grown that far again.
    const int index = reference - kFirstNode;
    if (index < 0 || index >= static_cast<int>(m_nodes.size())) {
        Fail(request, QStringLiteral("no such variables reference (references last until the "
                                     "target runs)"));
        return;
    }
    // ChildNodes builds its own vector before any reading starts, so nodes that VariableOf appends
    // to m_nodes later cannot disturb it.
    ReadValues(ChildNodes(m_nodes[static_cast<size_t>(index)]), reply);
}

void CDapAdapter::SetVariable(const QJsonObject& request)
{
    const QJsonObject arguments = request.value("arguments").toObject();
    const int reference = arguments.value("variablesReference").toInt();
    const QString name = arguments.value("name").toString();
    const QString value = arguments.value("value").toString().trimmed();
    static const QRegularExpression kNumber(QStringLiteral(
        "^(0[xX][0-9a-fA-F]+|[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?|'.')$"));
    // Checked ahead of the branches, as each of them passes the value on to a cell edit or a
    // command.
    if (!kNumber.match(value).hasMatch()) {
        Fail(request, QStringLiteral("give a decimal number, a 0x hexadecimal one or a "
                                     "character in quotes"));
        return;
    }
    if (reference == kSfrs) {
        CSfrModel& sfr = m_app.Views().Registers().Sfr();
        for (int row = 1; row < sfr.RowCount(); ++row) {
            // EditCell does the writing, so the name has to be compared first; otherwise other
            // SFRs would be changed on the way. If the edit is refused, the search goes on and
            // ends in the failure below.
            if (sfr.Cell(row, CSfrModel::ColumnName) == name &&
                sfr.EditCell(row, CSfrModel::ColumnHexBinary, value.toLower())) {
                const int wanted = value.startsWith(u"0x", Qt::CaseInsensitive)
                                       ? value.mid(2).toInt(nullptr, 16)
                                       : value.toInt();
                AfterRefresh([this, request, row, name, wanted] {
                    const CSfrModel& model = m_app.Views().Registers().Sfr();
                    const QString shown = model.Cell(row, CSfrModel::ColumnHexBinary);
                    // Only the low byte is compared, because an SFR holds eight bits: -1 is
                    // expected back as 0xFF.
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
                // The callback sends the answer, so the loop must end here or the request would be
                // answered twice.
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
    // Children of structs and arrays have references from 1000 up and are turned away here.
    if (reference != kLocals && reference != kGlobals) {
        Fail(request, QStringLiteral("only whole variables of the Locals and Globals, the "
                                     "registers r0 to r7 and the SFRs can be written"));
        return;
    }
    // The name is resolved to a symbol first; the command is built from the symbol, never from
    // the text the client sent.
    const CSymbolLookup& symbols = m_app.Views().Symbols();
    QString command;
    if (symbols.CompilerStyle() == kStyleNew) {
        const auto place = symbols.ResolveCdb(name);
        // A struct or array has no single value to write, so only scalars go on to WriteCommand.
        if (!place || !place->type.IsScalar()) {
            Fail(request, QStringLiteral("%1 is no single value here; write a member or an "
                                         "element through its parent")
                              .arg(name));
            return;
        }
        QString error;
        // There may be no watch on the name; an empty byte array is passed then in place of the
        // raw value.
        const WatchItem* item = m_app.Views().Watches().ItemOf(name);
        const auto write =
            symbols.WriteCommand(*place, value, false,
                                 item != nullptr ? TypedValue::BytesOfHex(item->rawValue)
                                                 : QByteArray(),
                                 &error);
        if (!write) {
            Fail(request, name + QStringLiteral(": ") + error);
            return;
        }
        command = *write;
    } else {
        // This branch puts the name itself into the command, so only a name the symbol lookup
        // finds may get that far.
        if (!symbols.LookUp(name).Found()) {
            Fail(request, QStringLiteral("no variable %1 here").arg(name));
            return;
        }
        command = QStringLiteral("SetValue,") + name + u',' + value.toUpper();
    }
    Node node = Node::Of(name);
    // Queued before ReadValues asks for its refresh, so that the reply shows the variable as read
    // after the write and not the text the client sent.
    m_app.Sequencer().QueueCommand(command);
    ReadValues(std::vector<Node>{node}, [this, request](const QJsonArray& variables) {
        // One node went in, so exactly one variable comes back.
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
    // SetVariable's pattern also lets through 1.5 and quoted characters; toInt refuses those, so
    // ok is needed next to the range test.
    if (!match.hasMatch() || !ok || byte < 0 || byte > 0xFF) {
        Fail(request, QStringLiteral("r0 to r7 take a byte, 0 to 255; the pc is set by the run"));
        return;
    }
    // Bits 3 and 4 of the PSW select the bank, and each bank has eight bytes. With a PSW of 0x10
    // the bank is 2, so r5 lies at 2 * 8 + 5 = 21, or 0x15.
    const int index = match.captured(1).toInt();
    CDebugViews& views = m_app.Views();
    // With no PSW read yet the bank read takes bank 3, and so does this.
    const int address = ((views.Registers().LastPsw() >> 3) & 3) * 8 + index;
    // The address is written as four hexadecimal digits and the byte as two: 127 into address 21
    // gives "WriteBytes,I,0015,7f".
    m_app.Sequencer().QueueCommand(QStringLiteral("WriteBytes,I,%1,%2")
                                       .arg(address, 4, 16, QChar(u'0'))
                                       .arg(byte, 2, 16, QChar(u'0')));
    // Has to follow the write, or the comparison below would see the register's old content.
    m_app.Sequencer().QueueCommand(QStringLiteral("Regi"));
    AfterRefresh([this, request, index, byte] {
        const QString shown =
            m_app.Views().Registers().Registers().ChildText(index).section(u'=', 1).trimmed();
        // Base 0 lets toInt follow the prefix, so a value shown as 0x7f is read as hexadecimal.
        // The text shown is what the client gets in either case.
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
    Node node = Node::Of(expression);
    // A name that is a global takes over that node's kind, so a struct or array can be expanded
    // from the result. Other expressions, locals included, are read as Node::Of makes them.
    for (const Node& global : GlobalNodes()) {
        if (global.expression == expression) {
            node = global;
        }
    }
    ReadValues(std::vector<Node>{node}, [this, request, expression](const QJsonArray& variables) {
        const QJsonObject variable = variables.at(0).toObject();
        const QString value = variable.value("value").toString();
        // VariableOf reports an unreadable expression through its value text, so this is where it
        // turns into a failed request.
        if (value == u"??") {
            Fail(request, QStringLiteral("cannot evaluate %1").arg(expression));
            return;
        }
        QJsonObject body{{"result", value},
                         {"variablesReference", variable.value("variablesReference")}};
        // Passed on only when present, since not every expression has a place in memory.
        if (variable.contains("memoryReference")) {
            body.insert("memoryReference", variable.value("memoryReference"));
        }
        Reply(request, body);
    });
}
