#pragma once
// The candidate palette "選択置換": a small floating window beside the match
// in the confirmation window, listing what may replace it. Row 0 keeps the
// match; every further row is one candidate with its note. Moving the
// selection previews the row in place, red and underlined, in the
// confirmation window's text; a double click, Return or a digit confirms it
// by pushing the confirmation window's "置換".
//
// The chosen row is the list's selection (none when nothing is selected),
// never Qt's current index.
//
// The palette is given the confirmation window it stands over when it is
// made, and lets go of it when either of them closes: it never reaches a
// window that a later pass opened.

#include "platform/ui/Window.h"
#include "proofing/core/SelectList.h"

#include <QPointer>

#include <string>

class QKeyEvent;
class QTableWidget;

namespace tv {

class grepWindow;

class selectPallete : public Window {
    Q_OBJECT
public:
    // The open instance, or a new one over that confirmation window.
    static selectPallete& instance(grepWindow& over);
    // The open instance, or nullptr.
    static selectPallete* openInstance();

    explicit selectPallete(grepWindow& over);
    ~selectPallete() override;

    // The confirmation window it stands over, while both are open.
    grepWindow* over() const;

    static constexpr int digitColumn = 24;
    static constexpr int visibleRows = 10;

    // The rows for one match (proof.makeSelectList): the palette is hidden,
    // refilled, sized to its rows and row 0 is selected.
    void fill(const SelectList& list);

    // The selected row, -1 for none; and column 0 of it.
    int ListIndex() const;
    std::string Text() const;
    // Selects the row; a row that does not exist leaves none selected.
    void setListIndex(int row);
    int ListCount() const;
    // The first visible row.
    int ScrollPosition() const;
    std::string cell(int row, int column) const;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    // Places the palette's frame (its title bar included) at left, top.
    void setPosition(int left, int top);
    // The height with the frame the window manager draws.
    int frameHeight() const;
    // moveSelectList placed it by this frame height.
    void placedBy(int frameHeight) { placedFrameHeight_ = frameHeight; }
    // Gives the list the keyboard focus.
    void focusList();

    // While a pass runs only the pass closes it: the window manager's close
    // command is refused, as the confirmation window refuses it.
    bool Event_CancelClose() override;
    // The pass's own closing, which always closes it.
    void closeForPass();
    void Event_Close() override;

    void selectList_Open();
    void selectList_Change();
    // The key as text; the palette acts on the space bar, the digits and
    // Return. True when the list is to leave the key alone.
    bool selectList_KeyDown(const std::string& key);
    void selectList_DoubleClick();

    // The space bar as it goes down and comes up.
    void spaceBar(bool down);

private:
    QTableWidget* list() const;
    void stepToNextRow();
    void pushReplace();

    // Placed again once the window manager has framed it.
    void frameChanged();
    // The confirmation window moved, or came back from the minimised state,
    // while the palette asks.
    void followWindow();
    void takeKeysBack();
    bool asks() const;
    void letGoOfWindow();

    bool passCloses_ = false;
    bool spaceDown_ = false;
    // The frame height its last placement reckoned with.
    int placedFrameHeight_ = -1;
    // A key other than the space bar has stepped while the bar is down:
    // nothing more happens until the bar comes up.
    bool heldStep_ = false;
    // The controls; null once the window has closed.
    QPointer<QTableWidget> list_;
    QPointer<QWidget> selNumber_;
    // Null once either window has closed.
    QPointer<grepWindow> over_;
};

// grepWindow.moveSelectList: places the palette below the insertion point of
// the confirmation window's text, or above it when the text box leaves no
// room below, and shows it (a palette is made over the window when none is
// open).
void moveSelectList(grepWindow& window);

} // namespace tv
