/*
 * Connects a proofreading pass to the Qt windows. GrepWindowView carries out the PassView calls by
 * forwarding each one to the confirmation window it opened, to the candidate palette or to the
 * notice sheet. Once that window has closed or been destroyed, most of these calls do nothing. An
 * application-wide event filter latches Ctrl+. while a pass is working, and the pass reads and
 * clears that latch through userCancelled and clearUserCancel. registerPassWindows installs the
 * filter and sets the starter that gives each new pass its own view.
 */
#include "proofing/ui/PassWindows.h"

#include "app/ui/SharedDialogs.h"
#include "app/ui/Shell.h"
#include "platform/core/Dispatch.h"
#include "proofing/core/proof.h"
#include "proofing/ui/grepWindow.h"
#include "proofing/ui/selectPallete.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace tv {

namespace {

// One latch for the process, shared by the filter, cancelChordPressed and clearCancelChord. Once
// set, it stays set until clearCancelChord is called.
bool& chordLatch()
{
    static bool latched = false;
    return latched;
}

// Latches Ctrl+. for the running pass, wherever the focus is (a notice
// included). Between passes the chord is left to whoever wants it.
class CancelChordFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ShortcutOverride is taken as well, so no shortcut bound to the chord fires during a
        // pass. Only the KeyPress sets the latch and wakes a waiting pass.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Period && (key->modifiers() & Qt::ControlModifier)) {
                bool working = false;
                guarded([&] { working = appState().isWorking; });
                if (working) {
                    if (event->type() == QEvent::KeyPress) {
                        chordLatch() = true;
                        // A pass waiting for the user sees it now.
                        guarded([] { appState().userActed.wake(); });
                    }
                    // Accepting and returning true keeps the chord from every other receiver while
                    // a pass works. When no pass works, the event goes on at the last line as
                    // usual.
                    event->accept();
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// The recent-documents menu follows the list at the next turn of the event
// loop: a pass over thousands of files records each, and one refresh per
// turn shows the same.
bool recentRefreshPosted = false;

// shell() may throw here. A null result makes the menu refreshes below skip their work instead.
Shell* application()
{
    try {
        return &shell();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

bool cancelChordPressed()
{
    return chordLatch();
}

void clearCancelChord()
{
    chordLatch() = false;
}

GrepWindowView::GrepWindowView() = default;

// The destroyed_ lambda has no context object and captures this. Both connections are cut so that
// neither signal can reach a deleted view.
GrepWindowView::~GrepWindowView()
{
    QObject::disconnect(closed_);
    QObject::disconnect(destroyed_);
}

void GrepWindowView::openGrepWindow()
{
    // The connections to a previously opened window are dropped first, so its later close can no
    // longer clear the new window_.
    QObject::disconnect(closed_);
    QObject::disconnect(destroyed_);
    window_ = &grepWindow::instance();
    // Both closing and destruction clear window_, which is why every forwarder below tests it
    // before use.
    closed_ = QObject::connect(window_, &Window::closed, window_, [this] { window_ = nullptr; });
    destroyed_ = QObject::connect(window_, &QObject::destroyed, [this] { window_ = nullptr; });
}

void GrepWindowView::setGrepTitle(const std::string& title)
{
    if (grepWindow* w = window_)
        w->setPassTitle(title);
}

void GrepWindowView::showGrepWindow()
{
    if (grepWindow* w = window_)
        w->Show();
}

void GrepWindowView::setProgressValue(int value)
{
    if (grepWindow* w = window_)
        w->setProgressValue(value);
}

void GrepWindowView::setProgressMaximum(int maximum)
{
    if (grepWindow* w = window_)
        w->setProgressMaximum(maximum);
}

void GrepWindowView::setSearchText(const std::string& text)
{
    if (grepWindow* w = window_)
        w->setSearchText(text);
}

void GrepWindowView::setReplaceText(const std::string& text)
{
    if (grepWindow* w = window_)
        w->setReplaceText(text);
}

void GrepWindowView::setReplaceField(const std::string& text)
{
    if (grepWindow* w = window_)
        w->setReplaceField(text);
}

void GrepWindowView::setReplaceCount(const std::string& text)
{
    if (grepWindow* w = window_)
        w->setReplaceCount(text);
}

void GrepWindowView::setManualCheck(bool enabled, bool checked)
{
    if (grepWindow* w = window_)
        w->setManualCheck(enabled, checked);
}

bool GrepWindowView::grepWindowIsCompact()
{
    // Having no window counts as compact. Otherwise the window is compact only at exactly
    // compactHeight.
    return !window_ || window_->Height() == grepWindow::compactHeight;
}

void GrepWindowView::grepWindowOpen(bool expand)
{
    if (grepWindow* w = window_)
        w->applyForm(expand, appState().isSelectRep);
}

std::string GrepWindowView::grepWindowFrame()
{
    if (grepWindow* w = window_)
        return w->frame();
    // With no window open, the position saved in the settings is returned.
    return appState().prefGrepWinPos;
}

void GrepWindowView::closeGrepWindow()
{
    if (grepWindow* w = window_)
        w->Close();
}

void GrepWindowView::closeSelectPallete()
{
    if (selectPallete* p = selectPallete::openInstance())
        p->closeForPass();
}

void GrepWindowView::setUpRules(int first, std::span<const std::string> searchTexts,
    std::span<const std::string> replaceTexts, const std::string& replaceCount)
{
    // An empty set-up shows nothing.
    if (searchTexts.empty())
        return;
    // The window shows what it was last given once the event loop runs, and
    // nothing runs between these set-ups: the last one stands for them all.
    const size_t last = searchTexts.size() - 1;
    // Example: with first = 10 and three texts, last is 2, so the window is set up once, for rule
    // 12, with the third search and replace texts.
    PassView::setUpRules(
        first + static_cast<int>(last), searchTexts.subspan(last), replaceTexts.subspan(last), replaceCount);
}

void GrepWindowView::loadCheckText(const std::string& text)
{
    if (grepWindow* w = window_)
        w->loadCheckText(text);
}

void GrepWindowView::setReplaceHelpTag(const std::string& tag)
{
    if (grepWindow* w = window_)
        w->setReplaceHelpTag(tag);
}

void GrepWindowView::markMatch(int64_t start, const std::string& matchText)
{
    if (grepWindow* w = window_)
        w->markMatch(start, matchText);
}

void GrepWindowView::offerReplacement(const std::string& text)
{
    if (grepWindow* w = window_)
        w->offerReplacement(text);
}

void GrepWindowView::makeSelectList(const SelectList& list)
{
    // The palette is handed the window it stands over.
    if (grepWindow* w = window_)
        selectPallete::instance(*w).fill(list);
}

void GrepWindowView::showSelectList()
{
    if (grepWindow* w = window_)
        moveSelectList(*w);
    if (selectPallete* p = selectPallete::openInstance())
        p->focusList();
}

bool GrepWindowView::manualCheckTicked()
{
    return window_ && window_->manualCheckTicked();
}

int GrepWindowView::chosenCandidate(std::string& text)
{
    selectPallete* p = selectPallete::openInstance();
    // No open palette, or a negative ListIndex, gives -1 and an empty text.
    const int row = p ? p->ListIndex() : -1;
    text = row >= 0 ? p->Text() : std::string();
    return row;
}

void GrepWindowView::settleMatch(const std::string& text)
{
    if (grepWindow* w = window_)
        w->settleMatch(text);
}

void GrepWindowView::showNotice(const std::string& message, const std::string* sum)
{
    notifySheet& sheet = notifySheet::instance();
    sheet.setNotifyMsg(message);
    // With a null sum, the sheet keeps whatever sum it showed before.
    if (sum)
        sheet.setNotifySum(*sum);
    sheet.Show();
}

void GrepWindowView::refreshMenus()
{
    if (Shell* a = application())
        a->EnableMenuItems();
}

void GrepWindowView::makeResentList()
{
    // At most one refresh is queued at a time. A pass recording 5000 files within one turn of the
    // loop causes a single refresh.
    if (recentRefreshPosted || !QCoreApplication::instance())
        return;
    recentRefreshPosted = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            // The flag is cleared before the refresh runs, so a file recorded during or after it
            // queues another refresh.
            recentRefreshPosted = false;
            guarded([] {
                if (Shell* a = application())
                    a->makeResentList();
            });
        },
        Qt::QueuedConnection);
}

bool GrepWindowView::userCancelled()
{
    return cancelChordPressed();
}

void GrepWindowView::clearUserCancel()
{
    clearCancelChord();
}

void registerPassWindows()
{
    // The filter is installed once per process, and only when a QCoreApplication exists. A call
    // made before that leaves listening false, so a later call installs it.
    static bool listening = false;
    if (!listening)
        if (QCoreApplication* qapp = QCoreApplication::instance()) {
            qapp->installEventFilter(new CancelChordFilter(qapp));
            listening = true;
        }
    // Each pass gets a fresh view with no window yet. The starter is set again on every call.
    AppState::setPassStarter([](AppState& state) { startProof(state, std::make_shared<GrepWindowView>()); });
}

} // namespace tv
