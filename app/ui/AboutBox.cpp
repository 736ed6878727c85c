/*
 * Builds the about box as a single window from a fixed control table: a canvas with the title
 * picture, a version line drawn twice as text and shadow, an OK button and a link label. The
 * constructor wires these controls to the handlers below, fills both version labels from the
 * application state and then shows the box. makeHidden raises a file-level flag around the
 * single-window lookup so that a box created during that call stays hidden. App's start-up creates
 * the box this way, while the About command shows it through instance().
 */
#include "app/ui/AboutBox.h"

#include "app/ui/Pictures.h"
#include "app/ui/Shell.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Services.h"
#include "platform/ui/Controls.h"

#include <QDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace tv {

namespace {

const char* const kAddress = "https://tesvora.example.org/";
// Read only by the constructor, and true only while makeHidden's lookup runs, so it matters only
// when that lookup creates the box.
bool makeHiddenNext = false;

// clang-format off
const std::vector<ControlSpec>& aboutControls()
{
    // The grey copy of the version line lies one pixel right of and below the
    // black one, as its shadow.
    static const std::vector<ControlSpec> table = {
        {.kind = ControlKind::Canvas, .name = "Canvas1", .left = 9, .top = 21, .width = 296, .height = 134},
        {.kind = ControlKind::Label, .name = "verStr2", .left = 121, .top = 112, .width = 190, .height = 20,
            .faces = Faces::Label, .pixelSize = 12, .bold = true, .color = "#999999"},
        {.kind = ControlKind::PushButton, .name = "PushButton1", .text = "OK", .left = 236, .top = 167,
            .width = 69, .height = 20, .faces = Faces::Label, .pixelSize = 13, .isDefault = true},
        {.kind = ControlKind::Label, .name = "verStr1", .left = 120, .top = 111, .width = 190, .height = 20,
            .faces = Faces::Label, .pixelSize = 12, .bold = true, .color = "#000000"},
        {.kind = ControlKind::Label, .name = "StaticText2", .text = kAddress, .left = 122, .top = 124,
            .width = 190, .height = 20, .faces = Faces::Label, .pixelSize = 12, .underline = true, .color = "#1822CD",
            .helpTag = kAddress},
    };
    return table;
}
// clang-format on

} // namespace

const char* aboutWin::webAddress()
{
    return kAddress;
}

aboutWin& aboutWin::instance()
{
    return SingleWindow<aboutWin>::get();
}

aboutWin& aboutWin::makeHidden()
{
    makeHiddenNext = true;
    aboutWin& box = SingleWindow<aboutWin>::get();
    // Lowered again at once, so that a later instance() call that creates the box shows it.
    makeHiddenNext = false;
    return box;
}

aboutWin* aboutWin::existing()
{
    // App::quitCommand compares each window with this pointer to leave the about box out of its
    // closing round; nullptr when no box is open.
    return SingleWindow<aboutWin>::isOpen() ? SingleWindow<aboutWin>::existing() : nullptr;
}

aboutWin::aboutWin() : Window("aboutWin")
{
    // An ordinary window that the about box's own button closes: Esc does
    // nothing, Return is the OK button.
    QDialog* box = makeDialog(nullptr, {});
    box->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    box->setWindowTitle(QStringLiteral("Tesvora について"));
    box->setFixedSize(315, 207);
    QPalette pal = box->palette();
    pal.setColor(QPalette::Window, Qt::white);
    box->setPalette(pal);
    box->setAutoFillBackground(true);
    buildControls(box, aboutControls());
    setWidget(box);
    onPaint(control("Canvas1"), [](QPainter& p) { p.drawPixmap(0, 0, title1()); });
    QWidget* ok = control("PushButton1");
    connect(static_cast<QPushButton*>(ok), &QPushButton::clicked, this,
        [this] { guarded([this] { PushButton1_Action(); }); });
    QWidget* link = control("StaticText2");
    link->setCursor(Qt::PointingHandCursor);
    // Returning false lets the enter and leave events go on to the label as usual.
    onEvent(link, QEvent::Enter, [this](QEvent*) {
        StaticText2_MouseEnter();
        return false;
    });
    onEvent(link, QEvent::Leave, [this](QEvent*) {
        StaticText2_MouseExit();
        return false;
    });
    onEvent(link, QEvent::MouseButtonPress, [this](QEvent*) { return StaticText2_MouseDown(); });
    // Runs before show, so both version labels already hold their text on the first paint.
    Event_Open();
    if (!makeHiddenNext)
        box->show();
}

void aboutWin::Event_Open()
{
    const std::string& version = appState().version;
    controlAs<QLabel>("verStr1")->setText(QString::fromStdString(version));
    controlAs<QLabel>("verStr2")->setText(QString::fromStdString(version));
}

void aboutWin::PushButton1_Action()
{
    // The menus are refreshed before the box closes.
    shell().EnableMenuItems();
    Close();
}

void aboutWin::StaticText2_MouseEnter()
{
    setTextColor(control("StaticText2"), QColor(255, 0, 0));
}

void aboutWin::StaticText2_MouseExit()
{
    setTextColor(control("StaticText2"), QColor(0, 0, 255));
}

bool aboutWin::StaticText2_MouseDown()
{
    // The link opens through the platform services; returning false leaves the press unconsumed.
    services().showURL(kAddress);
    return false;
}

} // namespace tv
