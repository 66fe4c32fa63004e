/*
 * Flattens a recorded macro run into a list of test cases and writes that list out as JUnit XML.
 * Outcomes come first, then faults, then at most one case for how the macro ended. A case's
 * failure text decides both the suite's failure count and whether the case gets a failure element,
 * so the two cannot disagree. Names, messages and output all pass through XmlSafe on their way to
 * the writer.
 */
#include "macro/JUnitReport.h"

#include "host/AtomicFile.h"

#include <QXmlStreamWriter>

namespace {

struct TestCase {
    QString name;
    QString failure;  // empty: passed
    QStringList output;
};

// XML 1.0 allows no control characters but tab, line feed and carriage return, and no
// unpaired surrogates: anything else from a macro file is shown as U+FFFD.
QString XmlSafe(const QString& text)
{
    // Each input unit gives exactly one output unit, so the reserved size is enough.
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A complete surrogate pair is copied whole and the index moves past its low half. A lone
        // half falls through to the test below and is replaced.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe += c;
            safe += text[++i];
            continue;
        }
        const char16_t u = c.unicode();
        const bool allowed = (u >= 0x20 && u != 0xFFFE && u != 0xFFFF && !c.isSurrogate()) ||
                             u == u'\t' || u == u'\n' || u == u'\r';
        safe += allowed ? c : QChar(QChar::ReplacementCharacter);
    }
    return safe;
}

// An empty result means the end adds no test case of its own. A failed check needs none because
// its outcome is already listed as a failed case.
QString EndDescription(const MacroEnd& end)
{
    switch (end.reason) {
    case MacroEndReason::UnknownCommand:
        return QStringLiteral("unknown command ") + end.command;
    case MacroEndReason::ReloadFailed:
        return QStringLiteral("calling macro could not be read again");
    case MacroEndReason::StoppedByUser:
        return QStringLiteral("stopped by the user");
    case MacroEndReason::TimedOut:
        // The pending command is named only if its check was still open, as in "time-out while
        // waiting for Build".
        return end.outcomePending ? QStringLiteral("time-out while waiting for ") + end.command
                                  : QStringLiteral("time-out");
    // A search without result is how a loop over the workspaces of a tree ends.
    case MacroEndReason::NotFound:
    case MacroEndReason::Completed:
    case MacroEndReason::OutcomeFailed:
        break;
    }
    return QString();
}

std::vector<TestCase> TestCases(const MacroRun& run)
{
    std::vector<TestCase> cases;
    for (const MacroOutcome& outcome : run.outcomes) {
        // Trimming removes the line end of a log text: "MACRO : BUILD_ERROR \n" is reported as
        // "MACRO : BUILD_ERROR".
        cases.push_back({outcome.command, outcome.success ? QString() : outcome.error.trimmed(),
                         outcome.logLines});
    }
    for (const MacroFault& fault : run.faults) {
        cases.push_back({fault.macroPath + QStringLiteral(": ") + fault.command, fault.description,
                         {}});
    }
    // A missing end counts as a failure, so a report written during a run cannot look like a pass.
    if (!run.end) {
        cases.push_back({QStringLiteral("end of macro"), QStringLiteral("macro did not end"), {}});
    } else if (const QString description = EndDescription(*run.end); !description.isEmpty()) {
        // A check the time-out cut short is reported under its own command.
        const bool pendingCheck =
            run.end->reason == MacroEndReason::TimedOut && run.end->outcomePending;
        cases.push_back({pendingCheck ? run.end->command : QStringLiteral("end of macro"),
                         description, run.end->logLines});
    }
    return cases;
}

}  // namespace

QString JUnitReportText(const QString& suiteName, const MacroRun& run)
{
    const std::vector<TestCase> cases = TestCases(run);
    // Must use the same test as the loop below, which writes a failure element for each non-empty
    // text.
    const auto failures = std::count_if(cases.begin(), cases.end(),
                                        [](const TestCase& c) { return !c.failure.isEmpty(); });
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), XmlSafe(suiteName));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(cases.size()));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    // Faults and bad ends are reported as failures, so the error count is fixed at 0.
    xml.writeAttribute(QStringLiteral("errors"), QStringLiteral("0"));
    for (const TestCase& test : cases) {
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), XmlSafe(suiteName));
        xml.writeAttribute(QStringLiteral("name"), XmlSafe(test.name));
        if (!test.failure.isEmpty()) {
            xml.writeStartElement(QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), XmlSafe(test.failure));
            xml.writeEndElement();
        }
        if (!test.output.isEmpty()) {
            // The texts are joined with nothing between them, so line breaks come only from the
            // texts themselves.
            xml.writeTextElement(QStringLiteral("system-out"),
                                 XmlSafe(test.output.join(QString())));
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndDocument();
    return text;
}

bool WriteJUnitReport(const QString& path, const QString& suiteName, const MacroRun& run,
                      QString* error)
{
    // UTF-8 is what an XML reader assumes when no other encoding is declared.
    return Host::WriteFileAtomically(path, JUnitReportText(suiteName, run).toUtf8(), error,
                                     Host::ENonRegularFile::WriteThrough);
}
