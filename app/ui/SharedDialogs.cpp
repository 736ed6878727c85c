/*
 * Builds the shared notice and the save question from control tables and runs them as window-modal
 * dialogs over the front window. The notice clears notifyClose when made and sets it when closed,
 * and resizes itself to fit its two texts. The save question records the pressed button in
 * isSaveResult and refuses every other close. ShowModal blocks its caller until the question
 * closes: it sleeps on a worker, and runs a local event loop otherwise. cancelCloseForChanges
 * reads that answer to decide whether a document window stays open.
 */
#include "app/ui/SharedDialogs.h"

#include "app/ui/Shell.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Text.h"
#include "platform/core/Thread.h"
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace tv {

namespace {

// The window a dialog stands over: the front program window, else the
// active window (the frame window), else none.
QWidget* windowToStandOver()
{
    if (Window* front = Window::front())
        return front->widget();
    return QApplication::activeWindow();
}

QDialog* makeSheet(const char* className, const QString& title, int width, int height, std::function<void()> escape,
    QWidget* over = nullptr)
{
    // An explicit window wins, else the front window. escape is handed to makeDialog as the
    // dialog's Esc action.
    QDialog* dialog = makeDialog(over ? over : windowToStandOver(), std::move(escape));
    dialog->setWindowTitle(title);
    dialog->setFixedSize(width, height);
    // Window modality blocks input only to the window the dialog stands over, not to the whole
    // program.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setObjectName(QString::fromUtf8(className));
    return dialog;
}

template <class F> void onClick(QWidget* button, F&& action)
{
    // Each click runs the action through guarded. The connection's context is the button, so the
    // connection goes when the button does.
    QObject::connect(static_cast<QPushButton*>(button), &QPushButton::clicked, button,
        [action = std::forward<F>(action)] { guarded(action); });
}

// clang-format off
const std::vector<ControlSpec>& notifyControls()
{
    // Laid out for the table size of 282 by 88. fitToTexts later moves and resizes both labels and
    // OK from these numbers.
    static const std::vector<ControlSpec> table = {
        {.kind = ControlKind::PushButton, .name = "PushButton1", .text = "OK", .left = 204, .top = 57,
            .width = 69, .height = 20, .faces = Faces::Label, .pixelSize = 13, .isDefault = true},
        {.kind = ControlKind::MultiLineLabel, .name = "notifyMsg", .left = 9, .top = 9, .width = 264,
            .height = 23, .faces = Faces::Heading, .pixelSize = 13, .bold = true, .color = "#000000"},
        {.kind = ControlKind::MultiLineLabel, .name = "notifySum", .left = 9, .top = 33, .width = 264,
            .height = 18, .pixelSize = 10, .color = "#000000"},
    };
    return table;
}

const std::vector<ControlSpec>& saveControls()
{
    // Laid out for the fixed 376 by 114 size. Canvas1 is the 48-pixel square the warning icon is
    // painted into.
    static const std::vector<ControlSpec> table = {
        {.kind = ControlKind::Label, .name = "StaticText1", .text = "閉じる前に変更を保存しますか？", .left = 69,
            .top = 12, .width = 287, .height = 20, .faces = Faces::Heading, .pixelSize = 13, .bold = true,
            .color = "#000000"},
        {.kind = ControlKind::Label, .name = "StaticText2", .text = "保存しないと、変更内容は失われます。",
            .left = 69, .top = 37, .width = 287, .height = 20, .pixelSize = 12, .color = "#000000"},
        {.kind = ControlKind::PushButton, .name = "saveButton", .text = "保存", .left = 289, .top = 74,
            .width = 69, .height = 20, .faces = Faces::Label, .pixelSize = 13, .isDefault = true},
        {.kind = ControlKind::PushButton, .name = "cancelButton", .text = "キャンセル", .left = 182, .top = 74,
            .width = 97, .height = 20, .faces = Faces::Label, .pixelSize = 13},
        {.kind = ControlKind::PushButton, .name = "docloseButton", .text = "保存しない", .left = 63, .top = 74,
            .width = 97, .height = 20, .faces = Faces::Label, .pixelSize = 13},
        {.kind = ControlKind::Canvas, .name = "Canvas1", .left = 12, .top = 12, .width = 48, .height = 48},
    };
    return table;
}
// clang-format on

} // namespace

// ---- notifySheet

notifySheet& notifySheet::instance()
{
    return SingleWindow<notifySheet>::get();
}

bool notifySheet::isShown()
{
    return SingleWindow<notifySheet>::isOpen();
}

notifySheet& notifySheet::instanceOver(Window& over)
{
    // With no notice open, a new one is made over the window; otherwise the open one is moved
    // there.
    if (!isShown())
        return *SingleWindow<notifySheet>::shared(&over);
    notifySheet& open = instance();
    open.standOver(over);
    return open;
}

void notifySheet::standOver(Window& over)
{
    QWidget* dialog = widget();
    // Nothing is done for a notice asked to stand over itself or over a window that is not open.
    if (!dialog || &over == this || !over.isOpen())
        return;
    // Passing the current flags keeps it a dialog. setParent with a parent alone would reset the
    // flags and make it a child widget.
    if (dialog->parentWidget() != over.widget())
        dialog->setParent(over.widget(), dialog->windowFlags());
    // Qt hides a widget whose parent changes, so it must be shown again. Shown or not, it is also
    // brought to the front.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

notifySheet::notifySheet(Window* over) : Window("notifySheet")
{
    // Esc goes the way of the window's close, so it releases a waiting worker.
    // Titled as the program's message boxes are: the window manager shows
    // the title bar of a dialog.
    QDialog* dialog = makeSheet(
        "notifySheet", QStringLiteral("Tesvora"), 282, 88,
        [this] {
            // The isOpen check keeps Esc on a notice that is already closing from closing it
            // twice.
            if (isOpen())
                Close();
        },
        over && over->isOpen() ? over->widget() : nullptr);
    buildControls(dialog, notifyControls());
    setWidget(dialog);
    onClick(control("PushButton1"), [this] { PushButton1_Action(); });
    // Event_Open runs before the notice is shown, so notifyClose is false as soon as the notice
    // exists.
    Event_Open();
    dialog->show();
}

void notifySheet::setNotifyMsg(const std::string& text)
{
    if (auto* label = controlAs<QLabel>("notifyMsg"))
        label->setText(QString::fromStdString(text));
    // Each setter refits the whole notice, so the two setters may be called in either order.
    fitToTexts();
}

void notifySheet::setNotifySum(const std::string& text)
{
    if (auto* label = controlAs<QLabel>("notifySum"))
        label->setText(QString::fromStdString(text));
    fitToTexts();
}

void notifySheet::fitToTexts()
{
    QWidget* dialog = widget();
    auto* msg = controlAs<QLabel>("notifyMsg");
    auto* sum = controlAs<QLabel>("notifySum");
    QWidget* ok = control("PushButton1");
    // Without its dialog or any of the three controls, the notice keeps the size it has.
    if (!dialog || !msg || !sum || !ok)
        return;
    // The table's layout: labels 264 wide at 9, 23 and 18 high one under the
    // other, OK 6 below them, margins of 9 and 11.
    constexpr int kWidth = 264, kMsgHeight = 23, kSumHeight = 18;
    // Wide enough for a line such as a path, up to about twice the table's
    // width and the screen's; what is longer wraps, and the notice grows
    // taller instead.
    int widest = 2 * kWidth;
    // On a screen 400 wide, widest is clamp(360, 264, 528) = 360. On a wide screen it stays 528.
    if (const QScreen* screen = dialog->screen())
        widest = std::clamp(screen->availableGeometry().width() - 40, kWidth, widest);
    int width = kWidth;
    for (const QLabel* label : {msg, sum}) {
        // The huge rectangle lets the text lay out without wrapping, so its width is that of the
        // longest line.
        const QRect line = label->fontMetrics().boundingRect(
            QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, label->text());
        // Widths only grow, and never past widest: unwrapped texts 150 and 400 wide give 401 when
        // widest allows it.
        width = std::clamp(line.width() + 1, width, widest);
    }
    // heightForWidth gives the wrapped height at the chosen width. The table heights are the
    // minimum.
    const int msgHeight = std::max(kMsgHeight, msg->heightForWidth(width));
    const int sumHeight = std::max(kSumHeight, sum->heightForWidth(width));
    msg->setGeometry(9, 9, width, msgHeight);
    sum->setGeometry(9, 9 + msgHeight + 1, width, sumHeight);
    // bottom() is the last pixel row, so +1 is the first row below it. At table size the sum spans
    // rows 33 to 50, giving okTop 57 as in the table.
    const int okTop = sum->geometry().bottom() + 1 + 6;
    // OK's right edge stays 9 inside the dialog: at width 264 this gives 264+18-9-69 = 204, the
    // table's left.
    ok->move(width + 18 - 9 - ok->width(), okTop);
    // At table size this is 282 by 57+20+11 = 88, the size the dialog was made with.
    dialog->setFixedSize(width + 18, okTop + ok->height() + 11);
}

std::string notifySheet::notifyMsg() const
{
    auto* label = controlAs<QLabel>("notifyMsg");
    return label ? label->text().toStdString() : std::string();
}

std::string notifySheet::notifySum() const
{
    auto* label = controlAs<QLabel>("notifySum");
    return label ? label->text().toStdString() : std::string();
}

void notifySheet::PushButton1_Action()
{
    Close();
}

void notifySheet::Event_Open()
{
    appState().notifyClose = false;
}

void notifySheet::Event_Close()
{
    // Every way the notice closes passes through here, which is what lets a waiting worker see the
    // notice gone.
    appState().notifyClose = true;
}

// ---- isSaveSheet

isSaveSheet& isSaveSheet::instance()
{
    return SingleWindow<isSaveSheet>::get();
}

bool isSaveSheet::isShown()
{
    return SingleWindow<isSaveSheet>::isOpen();
}

isSaveSheet::isSaveSheet() : Window("isSaveSheet")
{
    // Esc is the cancel button.
    QDialog* dialog = makeSheet("isSaveSheet", QStringLiteral("名称未設定"), 376, 114, [this] {
        // Esc acts as the cancel button, so it records "cancel" rather than being refused by
        // Event_CancelClose.
        if (isOpen())
            cancelButton_Action();
    });
    buildControls(dialog, saveControls());
    setWidget(dialog);
    onClick(control("saveButton"), [this] { saveButton_Action(); });
    onClick(control("cancelButton"), [this] { cancelButton_Action(); });
    onClick(control("docloseButton"), [this] { docloseButton_Action(); });
    onPaint(control("Canvas1"), [](QPainter& p) {
        QIcon caution = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        p.drawPixmap(0, 0, caution.pixmap(48, 48));
    });
    dialog->show();
}

void isSaveSheet::leaveWith(const std::string& answer)
{
    appState().isSaveResult = answer;
    // The answer is stored and leaving_ set before Close, so Event_CancelClose lets this one close
    // through.
    leaving_ = true;
    Close();
}

void isSaveSheet::saveButton_Action()
{
    leaveWith("save");
}

void isSaveSheet::cancelButton_Action()
{
    leaveWith("cancel");
}

void isSaveSheet::docloseButton_Action()
{
    // The empty answer means close without saving.
    leaveWith("");
}

bool isSaveSheet::Event_CancelClose()
{
    // Only the buttons leave the question; the window manager's close does not.
    return !leaving_;
}

void isSaveSheet::ShowModal(Window* over)
{
    QWidget* dialog = widget();
    // A question that is closed or has no widget returns at once, without waiting.
    if (!isOpen() || !dialog)
        return;
    if (over && over != this && over->isOpen()) {
        // The window is shown first so that the question stands above it.
        over->Show();
        if (dialog->parentWidget() != over->widget()) {
            Qt::WindowFlags flags = dialog->windowFlags();
            dialog->setParent(over->widget(), flags);
        }
    }
    // Qt ignores a modality change on a visible window, so the dialog is hidden before the change
    // and shown again after it.
    if (dialog->windowModality() != Qt::WindowModal) {
        dialog->hide();
        dialog->setWindowModality(Qt::WindowModal);
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    if (onWorker()) {
        // A worker waits without a nested event loop on its stack, asleep
        // until the window closes.
        auto wakeup = std::make_shared<Wakeup>();
        // Closing wakes the sleeper. The loop checks isOpen again after each wake or after
        // kLongestUserWait, so a missed wake costs at most one wait.
        const QMetaObject::Connection woken = connect(this, &Window::closed, this, [wakeup] { wakeup->wake(); });
        while (isOpen())
            wakeup->sleep(kLongestUserWait);
        // Removing the connection drops the lambda and its hold on the Wakeup once waiting ends.
        disconnect(woken);
        return;
    }
    QEventLoop loop;
    // Closing quits the loop. The isOpen check skips the loop when the question closed before the
    // connection was made.
    connect(this, &Window::closed, &loop, &QEventLoop::quit);
    if (isOpen())
        loop.exec();
}

bool cancelCloseForChanges(Window& window, const std::function<bool()>& save)
{
    Shell& a = shell();
    // A window with no unsaved changes closes without asking.
    if (!a.IsWindowModified(window))
        return false;
    isSaveSheet::instance().ShowModal(&window);
    if (textEquals(a.isSaveResult, "cancel"))
        return true;
    // A failed save keeps the window open: save returning false gives true.
    if (textEquals(a.isSaveResult, "save"))
        return !save();
    // The empty answer, or any other text, closes the window without saving.
    return false;
}

} // namespace tv
