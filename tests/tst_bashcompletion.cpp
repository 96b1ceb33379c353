// The bash completion (packaging/klv57-pc.bash-completion) as bash runs it:
// sourced, its function called with the words of a command line, the
// program's --help and --list (with --simulate) behind it.
#include "helpoptions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each test sources the completion script in a real bash, calls its function on a command line and
// compares the sorted candidates it returns.
class TestBashCompletion : public QObject
{
    Q_OBJECT
private slots:
    void offersEveryLongOptionOfHelp();
    void values_data();
    void values();
    void filesForAFileOption();
};

namespace
{

// The script's path is fixed at build time from the source directory.
const QString Script = QStringLiteral(KLV_SOURCE_DIR "/packaging/klv57-pc.bash-completion");

// The candidates for the last of `words` (the cursor at the end of the
// line; "=" a word of its own, as bash splits it), one a line.
QStringList complete(const QStringList &words)
{
    // The line starts with the program's path, as bash would see it typed.
    QString line = QStringLiteral(KLV57_BINARY);
    for (const QString &word : words) {
        // A word is joined to the line without a space when it is "=" or ":" or follows one, as
        // bash splits them. For example, {"--rate", "=", "1/"} becomes "--rate=1/".
        const bool joined = word == "=" || word == ":" || line.endsWith('=') || line.endsWith(':');
        line += (joined ? "" : " ") + word;
    }
    QProcess bash;
    // Inside "bash -c", $0 is "bash", $1 the script, $2 the line, and $3 onward the program
    // followed by the words. COMP_CWORD is the last index, so the last word is the one completed.
    // A failed source exits with 9.
    bash.start("bash",
               QStringList{"-c",
                           "source \"$1\" || exit 9\n"
                           "COMP_LINE=$2; COMP_POINT=${#COMP_LINE}\n"
                           "COMP_WORDS=(\"${@:3}\"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
                           "_klv57_pc\n"
                           "printf '%s\\n' \"${COMPREPLY[@]}\"",
                           "bash", Script, line, KLV57_BINARY} +
                   words);
    // Any failure, including a timeout or a nonzero exit, yields one candidate that carries bash's
    // error output, so the comparison shows why it failed.
    if (!bash.waitForFinished(120000) || bash.exitCode() != 0)
        return {QStringLiteral("<bash failed: %1>")
                    .arg(QString::fromUtf8(bash.readAllStandardError()))};
    QStringList candidates =
        QString::fromUtf8(bash.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Sorted, so the order in which the script fills COMPREPLY does not matter.
    candidates.sort();
    return candidates;
}

} // namespace

// The expected list is every long option parsed from the program's own help. Requiring --record
// guards against an empty parse passing by matching empty output.
void TestBashCompletion::offersEveryLongOptionOfHelp()
{
    QStringList expected;
    const OptionList help = helpOptions(programHelp());
    for (auto option = help.cbegin(); option != help.cend(); ++option)
        if (option.key().startsWith("--"))
            expected << option.key();
    QVERIFY(expected.contains("--record"));
    expected.sort();
    QCOMPARE(complete({"--"}), expected);
    // A prefix narrows the list to the four simulate options.
    QCOMPARE(complete({"--sim"}), (QStringList{"--simulate", "--simulate-modules",
                                               "--simulate-pulses", "--simulate-write-stall"}));
}

// An empty last word means completing from nothing typed yet.
void TestBashCompletion::values_data()
{
    QTest::addColumn<QStringList>("words"); // after the program's name
    QTest::addColumn<QStringList>("candidates");

    QTest::newRow("rate") << QStringList{"--record", "a.csv", "--rate", ""}
                          << QStringList{"0",    "1", "1/min", "1/s", "10/min",
                                         "10/s", "2", "3",     "4",   "80/s"};
    // "10" matches only the rates that begin with it.
    QTest::newRow("rate, begun") << QStringList{"--rate", "10"} << QStringList{"10/min", "10/s"};
    QTest::newRow("rate=") << QStringList{"--rate", "=", "1/"} << QStringList{"1/min", "1/s"};
    QTest::newRow("columns") << QStringList{"--columns", "s"}
                             << QStringList{"sensor1", "sensor2", "sensor3", "sensor4", "sum"};
    QTest::newRow("columns, after a comma")
        << QStringList{"--columns", "sum,sensor1,se"}
        << QStringList{"sum,sensor1,sensor2", "sum,sensor1,sensor3", "sum,sensor1,sensor4"};
    QTest::newRow("modules") << QStringList{"--simulate", "--simulate-modules", ""}
                             << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    // Device names containing spaces come back with backslash-escaped spaces. Two modules give the
    // base name and the one with " 2".
    QTest::newRow("device: the simulated modules")
        << QStringList{"--simulate", "--simulate-modules", "2", "--device", "KLV57\\ simulator"}
        << QStringList{"KLV57\\ simulator", "KLV57\\ simulator\\ 2"};
    QTest::newRow("device: every module")
        << QStringList{"--simulate", "--simulate-modules", "2", "--device", ""}
        << QStringList{"KLV57\\ simulator", "KLV57\\ simulator\\ 2",
                       "SIM-0001",          "SIM-0002",
                       "sim:klv57",         "sim:klv57-2"};
    // Bash splits "sim:k" into three words and replaces only the last.
    QTest::newRow("device: a node with a colon")
        << QStringList{"--simulate", "--device", "sim", ":", "k"} << QStringList{"klv57"};
    // Without --simulate-modules there is one simulated module, so "SIM" completes to a single
    // name.
    QTest::newRow("device: one module only")
        << QStringList{"--simulate", "--device", "SIM"} << QStringList{"SIM-0001"};
    // A number value and a non-value word after --list both get no candidates.
    QTest::newRow("a number") << QStringList{"--duration", ""} << QStringList{};
    QTest::newRow("nothing but options") << QStringList{"--list", "x"} << QStringList{};
}

void TestBashCompletion::values()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, candidates);
    QCOMPARE(complete(words), candidates);
}

// Of three empty files, only the two starting with "pom" are offered, sorted, with full paths, for
// both file-taking options.
void TestBashCompletion::filesForAFileOption()
{
    QTemporaryDir dir;
    for (const char *name : {"pomiary.csv", "pomiary-2.csv", "other.csv"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QStringList expected{dir.filePath("pomiary-2.csv"), dir.filePath("pomiary.csv")};
    QCOMPARE(complete({"--record", dir.filePath("pom")}), expected);
    QCOMPARE(complete({"--export-translation", dir.filePath("pom")}), expected);
}

// No GUI is needed: the tests only run bash and read the program's help text.
QTEST_GUILESS_MAIN(TestBashCompletion)
#include "tst_bashcompletion.moc"
