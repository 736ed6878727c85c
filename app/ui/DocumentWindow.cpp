/*
 * Implements the document windows' shared behaviour. The modified mark and the file tie go through
 * the shell, the close question goes through the shared dialog, and each subclass supplies
 * saveDocument and documentFile. A stored frame and the window's geometry are converted into each
 * other by the height of the menu bar the window carries, so a frame read by contentFrame and
 * applied again by applyContentFrame lands at the same content area.
 */
#include "app/ui/DocumentWindow.h"

#include "app/ui/SharedDialogs.h"
#include "app/ui/Shell.h"
#include "platform/core/Services.h"
#include "platform/ui/Screens.h"

#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace tv {

void DocumentWindow::setModified(bool modified)
{
    shell().SetWindowModified(*this, modified);
}

bool DocumentWindow::isModified()
{
    return shell().IsWindowModified(*this);
}

void DocumentWindow::tieToFile(const FolderItem& file)
{
    shell().DocumentFile(*this, file);
}

bool DocumentWindow::Event_CancelClose()
{
    return cancelCloseForChanges(*this, [this] { return saveDocument(); });
}

bool DocumentWindow::saveCommand()
{
    if (!saveDocument())
        return false;
    setModified(false);
    return true;
}

bool DocumentWindow::showsFile(const FolderItem& file) const
{
    const FolderItem mine = documentFile();
    if (!mine || !file)
        return false;
    // Device and inode can be compared only when both files exist; otherwise the paths are
    // compared, so a file not yet on disk matches only by the same name.
    if (mine.Exists() && file.Exists())
        return mine.sameFileAs(file);
    return mine == file;
}

bool DocumentWindow::mayWriteOver(const FolderItem& file, const std::string& documentName)
{
    // A file unchanged since the stamp is written over without asking.
    if (!fileStamp_.changedOnDisk(file))
        return true;
    const int answer = askQuestion(documentName + " はほかで変更されています。上書きしますか？",
        "上書きすると、ほかで加えられた変更は失われます。", {"キャンセル", "上書き"});
    // Index 1 is "上書き" in the button list; any other answer stops the save.
    return answer == 1;
}

int DocumentWindow::menuBarHeight() const
{
    auto* window = qobject_cast<QMainWindow*>(widget());
    if (!window || !window->centralWidget())
        return 0;
    // Activating the layout first places the central widget, so its top includes the menu bar even
    // before the window is shown.
    if (window->layout())
        window->layout()->activate();
    return window->centralWidget()->geometry().top();
}

FrameBounds DocumentWindow::contentFrame() const
{
    QWidget* w = widget();
    if (!w)
        return {};
    const QRect g = w->geometry();
    const int bar = menuBarHeight();
    return FrameBounds{.Left = g.x(), .Top = g.y() + bar, .Width = g.width(), .Height = g.height() - bar};
}

void DocumentWindow::applyContentFrame(const FrameBounds& frame, QSize minimum)
{
    QWidget* w = widget();
    if (!w)
        return;
    // The whole window, its menu bar above the content included.
    const int bar = menuBarHeight();
    // For example, a content top of 100 and a height of 400 with a 24-pixel bar give a window top
    // of 76 and a height of 424.
    const StoredFrame wanted{frame.Left, frame.Top - bar, frame.Width, frame.Height + bar};
    if (frame.Width >= minimum.width() && frame.Height >= minimum.height()) {
        // Held to the screen whole, title bar included, at the stored size
        // as far as it fits; off every screen, centred on the primary one.
        w->setGeometry(holdToScreens(wanted, QSize(minimum.width(), minimum.height() + bar)));
        return;
    }
    QRect area;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        area = primary->availableGeometry();
    // Without a primary screen the window goes to 0,0; a 1920-wide area with a minimum width of
    // 600 gives a left of area.left() + 660.
    const int left = area.isValid() ? area.left() + (area.width() - minimum.width()) / 2 : 0;
    const int top = area.isValid() ? area.top() + (area.height() - minimum.height() - bar) / 2 : 0;
    w->setGeometry(left, top, minimum.width(), minimum.height() + bar);
}

} // namespace tv
