/*
 * Runs a user script as a replacement rule and returns its printed output as text. runScriptRule
 * passes the match text, item name, match bounds and replacement count to the script. A file of
 * Mac type osas goes to the AppleScript runner; any other file runs as a process through
 * runScriptFile. runScriptFile puts the script in its own process group and reads standard output
 * in chunks as it arrives. It calls cancelTest while waiting, and kills the whole group on a
 * cancel or once the output passes kScriptOutputLimit.
 */
#include "proofing/core/ScriptRule.h"

#include "app/core/ScriptRunner.h"
#include "encoding/core/JudgedText.h"
#include "platform/core/Text.h"
#include "platform/core/Thread.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tv {

namespace {

// How often a waiting worker asks whether the pass was cancelled.
constexpr int kCancelTestMilliseconds = 100;

// Ends the script's whole group at once, from wherever its output is read.
void killGroup(const QProcess& process)
{
    // processId is 0 when no process runs. A negative pid makes kill signal the whole group.
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
}

QString qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Ends the script and everything it started, and lets its end be reported.
void endScript(QProcess& process, Wakeup& wakeup)
{
    // The group is killed first. process.kill still reaches the script if the group kill found
    // nothing to end.
    killGroup(process);
    process.kill();
    QElapsedTimer waited;
    waited.start();
    // Waits in 20 ms steps for at most 5000 ms, then returns even if the process still runs.
    while (process.state() != QProcess::NotRunning && waited.elapsed() < 5000)
        wakeup.sleep(20);
}

} // namespace

FolderItem findScript(const FolderItem& scriptFolder, std::string_view name)
{
    // Gives an empty item when the folder is unset, the name is not plain, or no file exists by
    // that name.
    if (!scriptFolder || !FolderItem::isPlainName(name))
        return {};
    FolderItem script = scriptFolder.Child(name);
    if (!script || !script.Exists())
        return {};
    return script;
}

std::string runScriptFile(
    const std::string& path, const std::vector<std::string>& arguments, const std::function<void()>& cancelTest)
{
    QProcess process;
    QStringList args;
    for (const std::string& a : arguments)
        args << qs(a);
    process.setProgram(QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard output is kept; input and errors go to the null device.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // A group of its own, so that a cancel ends what the script started too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    // The output is taken as it comes, so that QProcess never holds more
    // than one read of it; past the limit the script is ended there and then.
    std::string out;
    bool tooLong = false;
    // Returns true only on the call that first passes the limit. Later calls drain the output and
    // drop it.
    const auto take = [&process, &out, &tooLong] {
        if (tooLong) {
            process.readAllStandardOutput();
            return false;
        }
        const QByteArray chunk = process.readAllStandardOutput();
        if (out.size() + size_t(chunk.size()) > kScriptOutputLimit) {
            tooLong = true;
            killGroup(process);
            out.clear();
            out.shrink_to_fit();
            return true;
        }
        out.append(chunk.constData(), size_t(chunk.size()));
        return false;
    };

    Wakeup wakeup;
    QObject::connect(&process, &QProcess::finished, [&wakeup] { wakeup.wake(); });
    QObject::connect(&process, &QProcess::errorOccurred, [&wakeup] { wakeup.wake(); });
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&take, &wakeup] {
        // Wakes the loop as soon as the limit is passed, so it stops without waiting out its
        // sleep.
        if (take())
            wakeup.wake();
    });
    process.start();
    try {
        // cancelTest reports a cancel by throwing; it is asked at least every 100 ms.
        while (process.state() != QProcess::NotRunning && !tooLong) {
            if (cancelTest)
                cancelTest();
            wakeup.sleep(kCancelTestMilliseconds);
        }
    } catch (...) {
        // The script is killed before the cancel's exception goes on up.
        endScript(process, wakeup);
        throw;
    }
    if (tooLong) {
        endScript(process, wakeup);
        throw ScriptOutputTooLong(
            "the script printed more than " + Str(int64_t(kScriptOutputLimit)) + " bytes: " + path);
    }
    if (process.error() == QProcess::FailedToStart)
        throw ScriptFailure("the script could not be started: " + path);
    // Reads whatever output was left once the process ended, which can still pass the limit.
    take();
    if (tooLong)
        throw ScriptOutputTooLong(
            "the script printed more than " + Str(int64_t(kScriptOutputLimit)) + " bytes: " + path);
    if (process.exitStatus() == QProcess::CrashExit)
        throw ScriptFailure("the script was ended by a signal: " + path);
    // A nonzero exit counts as a failure only when nothing was printed; printed output is returned
    // regardless of status.
    if (out.empty() && process.exitCode() != 0)
        throw ScriptFailure("the script failed with status " + Str(process.exitCode()) + ": " + path);
    return out;
}

std::string scriptOutputText(std::string_view bytes, const detectKanji& detector)
{
    // Judged as a file is, on all of it.
    return decodeJudged(detector, std::string(bytes)).text;
}

std::string runScriptRule(const FolderItem& script, const ScriptValues& values, const detectKanji& detector,
    const std::function<void()>& cancelTest)
{
    if (!script)
        throw NilObjectException("no script");
    std::string output;
    // The numeric values go to the AppleScript runner as int64 and to a process as strings.
    if (script.MacType() == "osas") {
        output = applescriptKick({script.AbsolutePath(), values.matchText, values.itemName, int64_t(values.matchStart),
            int64_t(values.matchEndLess), int64_t(values.ruleReplaceCount)});
    } else {
        output = runScriptFile(script.path(),
            {values.matchText, values.itemName, Str(values.matchStart), Str(values.matchEndLess),
                Str(values.ruleReplaceCount)},
            cancelTest);
    }
    return scriptOutputText(output, detector);
}

} // namespace tv
