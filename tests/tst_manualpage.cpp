// The manual page (packaging/klv57-pc.1) and the package's changelog keep in
// step with the program: the same options with the same values as --help,
// the same version, and a page that man renders without a complaint.
#include "helpoptions.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestManualPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTheHelpAndThePage();
    void optionsAsInHelp();
    void versionAsTheProgram();
    void rendersWithoutWarnings();

private:
    QString m_help;
    QString m_page;
};

namespace
{

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const QString PagePath = QStringLiteral(KLV_SOURCE_DIR "/packaging/klv57-pc.1");

} // namespace

void TestManualPage::initTestCase()
{
    m_help = programHelp();
    m_page = readText(PagePath);
}

// The parsers see what they should, so that an empty list cannot pass.
void TestManualPage::readsTheHelpAndThePage()
{
    QVERIFY2(!m_help.isEmpty(), "klv57-pc --help printed nothing");
    QVERIFY2(!m_page.isEmpty(), qPrintable(PagePath));
    const OptionList help = helpOptions(m_help);
    QCOMPARE(help.value("--record", "<none>"), QString("file"));
    QCOMPARE(help.value("--list", "<none>"), QString());
    QVERIFY(help.contains("-h"));
    const OptionList page = manualOptions(m_page);
    QCOMPARE(page.value("--record", "<none>"), QString("file"));
    QCOMPARE(page.value("--device", "<none>"), QString("node|serial|name"));
    QVERIFY(page.contains("-h"));
}

// An option in one list and not in the other, or with another value, fails
// with what to write where.
void TestManualPage::optionsAsInHelp()
{
    const OptionList help = helpOptions(m_help);
    const OptionList page = manualOptions(m_page);
    QStringList problems;
    for (auto option = help.cbegin(); option != help.cend(); ++option) {
        if (!page.contains(option.key()))
            problems << QStringLiteral("%1 is in --help but not in the manual page: add to "
                                       "OPTIONS\n.TP\n\\fB%2\\fR%3")
                            .arg(option.key(), QString(option.key()).replace("-", "\\-"),
                                 option.value().isEmpty()
                                     ? QString()
                                     : QStringLiteral(" \\fI%1\\fR").arg(option.value()));
        else if (page.value(option.key()) != option.value())
            problems << QStringLiteral("%1 takes <%2> in --help but \"%3\" in the manual page")
                            .arg(option.key(), option.value(), page.value(option.key()));
    }
    for (auto option = page.cbegin(); option != page.cend(); ++option)
        if (!help.contains(option.key()))
            problems
                << QStringLiteral("%1 is in the manual page but not in --help").arg(option.key());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join("\n\n")));
}

// .TH's "klv57-pc 1.10" and the changelog's latest "klv57-pc (1.10)" are
// the program's version.
void TestManualPage::versionAsTheProgram()
{
    QProcess program;
    program.start(QStringLiteral(KLV57_BINARY), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(60000));
    const QString version =
        QString::fromUtf8(program.readAllStandardOutput()).trimmed().section(' ', -1);
    QCOMPARE(version, QString(KLV_PROJECT_VERSION));

    const QRegularExpression title(QStringLiteral("^\\.TH KLV57-PC 1 \"[0-9-]+\" \"klv57-pc "
                                                  "([^\"]+)\""),
                                   QRegularExpression::MultilineOption);
    QCOMPARE(title.match(m_page).captured(1), version);
    const QString changelog = readText(QStringLiteral(KLV_SOURCE_DIR "/packaging/changelog"));
    const QRegularExpression latest(QStringLiteral("^klv57-pc \\(([^)]+)\\)"));
    QCOMPARE(latest.match(changelog).captured(1), version);
}

// man's own check (groff's warnings), and no line of the page wider than an
// 80-column terminal.
void TestManualPage::rendersWithoutWarnings()
{
    if (QStandardPaths::findExecutable("man").isEmpty())
        QSKIP("man is not installed");
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("MANWIDTH", "80");
    environment.insert("LC_ALL", "C.UTF-8");
    man.setProcessEnvironment(environment);
    man.start("man", {"--warnings", "-E", "UTF-8", "-l", PagePath});
    QVERIFY(man.waitForFinished(60000));
    const QString errors = QString::fromUtf8(man.readAllStandardError());
    const QString text = QString::fromUtf8(man.readAllStandardOutput());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(man.exitCode(), 0);
    QVERIFY(text.contains("SYNOPSIS"));
    QStringList wide;
    for (const QString &line : text.split('\n'))
        if (line.size() > 80)
            wide << line;
    QVERIFY2(wide.isEmpty(), qPrintable(wide.join('\n')));
}

QTEST_GUILESS_MAIN(TestManualPage)
#include "tst_manualpage.moc"
