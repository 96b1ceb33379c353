#pragma once

// The option lists of `klv57-pc --help` and of the manual page's OPTIONS
// section: every name (-h, --record) with the value it takes ("file", or
// empty), so that a test can compare the two.
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

using OptionList = QMap<QString, QString>; // name -> value name

// The built program's --help text; empty when it does not run.
inline QString programHelp()
{
    QProcess program;
    program.start(QStringLiteral(KLV57_BINARY), {QStringLiteral("--help")});
    if (!program.waitForFinished(60000))
        return {};
    return QString::fromUtf8(program.readAllStandardOutput());
}

// "  -?, -h, --help      Displays ..." and "  --record <file>   Record ...":
// an option line starts with two blanks and a dash; its names end at the
// first run of two blanks.
inline OptionList helpOptions(const QString &help)
{
    static const QRegularExpression optionLine(QStringLiteral("^  (-\\S.*?)(?:  |$)"));
    OptionList options;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = optionLine.match(line);
        if (!match.hasMatch())
            continue;
        for (const QString &entry : match.captured(1).split(QStringLiteral(", "))) {
            const QString name = entry.section(QLatin1Char(' '), 0, 0);
            QString value = entry.section(QLatin1Char(' '), 1);
            value.remove(QLatin1Char('<')).remove(QLatin1Char('>'));
            options.insert(name, value);
        }
    }
    return options;
}

// The line after each .TP of the OPTIONS section names the options and the
// value: ".BR \-h \", \" \-\-help" or "\fB\-\-record\fR \fIfile\fR".
inline OptionList manualOptions(const QString &roff)
{
    static const QRegularExpression fontChange(QStringLiteral("\\\\f[BIRP]"));
    OptionList options;
    bool inOptions = false;
    bool tagNext = false;
    for (const QString &line : roff.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String(".SH "))) {
            inOptions = line.trimmed() == QLatin1String(".SH OPTIONS");
            continue;
        }
        if (!inOptions)
            continue;
        if (line.startsWith(QLatin1String(".TP"))) {
            tagNext = true;
            continue;
        }
        if (!tagNext)
            continue;
        tagNext = false;
        QString tag = line;
        if (tag.startsWith(QLatin1Char('.')))
            tag = tag.section(QLatin1Char(' '), 1); // the font macro
        tag.remove(fontChange).remove(QLatin1Char('"'));
        tag.replace(QLatin1String("\\-"), QLatin1String("-"));
        const QStringList words =
            tag.split(QRegularExpression(QStringLiteral("[ ,]+")), Qt::SkipEmptyParts);
        QStringList names;
        QString value;
        for (const QString &word : words) {
            if (word.startsWith(QLatin1Char('-')) && value.isEmpty())
                names << word;
            else
                value += (value.isEmpty() ? QString() : QStringLiteral(" ")) + word;
        }
        for (const QString &name : names)
            options.insert(name, value);
    }
    return options;
}
