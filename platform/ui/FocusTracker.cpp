#include "platform/ui/FocusTracker.h"

#include "platform/core/Dispatch.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>
#include <QObject>
#include <QWidget>

namespace tv {

namespace {

// Marks a tracked field, whose own tracker reports its focus.
const char* const kTracked = "tvFocusCode";

// Where the keyboard focus may go for a while and come back to the field: a
// menu, the menu bar, a pop-up, a window that is no program window, or no
// widget of this program at all.
bool parksFocus(const QWidget* w)
{
    if (!w)
        return true;
    if (qobject_cast<const QMenu*>(w) || qobject_cast<const QMenuBar*>(w))
        return true;
    const QWidget* top = w->window();
    return top->windowType() == Qt::Popup || Window::of(top) == nullptr;
}

class FocusFilter : public QObject {
public:
    FocusFilter(QWidget* field, int code, int* editFieldNo, std::function<void()> changed)
        : QObject(field), field_(field), code_(code), editFieldNo_(editFieldNo), changed_(std::move(changed))
    {
        field->setProperty(kTracked, code);
        // The focus may leave a field for the menu bar and from there go on
        // to another widget: the field sees no second loss.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    }

    ~FocusFilter() override
    {
        // The field is going while it holds the focus: nothing holds it now.
        // The menus are refreshed by whoever closes the window.
        if (focused_ && *editFieldNo_ == code_)
            *editFieldNo_ = 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            focused_ = true;
            *editFieldNo_ = code_;
            notify();
        } else if (event->type() == QEvent::FocusOut) {
            if (!keepsCode(static_cast<QFocusEvent*>(event)->reason())) {
                focused_ = false;
                *editFieldNo_ = 0;
                notify();
            }
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // Hidden while its window stays (its page left): whatever holds
            // the focus now, this field does not.
            if (focused_ && field_->window()->isVisible())
                lose(nullptr);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool keepsCode(Qt::FocusReason reason) const
    {
        if (reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason)
            return true;
        if (reason == Qt::ActiveWindowFocusReason && field_->isVisible())
            return Window::of(QApplication::activeWindow()) == nullptr;
        return false;
    }

    // The focus went on from where it had been parked: to a widget of a
    // program window, which holds it now.
    void focusMoved(QWidget* now)
    {
        if (focused_ && now != field_ && !parksFocus(now))
            lose(now);
    }

    // The field has lost the focus for good. A tracked field that took it has
    // written its own code already.
    void lose(const QWidget* now)
    {
        focused_ = false;
        const bool taken = now && now->property(kTracked).isValid();
        if (!taken && *editFieldNo_ == code_)
            *editFieldNo_ = 0;
        notify();
    }

    void notify()
    {
        if (changed_)
            guarded(changed_);
    }
    QWidget* field_;
    int code_;
    int* editFieldNo_;
    std::function<void()> changed_;
    bool focused_ = false;
};

} // namespace

void trackFocus(QWidget* field, int code, int* editFieldNo, std::function<void()> changed)
{
    field->installEventFilter(new FocusFilter(field, code, editFieldNo, std::move(changed)));
}

} // namespace tv
