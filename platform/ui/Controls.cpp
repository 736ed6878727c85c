/*
 * Turns rows of ControlSpec into Qt widgets inside a window and finds them again by name.
 * buildControls creates each widget by its kind, names it, places it and sets its font.
 * layoutControls later moves and stretches the direct children by their anchors, and
 * requireControl and controlArray look them up by objectName. Small event filters do the rest: one
 * runs a handler for one event type, one claims Return and Escape for pop-up lists, and a canvas
 * and a dialog class hand painting and Esc to callbacks.
 */
#include "platform/ui/Controls.h"

#include "platform/core/Dispatch.h"
#include "platform/core/Errors.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDropEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace tv {

namespace {

// Parented to the widget, so it is deleted with it; it also filters the widget's own events.
class EventHook : public QObject {
public:
    EventHook(QWidget* widget, QEvent::Type type, std::function<bool(QEvent*)> handler)
        : QObject(widget), type_(type), handler_(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The parent check lets the hook react only to its own widget, even if the filter were
        // installed on another object.
        if (event->type() == type_ && watched == parent()) {
            bool consumed = false;
            guarded([&] { consumed = handler_(event); });
            return consumed;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type type_;
    std::function<bool(QEvent*)> handler_;
};

// Return and Escape belong to an open pop-up list (they choose its row and
// close it). Qt's list closes itself on the key's shortcut check without
// claiming the key, so the window's own shortcuts for the same keys (a
// default or cancel button) would then match too: the key is claimed for the
// list first. Installed after the list's own filter, this one runs before it.
class ListKeys : public QObject {
public:
    // Installed on the view itself, and owned by it, so it goes away when the list does.
    explicit ListKeys(QAbstractItemView* view) : QObject(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Accepting ShortcutOverride makes Qt deliver the key as a key press to the list instead
        // of trying it as a shortcut of the window.
        if (event->type() == QEvent::ShortcutOverride && watched == parent()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
                && static_cast<QWidget*>(watched)->isVisible())
                event->accept();
        }
        // The base returns false, so the list still receives the event either way.
        return QObject::eventFilter(watched, event);
    }
};

// A canvas: paints its backdrop (if any) in its own paint event.
class Canvas : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QPainter&)> paint;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Without a handler nothing is painted, and Qt's own background is all that shows.
        if (!paint)
            return;
        QPainter p(this);
        guarded([&] { paint(p); });
    }
};

class Dialog : public QDialog {
public:
    Dialog(QWidget* parent, std::function<void()> escape) : QDialog(parent), escape_(std::move(escape)) {}

    // Esc and any other reject() run only the escape step, so the dialog is never hidden here.
    void reject() override
    {
        if (escape_)
            guarded(escape_);
    }

protected:
    // The window's own close steps have run by now (or refused the close);
    // QDialog's own would hide the dialog through reject().
    void closeEvent(QCloseEvent* event) override { event->accept(); }

private:
    std::function<void()> escape_;
};

} // namespace

// Labels draw with WindowText, buttons with ButtonText and editors with Text, so setting all three
// colours any kind of control.
void setTextColor(QWidget* control, const QColor& color)
{
    QPalette pal = control->palette();
    pal.setColor(QPalette::WindowText, color);
    pal.setColor(QPalette::ButtonText, color);
    pal.setColor(QPalette::Text, color);
    control->setPalette(pal);
}

// A row's group is found by name among the controls already made, so a group box must come before
// the rows that name it.
void buildControls(QWidget* parent, const std::vector<ControlSpec>& controls)
{
    for (const ControlSpec& c : controls) {
        QString text = QString::fromUtf8(c.text);
        QWidget* into = parent;
        if (c.group) {
            // findChild searches all descendants and takes the first widget of that name.
            into = parent->findChild<QWidget*>(QString::fromUtf8(c.group));
            if (!into)
                throw NilObjectException(std::string("no group ") + c.group + " for " + c.name);
        }
        QWidget* w = nullptr;
        switch (c.kind) {
        case ControlKind::Label:
        case ControlKind::MultiLineLabel: {
            auto* label = new QLabel(text, into);
            label->setWordWrap(c.kind == ControlKind::MultiLineLabel);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setTextFormat(Qt::PlainText);
            w = label;
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new QPushButton(text, into);
            // Without auto-default, focus on a button does not make it the default, so Return goes
            // only to the row marked isDefault.
            button->setAutoDefault(false);
            button->setDefault(c.isDefault);
            w = button;
            break;
        }
        case ControlKind::Canvas:
            w = new Canvas(into);
            w->setFocusPolicy(Qt::NoFocus);
            break;
        case ControlKind::TextField: w = new QLineEdit(text, into); break;
        case ControlKind::TextArea: w = new QPlainTextEdit(text, into); break;
        case ControlKind::ProgressBar: {
            auto* bar = new QProgressBar(into);
            bar->setTextVisible(false);
            w = bar;
            break;
        }
        case ControlKind::CheckBox: w = new QCheckBox(text, into); break;
        // Choices and markers.
        case ControlKind::RadioButton: w = new QRadioButton(text, into); break;
        case ControlKind::PopUpMenu:
        case ControlKind::ComboBox: {
            auto* box = new QComboBox(into);
            if (c.kind == ControlKind::ComboBox) {
                box->setEditable(true);
                box->setInsertPolicy(QComboBox::NoInsert);
                box->setCompleter(nullptr);
            }
            // Splitting an empty text would give one empty row, so an empty text adds none; "a\tb"
            // gives the rows "a" and "b".
            if (!text.isEmpty())
                box->addItems(text.split(QLatin1Char('\t')));
            if (c.kind == ControlKind::ComboBox)
                box->setEditText(QString());
            new ListKeys(box->view());
            w = box;
            break;
        }
        case ControlKind::Line: {
            auto* line = new QFrame(into);
            line->setFrameShape(QFrame::HLine);
            line->setVisible(false);
            w = line;
            break;
        }
        case ControlKind::Custom:
            if (!c.make)
                throw NilObjectException(std::string("no maker for the control ") + c.name);
            w = c.make(into);
            break;
        case ControlKind::GroupBox: w = new QGroupBox(text, into); break;
        // List kinds of the document windows.
        case ControlKind::ListBox: {
            auto* list = new QTreeView(into);
            list->setRootIsDecorated(false);
            list->setItemsExpandable(false);
            list->setUniformRowHeights(true);
            list->setEditTriggers(QAbstractItemView::NoEditTriggers);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            list->setAllColumnsShowFocus(true);
            w = list;
            break;
        }
        case ControlKind::BevelButton: {
            auto* button = new QToolButton(into);
            button->setText(text);
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            w = button;
            break;
        }
        case ControlKind::DisclosureTriangle: {
            auto* triangle = new QToolButton(into);
            triangle->setCheckable(true);
            triangle->setAutoRaise(true);
            triangle->setArrowType(Qt::RightArrow);
            QObject::connect(triangle, &QToolButton::toggled, triangle,
                [triangle](bool open) { triangle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow); });
            w = triangle;
            break;
        }
        }
        // Applies after the kind's own setup, so it can take focus away from any kind.
        if (!c.focusOnClick)
            w->setFocusPolicy(Qt::NoFocus);
        w->setObjectName(QString::fromUtf8(c.name));
        // controlArray reads this property to find the members of an array.
        if (c.index >= 0)
            w->setProperty("index", c.index);
        // Rows are in window coordinates, but a grouped control is a child of its box: with the
        // box at (10,20), a row at (30,50) is placed at (20,30).
        const QPoint origin = into == parent ? QPoint() : into->mapTo(parent, QPoint());
        w->setGeometry(c.left - origin.x(), c.top - origin.y(), c.width, c.height);
        QFont font = w->font();
        if (c.faces != Faces::Window)
            font.setFamilies(familiesOf(c.faces));
        if (c.pixelSize > 0)
            font.setPixelSize(c.pixelSize);
        font.setBold(c.bold);
        font.setUnderline(c.underline);
        w->setFont(font);
        if (c.color)
            setTextColor(w, QColor(QString::fromLatin1(c.color)));
        if (c.helpTag)
            w->setToolTip(QString::fromUtf8(c.helpTag));
    }
}

// The role indexes kFaces directly. SkipEmptyParts drops empty items, so a doubled or trailing
// comma adds no family.
QStringList familiesOf(Faces role)
{
    return QString::fromUtf8(kFaces[static_cast<int>(role)]).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// With a design of 400×300 and a parent of 500×350, dx is 100 and dy is 50. A control anchored
// left and right grows 100 wider; one anchored right only moves 100 right.
void layoutControls(QWidget* parent, const std::vector<ControlSpec>& controls, QSize design)
{
    const int dx = parent->width() - design.width();
    const int dy = parent->height() - design.height();
    for (const ControlSpec& c : controls) {
        // Only direct children are found, so a control inside a group box is skipped here and
        // moves with its box.
        auto* w = parent->findChild<QWidget*>(QString::fromUtf8(c.name), Qt::FindDirectChildrenOnly);
        if (!w)
            continue;
        int left = c.left, top = c.top, width = c.width, height = c.height;
        if (c.anchor & AnchorRight) {
            if (c.anchor & AnchorLeft)
                width += dx;
            else
                left += dx;
        }
        if (c.anchor & AnchorBottom) {
            if (c.anchor & AnchorTop)
                height += dy;
            else
                top += dy;
        }
        // A window smaller than the design can make a size negative: a width of 50 with dx of -80
        // is clamped to 0.
        w->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
    }
}

// The search covers all descendants and returns the first of that name whose type matches. A null
// parent throws as well.
QWidget* requireControl(const QWidget* parent, const char* name, const QMetaObject& type)
{
    if (parent)
        for (QWidget* w : parent->findChildren<QWidget*>(QString::fromUtf8(name)))
            if (type.cast(w))
                return w;
    throw NilObjectException(std::string("no control ") + name + " of type " + type.className());
}

std::vector<QWidget*> controlArray(const QWidget* parent, const char* name)
{
    std::vector<QWidget*> members;
    if (!parent)
        return members;
    // Members may be nested in group boxes, so the search is recursive.
    for (QWidget* w : parent->findChildren<QWidget*>(QString::fromUtf8(name))) {
        // A control of that name outside the array has no index.
        const QVariant index = w->property("index");
        if (!index.isValid() || index.toInt() < 0)
            continue;
        const int i = index.toInt();
        // The vector grows to the highest index. Members with indices 0 and 2 give three entries,
        // with a null pointer at 1.
        if (members.size() <= size_t(i))
            members.resize(size_t(i) + 1, nullptr);
        members[size_t(i)] = w;
    }
    return members;
}

void attachPopupMenu(QWidget* bevelButton, QMenu* menu)
{
    auto* button = qobject_cast<QAbstractButton*>(bevelButton);
    // A widget that is not a button, or no menu, leaves the button unchanged.
    if (!button || !menu)
        return;
    QObject::connect(button, &QAbstractButton::pressed, menu, [button, menu] {
        guarded([&] {
            // popup() returns at once, unlike exec(), so the press handler does not run an event
            // loop of its own.
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
            // The menu takes the mouse from here; the button is let go.
            button->setDown(false);
        });
    });
}

void onEvent(QWidget* widget, QEvent::Type type, std::function<bool(QEvent*)> handler)
{
    // The hook is owned by the widget, so it lives as long as the widget does.
    widget->installEventFilter(new EventHook(widget, type, std::move(handler)));
}

void takeListDrops(QAbstractItemView* list, const std::vector<QWidget*>& targets,
    std::function<bool(QDropEvent&)> takes, std::function<void(const QDropEvent&, QPoint)> dropped)
{
    // Every copy of answer, one for each hook, shares this one callable instead of copying it.
    auto shared = std::make_shared<std::function<bool(QDropEvent&)>>(std::move(takes));
    auto answer = [shared](QEvent* e) {
        auto* drag = static_cast<QDropEvent*>(e);
        if (drag->mimeData() && (*shared)(*drag))
            drag->accept();
        else
            drag->ignore();
        // True for every drag event, so the view never handles a drag itself.
        return true;
    };
    list->setAcceptDrops(true);
    for (QWidget* target : targets) {
        target->setAcceptDrops(true);
        onEvent(target, QEvent::DragEnter, answer);
        onEvent(target, QEvent::DragMove, answer);
        onEvent(target, QEvent::Drop, [list, target, answer, dropped](QEvent* e) {
            auto* drop = static_cast<QDropEvent*>(e);
            // The drop is first put through takes, like the enter and move events, so only a drop
            // it takes reaches dropped.
            answer(e);
            if (!drop->isAccepted())
                return true;
            // A target such as the heading's viewport is not inside the list's viewport, so the
            // point is mapped through their common window. A drop on the heading thus gets a
            // negative y.
            const QPoint at = list->viewport()->mapFrom(
                target->window(), target->mapTo(target->window(), drop->position().toPoint()));
            if (dropped)
                dropped(*drop, at);
            return true;
        });
    }
}

void onPaint(QWidget* widget, std::function<void(QPainter&)> paint)
{
    // Only a widget made as a Canvas can paint this way; any other widget is left as it is.
    if (auto* canvas = dynamic_cast<Canvas*>(widget)) {
        canvas->paint = std::move(paint);
        // Asks for a repaint, so the new handler is used at once.
        canvas->update();
    }
}

QDialog* makeDialog(QWidget* parent, std::function<void()> escape)
{
    // The dialog is a child of the parent, so Qt deletes it along with the parent.
    return new Dialog(parent, std::move(escape));
}

} // namespace tv
