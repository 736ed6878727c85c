// The trial search palette's preview over large samples: the run alone
// (display-free) as its hits grow, then the palette itself, offscreen, over a
// sample of 500 KB with 5,000 hits: the main thread's time from the run to
// the marks drawn, and five keys typed into the search field at once.
//
//   build/bench/trial_bench [--quick]
//
// --quick leaves out the largest run of the first part.

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/stat.h>

#include "app/ui/App.h"
#include "platform/core/FolderItem.h"
#include "platform/core/Services.h"
#include "platform/ui/QtServices.h"
#include "trial/core/TrialSearch.h"
#include "trial/ui/grepWizardWindow.h"

using namespace tv;
using Clock = std::chrono::steady_clock;

namespace {

double threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Lets everything queued run: posted events, zero timers, the painting of
// what the run changed.
void drain()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Lines of Japanese text of 100 bytes each, with one number in each, to
// `bytes` bytes: one hit per line for a number.
std::string sample(size_t bytes, int* lines)
{
    std::string s;
    int n = 0;
    while (s.size() < bytes) {
        s += "校正の見本となる文章の" + std::to_string(1000 + n % 9000)
            + "行目です、句読点も含みます、漢字かなをABCDE\n";
        ++n;
    }
    *lines = n;
    return s;
}

struct Measure {
    double wallMs = 0;
    double cpuMs = 0;
    int runs = 0;
};

// Runs the palette's preview as its update button does and lets the event
// loop paint what it changed.
Measure timedRun(grepWizardWindow& w)
{
    const int runs = w.previewRuns();
    const double cpu = threadCpuMs();
    const auto start = Clock::now();
    w.updateBtn_Action();
    drain();
    // The marks drawn: both boxes painted now.
    for (const char* name : {"source", "result"})
        w.controlAs<QPlainTextEdit>(name)->viewport()->grab();
    return {msSince(start), threadCpuMs() - cpu, w.previewRuns() - runs};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const bool quick = qapp.arguments().contains(QStringLiteral("--quick"));

    std::printf("Tesvora trial palette benchmark\n\n");
    std::printf("The run alone, x replaced by yy as a regular expression:\n");
    for (const int count : {100000, 400000, 1600000}) {
        if (quick && count > 400000)
            break;
        TrialRequest request;
        request.sample.assign(size_t(count), 'x');
        request.search = "x";
        request.replacement = "yy";
        request.options.regex = true;
        const auto start = Clock::now();
        const TrialOutcome out = trialSearch(request);
        std::printf(
            "  %9d hits  %9.3f s  (%zu marks in the result)\n", count, msSince(start) / 1e3, out.resultMarks.size());
    }

    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    ::mkdir((root + "/app").c_str(), 0777);
    ::mkdir((root + "/app/Dictionary").c_str(), 0777);
    ::mkdir((root + "/config").c_str(), 0777);
    FolderItem::overrideApplicationFolder(root + "/app");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root + "/config"));
    QtServices services;
    setServices(&services);
    int status = 0;
    {
        App app;
        registerTrialPalette();
        app.Event_Open();
        drain();
        app.MenuBar().choose("helpWizardMenu");
        drain();
        grepWizardWindow& w = grepWizardWindow::instance();
        auto* source = w.controlAs<QPlainTextEdit>("source");
        auto* find = w.controlAs<QLineEdit>("find");
        auto* replace = w.controlAs<QLineEdit>("replace");
        auto* caption = w.controlAs<QLabel>("searchCaption");
        int lines = 0;
        const std::string text = sample(500 * 1000, &lines);
        w.controlAs<QCheckBox>("isAutoUpdate")->setChecked(false);
        source->setPlainText(QString::fromStdString(text));
        drain();
        std::printf("\nThe palette over %.0f KB with %d hits, main thread (target: at most 100 ms a run):\n",
            double(text.size()) / 1e3, lines);

        struct Case {
            const char* what;
            bool regex;
            bool greedy;
            const char* find;
            const char* replace;
        };
        const Case cases[] = {
            {"regular expression, digit runs", true, true, "(¥d+)", "[$1]"},
            {"literal", false, false, "行目", "行"},
        };
        double worst = 0;
        for (const Case& c : cases) {
            w.controlAs<QCheckBox>("isGrep")->setChecked(c.regex);
            w.controlAs<QCheckBox>("isGreedy")->setChecked(c.greedy);
            find->setText(QString::fromUtf8(c.find));
            replace->setText(QString::fromUtf8(c.replace));
            drain();
            for (int i = 0; i < 3; ++i) {
                const Measure m = timedRun(w);
                worst = std::max(worst, m.cpuMs);
                std::printf("  %-36s %8.1f ms CPU  %8.1f ms wall  %s\n", c.what, m.cpuMs, m.wallMs,
                    caption->text().toStdString().c_str());
            }
        }
        std::printf("  %-36s %s\n", "slowest run", worst <= 100 ? "met" : "NOT MET");

        // Five keys that reach the search field together, as keys typed
        // during a run do when it ends.
        w.controlAs<QCheckBox>("isAutoUpdate")->setChecked(true);
        w.controlAs<QCheckBox>("isGrep")->setChecked(false);
        find->setText(QStringLiteral("行"));
        drain();
        find->setFocus();
        find->end(false);
        const int runs = w.previewRuns();
        const double cpu = threadCpuMs();
        const auto start = Clock::now();
        for (const char* k : {"目", "で", "す", "、", "句"}) {
            const QString t = QString::fromUtf8(k);
            QCoreApplication::postEvent(find, new QKeyEvent(QEvent::KeyPress, 0, Qt::NoModifier, t));
            QCoreApplication::postEvent(find, new QKeyEvent(QEvent::KeyRelease, 0, Qt::NoModifier, t));
        }
        drain();
        std::printf("\nFive keys typed at once: runs %d, %.1f ms CPU, %.1f ms wall, %s\n", w.previewRuns() - runs,
            threadCpuMs() - cpu, msSince(start), caption->text().toStdString().c_str());
        status = worst <= 100 ? 0 : 1;
        w.Close();
        drain();
    }
    setServices(nullptr);
    FolderItem::overrideApplicationFolder("");
    return status;
}
