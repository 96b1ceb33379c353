// The command line and the options of --record and --publish. An input is
// the arguments, one a line: the program's parser reads them as start-up
// does; when it accepts them, --record's and --publish's options are parsed
// as the window-less modes do (a --password-file value is the content of a
// password file). Whatever is accepted is within its ranges.
#include "fuzzcheck.h"

#include "commandline.h"
#include "publishoptions.h"
#include "recordoptions.h"
#include "recordqueue.h"
#include "simulatedbackend.h"

#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdint>

namespace
{
// Created once in LLVMFuzzerInitialize; holds the password file that each input may rewrite.
QTemporaryDir *tempDir = nullptr;

// Gives nullopt when the option is absent, so an option set to an empty value stays distinct from
// one not given.
std::optional<QString> valueIfSet(const QCommandLineParser &parser,
                                  const QCommandLineOption &option)
{
    return parser.isSet(option) ? std::optional(parser.value(option)) : std::nullopt;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tempDir = new QTemporaryDir;
    FUZZ_CHECK(tempDir->isValid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Bytes that are not valid UTF-8 still give a string, so any input reaches the parser.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments{QStringLiteral("klv57-pc")};
    // Each line is one argument after the program name. A trailing newline adds an empty argument,
    // and empty input leaves only the program name.
    if (!text.isEmpty())
        arguments << text.split(u'\n');
    CommandLine commandLine;
    const QString problem = commandLine.parse(arguments);
    // Rejected command lines end the input; only accepted ones are checked.
    if (!problem.isEmpty())
        return 0;
    const QCommandLineParser &parser = commandLine.parser;
    const BackendOptions backend = commandLine.backendOptions();
    FUZZ_CHECK(backend.simulatedModules >= 1 &&
               backend.simulatedModules <= SimulatedBackend::MaxModules);
    FUZZ_CHECK(backend.simulatedWriteStallMs >= 0);
    // Without simulation, the stall and module options must have been refused.
    if (!backend.simulate)
        FUZZ_CHECK(!parser.isSet(commandLine.stall) && !parser.isSet(commandLine.modules));
    FUZZ_CHECK(parser.positionalArguments().isEmpty());

    const HeadlessOptions &options = commandLine.headless;
    RecordingChoices stored;
    // Stored choices with some columns set, passed in alongside what the command line gives.
    stored.columns = {true, true, true, false, true, false, false, false};
    const ParsedRecordOptions record =
        parseRecordOptions({parser.value(options.record), valueIfSet(parser, options.rate),
                            valueIfSet(parser, options.columns),
                            valueIfSet(parser, options.duration), !parser.isSet(options.record)},
                           stored);
    if (!record.problem) {
        const RecordingChoices &choices = record.options.choices;
        FUZZ_CHECK(choices.rateItem >= 0 && choices.rateItem < 5);
        bool anyColumn = false;
        for (bool column : choices.columns)
            anyColumn |= column;
        FUZZ_CHECK(anyColumn);
        // The upper limit is worked out in qint64 and in milliseconds.
        if (record.options.duration)
            FUZZ_CHECK(record.options.duration->count() > 0 &&
                       record.options.duration->count() <= qint64(MaxRecordSeconds) * 1000);
    }
    if (!parser.isSet(options.publish))
        return 0;

    std::optional<QString> passwordFile;
    if (parser.isSet(options.passwordFile)) {
        // Written afresh with Truncate, so a shorter value leaves no bytes of an earlier input
        // behind.
        passwordFile = tempDir->filePath(QStringLiteral("password"));
        QFile file(*passwordFile);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(parser.value(options.passwordFile).toUtf8());
    }
    const ParsedPublishOptions publish =
        parsePublishOptions({parser.value(options.publish), valueIfSet(parser, options.queueLimit),
                             passwordFile, valueIfSet(parser, options.caFile)},
                            QProcessEnvironment());
    if (!publish.error.isEmpty())
        return 0;
    FUZZ_CHECK(publish.options.queueLimitBytes >= RecordQueue::MinimumLimitBytes);
    if (publish.options.password)
        FUZZ_CHECK(!publish.options.password->contains(u'\n') &&
                   !publish.options.password->endsWith(u'\r'));
    // The queue's parent directory, found from the queue directory of an arbitrary name; the
    // accepted directory must sit directly inside it.
    const QString root = QFileInfo(RecordQueue::directoryFor(QStringLiteral("x"))).path();
    FUZZ_CHECK(QFileInfo(publish.options.queueDirectory).path() == root);
    return 0;
}
