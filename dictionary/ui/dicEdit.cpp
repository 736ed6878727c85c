/*
 * Builds a dictionary editor window from the editorControls table: three text fields for the
 * selected rule's search, replacement and comment, eight option boxes, an add button, and a
 * RuleListView over a RuleListModel. The list view handles drag, drop, key and double-click
 * mechanics and hands decisions to the window through its keyDown, doubleClick, dragPayload and
 * dropObject callbacks. dictList_Change loads the selected row into the fields and boxes, and the
 * field and box handlers write back into the model and mark the window modified. The flags
 * loading_ and settingIndex_ stop loads and selection changes made in code from coming back as
 * edits or second loads, and gone_ turns handlers off once destruction has begun. The file is read
 * at opening and written by doDicSave, unless reading failed and the window became read-only.
 */
#include "dictionary/ui/dicEdit.h"

#include "app/ui/Fonts.h"
#include "app/ui/MenuItems.h"
#include "app/ui/SharedDialogs.h"
#include "app/ui/Shell.h"
#include "dictionary/core/DictionaryFile.h"
#include "dictionary/core/EditorFrame.h"
#include "dictionary/core/OptionBoxes.h"
#include "dictionary/core/RuleDrag.h"
#include "dictionary/core/RuleListModel.h"
#include "platform/core/Dispatch.h"
#include "platform/core/Errors.h"
#include "platform/core/FailureReason.h"
#include "platform/core/Services.h"
#include "platform/core/Text.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FocusTracker.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextCursor>

#include <algorithm>

namespace tv {

namespace {

QWidget* makeRuleList(QWidget* parent)
{
    // This is the dictList entry's factory, so the list is a RuleListView that later code can cast
    // back to.
    return new RuleListView(parent);
}

// clang-format off
ControlSpec box(const char* name, const char* text, int left, int top, const char* helpTag)
{
    // Every check box shares width 125, height 20 and 12-pixel label faces; only the name, text,
    // position and help tag differ.
    return {.kind = ControlKind::CheckBox, .name = name, .text = text, .left = left, .top = top, .width = 125,
            .height = 20, .faces = Faces::Label, .pixelSize = 12, .helpTag = helpTag, .focusOnClick = false};
}

ControlSpec label(const char* name, const char* text, int top)
{
    // Labels sit at left 13, are 82 wide and use heading faces; only the name, text and top
    // differ.
    return {.kind = ControlKind::Label, .name = name, .text = text, .left = 13, .top = top, .width = 82,
            .height = 20, .faces = Faces::Heading, .pixelSize = 12, .anchor = 0};
}

const std::vector<ControlSpec>& editorControls()
{
    // The table is built once, on first use, and shared by construction and by every layoutWindow
    // call.
    static const std::vector<ControlSpec> table = [] {
        std::vector<ControlSpec> t = {
            {.kind = ControlKind::TextArea, .name = "findField", .left = 101, .top = 12, .width = 456, .height = 50,
             .faces = Faces::Pattern, .pixelSize = 12, .helpTag = "検索文字列を入力します。",
             .anchor = AnchorLeft | AnchorTop | AnchorRight},
            {.kind = ControlKind::TextArea, .name = "repField", .left = 101, .top = 75, .width = 456, .height = 50,
             .faces = Faces::Pattern, .pixelSize = 12, .helpTag = "置換文字列を入力します。",
             .anchor = AnchorLeft | AnchorTop | AnchorRight},
            {.kind = ControlKind::TextArea, .name = "guideField", .left = 101, .top = 138, .width = 456, .height = 23,
             .faces = Faces::Field, .pixelSize = 12, .helpTag = "校正時に参照する注釈を入力します。",
             .anchor = AnchorLeft | AnchorTop | AnchorRight},
            {.kind = ControlKind::PushButton, .name = "AddButton", .text = "新規", .left = 10, .top = 40, .width = 79,
             .height = 20, .faces = Faces::Label, .pixelSize = 13,
             .helpTag = "新しい検索文字列・置換文字列をリストに追加します。", .focusOnClick = false},
            label("StaticText1", "検索文字列：", 15),
            label("StaticText2", "置換文字列：", 78),
            {.kind = ControlKind::Custom, .name = "dictList", .left = 0, .top = 251, .width = 573, .height = 237,
             .faces = Faces::Text, .pixelSize = 12, .anchor = AnchorAll, .make = makeRuleList},
            box("isGrepCheck", "正規表現を使用", 39, 219, "正規表現を利用するときはここにチェックを入れます。"),
            box("isRepListCheck", "置換候補から選択", 170, 195, nullptr),
            box("isConfirmCheck", "確認しながら置換", 301, 195, "対話形式で置換するときはここにチェックを入れます。"),
            box("isScriptCheck", "スクリプトを実行", 432, 195,
                "置換するときにスクリプトを実行するにはここにチェックを入れます。"),
            label("StaticText3", "　コメント：", 141),
            box("isCaseSensitive", "英大小文字を区別", 39, 195,
                "検索時に英大文字・小文字を区別するときはここにチェックを入れます。"),
            box("isGreedy", "貪欲な最長マッチ", 170, 219,
                "正規表現で、なるべく長いマッチングを行うときはここにチェックを入れます。"),
            box("isDotMatchAll", "改行を . にマッチ", 301, 219,
                "正規表現で、. を改行にもマッチさせるときはここにチェックを入れます。"),
            box("isMatchEmpty", "空文字列にマッチ", 432, 219,
                "正規表現で、空文字列にもマッチさせるときはここにチェックを入れます。"),
            label("StaticText4", "オプション：", 175),
        };
        // Check boxes and push buttons get anchor 0 here, whatever their entries set.
        for (ControlSpec& c : t) {
            if (c.kind == ControlKind::CheckBox || c.kind == ControlKind::PushButton)
                c.anchor = 0;
        }
        return t;
    }();
    return table;
}
// clang-format on

// Even rows tinted by their number, and the line between the two columns.
class RuleRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The tint goes down first, so the item's own painting draws over it.
        if (isTintedRow(index.row()))
            painter->fillRect(option.rect, QColor::fromRgb(rowTintRgb));
        if (index.data(RuleListModel::UndecodedRole).toBool()) {
            // A line kept as its bytes: shown, greyed, never edited.
            QStyleOptionViewItem greyed(option);
            // Clearing State_Enabled in a copy makes the style draw the row disabled without
            // touching the option passed in.
            greyed.state &= ~QStyle::State_Enabled;
            QStyledItemDelegate::paint(painter, greyed, index);
        } else {
            QStyledItemDelegate::paint(painter, option, index);
        }
        // The line goes last, on the right pixel column of each search cell. save and restore keep
        // its pen from reaching later painting.
        if (index.column() == SearchColumn) {
            painter->save();
            painter->setPen(QColor::fromRgb(columnLineRgb));
            const int x = option.rect.right();
            painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
            painter->restore();
        }
    }
};

// Sets a flag for the length of a scope, whatever leaves it.
class FlagScope {
public:
    // The flag's earlier value is kept, so nested scopes on the same flag restore the outer value
    // rather than false.
    explicit FlagScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = before_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool before_;
};

// Both the main Return key and the keypad Enter key count.
bool isReturnKey(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Handlers that stop where an exception arose and return as if done.
template <class F> void quietly(F&& f)
{
    // Any std::exception is swallowed: the handler stops at the throw, and whatever it did before
    // stays done.
    try {
        f();
    } catch (const std::exception&) {
    }
}

} // namespace

// ---- The rule list

RuleListView::RuleListView(QWidget* parent) : QTableView(parent)
{
    // Whole rows are selected, one at a time. listIndex, dragging and dropping all rely on at most
    // one selected row.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click only makes a cell editable; the editor opens on the
    // editable cell once it becomes current (a click) or by the edit key.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::EditKeyPressed);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    setItemDelegate(new RuleRowDelegate(this));
    // Drags start here and carry the payload alone; drops are carried out by
    // the window, once, at the row under the pointer.
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // In DragDrop mode the default action is move. Whether a drop removes anything is decided by
    // isOwnDrag and planDrop, not by the action.
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragDropOverwriteMode(false);
    setDropIndicatorShown(false);
    setDefaultDropAction(Qt::MoveAction);
    // The heading takes the drops its rows take, as the workspace's lists
    // do: one there goes before the row just above the first one shown.
    takeListDrops(
        this, {horizontalHeader()->viewport()},
        [](QDropEvent& drag) {
            // Only data with the word payload is taken, with the action the drag proposed.
            if (!wordPayload(drag.mimeData()))
                return false;
            drag.setDropAction(drag.proposedAction());
            return true;
        },
        [this](const QDropEvent& drop, QPoint at) { carryOutDrop(drop, at.y()); });
}

QMimeData* RuleListView::dragData(int startRow)
{
    // Without a dragPayload callback, the data carries an empty payload.
    QMimeData* payload = makeWordMimeData(dragPayload ? dragPayload(startRow) : std::string());
    // ownDrag_ remembers this data, so a drop whose event names no source can still be recognised
    // as this list's own.
    ownDrag_ = payload;
    return payload;
}

int RuleListView::dropRowAt(int y) const
{
    // Without a model the count is 0, and every drop row is 0.
    const int count = model() ? model()->rowCount() : 0;
    std::vector<RowSpan> spans;
    // rowAt(0) is the row at the viewport's top. It is -1 when nothing is shown there, which
    // leaves spans empty so that dropRow answers the row count.
    const int first = rowAt(0);
    if (first >= 0) {
        const int bottom = viewport()->height();
        for (int r = first; r < count; ++r) {
            const int top = rowViewportPosition(r);
            // A row starting at or below the viewport's bottom is not shown, so collecting stops
            // there.
            if (top >= bottom)
                break;
            spans.push_back({r, top, rowHeight(r)});
        }
    }
    return dropRow(y, count, spans);
}

void RuleListView::startDrag(Qt::DropActions)
{
    // The row of the last press names the dragged row; with no row under that press, the current
    // row does.
    const int row = pressedRow_ >= 0 ? pressedRow_ : currentIndex().row();
    // A line kept as its bytes cannot travel as text.
    if (model() && !(model()->flags(model()->index(row, 0)) & Qt::ItemIsDragEnabled))
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(dragData(row));
    // A move removes the dragged rows in the drop itself; what the drag
    // reports afterwards changes nothing.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void RuleListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (wordPayload(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RuleListView::dragMoveEvent(QDragMoveEvent* event)
{
    // The base scrolls the list near its edges.
    QTableView::dragMoveEvent(event);
    if (wordPayload(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void RuleListView::dropEvent(QDropEvent* event)
{
    if (!wordPayload(event->mimeData())) {
        event->ignore();
        return;
    }
    // The proposed action is taken as it is; the plan, not the action, decides between copy and
    // move.
    event->acceptProposedAction();
    carryOutDrop(*event, int(event->position().y()));
}

void RuleListView::carryOutDrop(const QDropEvent& event, int y)
{
    const int row = dropRowAt(y);
    const bool fromThisList = isOwnDrag(&event);
    // Without a dropObject callback the drop is accepted and nothing more happens.
    if (dropObject)
        guarded([&] { dropObject(event.mimeData(), row, fromThisList); });
}

bool RuleListView::isOwnDrag(const QDropEvent* event) const
{
    // When the event names no source widget, the data pointer is compared with the drag data this
    // view made last.
    if (event->source())
        return event->source() == this;
    return ownDrag_ && event->mimeData() == ownDrag_.data();
}

void RuleListView::keyPressEvent(QKeyEvent* event)
{
    // During an in-place edit the window's key handler is skipped. Otherwise it may take a key
    // first, and a key it takes goes no further.
    if (state() != QAbstractItemView::EditingState && keyDown && keyDown(event)) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void RuleListView::mousePressEvent(QMouseEvent* event)
{
    // The row is recorded before the base handles the press, which may select the row and begin a
    // drag.
    pressedRow_ = indexAt(event->position().toPoint()).row();
    QTableView::mousePressEvent(event);
}

void RuleListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's own double-click handling (its edit trigger) stays out.
    if (event->button() != Qt::LeftButton || !doubleClick)
        return;
    // The point is mapped into the parent's coordinates; dictList_DoubleClick passes its x on to
    // makeCellEditableAt.
    const QPointF inWindow = viewport()->mapTo(parentWidget(), event->position());
    guarded([&] { doubleClick(inWindow); });
}

// ---- The window

dicEdit::dicEdit() : DictionaryEditorWindow("dicEdit")
{
    Shell& a = shell();
    auto* window = new QMainWindow;
    a.MenuBar().attachTo(window->menuBar());
    auto* content = new QWidget(window);
    content_ = content;
    window->setCentralWidget(content);
    // The controls are built from editorControls and then looked up by name. Field order follows
    // ruleFields, and box order follows optionBoxNames.
    buildControls(content, editorControls());
    const std::string_view fieldNames[3] = {"findField", "repField", "guideField"};
    for (int i = 0; i < 3; ++i)
        fields_[size_t(i)] = bindControl<QPlainTextEdit>(content, fieldNames[i].data());
    for (int p = 1; p <= optionBoxCount; ++p)
        boxes_[size_t(p - 1)] = bindControl<QCheckBox>(content, optionBoxNames[size_t(p - 1)].data());
    addButton_ = bindControl<QPushButton>(content, "AddButton");
    // The dictList control comes from makeRuleList, so it is a RuleListView.
    dictList_ = static_cast<RuleListView*>(bindControl<QTableView>(content, "dictList"));

    // The window's size is its content's; the menu bar stands above it.
    const int menuHeight = window->menuBar()->isNativeMenuBar() ? 0 : window->menuBar()->sizeHint().height();
    content->setMinimumSize(editorMinimumSize);
    // The window's sizes are the content's sizes plus the menu bar's height, which is 0 for a
    // native menu bar.
    window->setMinimumSize(editorMinimumSize.width(), editorMinimumSize.height() + menuHeight);
    window->setMaximumSize(32000, 32000);
    window->resize(editorDefaultSize.width(), editorDefaultSize.height() + menuHeight);
    // Every resize of the content lays the controls out again against editorDefaultSize; answering
    // false lets the event go on.
    onEvent(content, QEvent::Resize, [this](QEvent*) {
        layoutWindow();
        return false;
    });

    for (int i = 0; i < 3; ++i) {
        QPlainTextEdit* field = fields_[size_t(i)];
        field->setTabChangesFocus(true);
        field->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Fields start disabled and are enabled only when dictList_Change loads a decoded row.
        field->setEnabled(false);
        connect(field, &QPlainTextEdit::textChanged, this, [this, i] { field_TextChange(i); });
        onEvent(field, QEvent::KeyPress, [this, i](QEvent* e) { return field_KeyDown(i, static_cast<QKeyEvent*>(e)); });
        const int code = ruleFields[size_t(i)].focusCode;
        // The callback tells gain from loss by whether shell().editFieldNo now equals this field's
        // focus code.
        trackFocus(field, code, &a.editFieldNo, [this, i, code] {
            if (shell().editFieldNo == code)
                field_GotFocus(i);
            else
                field_LostFocus(i);
        });
    }
    for (int p = 1; p <= optionBoxCount; ++p) {
        QCheckBox* b = boxes_[size_t(p - 1)];
        // Boxes start disabled. Each box's toggled signal runs optionBox_Action with its position,
        // 1 to 8; loads made in code block that signal with QSignalBlocker.
        b->setEnabled(false);
        connect(b, &QCheckBox::toggled, this, [this, p] { guarded([&] { optionBox_Action(p); }); });
    }
    connect(addButton_, &QPushButton::clicked, this, [this] { guarded([this] { AddButton_Action(); }); });
    // The buttons leave the focus where it is when clicked, but Tab reaches
    // them and Space pushes them: the first rule of a new dictionary can be
    // added without the mouse. Tab leaves the list instead of walking its
    // cells.
    addButton_->setFocusPolicy(Qt::TabFocus);
    for (QCheckBox* b : boxes_)
        b->setFocusPolicy(Qt::TabFocus);
    dictList_->setTabKeyNavigation(false);

    model_ = new RuleListModel(this);
    dictList_->setModel(model_);
    // The options and comment cells stay hidden; they are edited through the boxes and the comment
    // field.
    dictList_->setColumnHidden(OptionsColumn, true);
    dictList_->setColumnHidden(CommentColumn, true);
    dictList_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Selection changes made in code run under settingIndex_. They are skipped here, so the row is
    // not loaded halfway through a model change or loaded twice.
    connect(dictList_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!settingIndex_)
            dictList_Change();
    });
    connect(
        model_, &RuleListModel::cellEdited, this, [this](int row, int column) { dictList_CellAction(row, column); });
    dictList_->keyDown = [this](QKeyEvent* key) { return dictList_KeyDown(key); };
    dictList_->doubleClick = [this](QPointF pos) { dictList_DoubleClick(pos); };
    dictList_->dragPayload = [this](int row) { return dictList_DragRow(row); };
    dictList_->dropObject
        = [this](const QMimeData* data, int row, bool fromThisList) { dictList_DropObject(data, row, fromThisList); };

    setWidget(window);
    bindMenuHandler("winclose", [this](int) { return _winclose_Action(); });
    bindMenuHandler("fileSave", [this](int) { return _fileSave_Action(); });
    bindMenuHandler("selectAllMenu", [this](int) { return _selectAllMenu_Action(); });
    // The file is read before the window is shown, and showFormatNotice runs after Show so its
    // notice stands over a visible editor.
    Event_Open();
    Show();
    showFormatNotice();
}

dicEdit::~dicEdit()
{
    // gone_ is set first, so handlers reached while the widgets are torn down return at once.
    gone_ = true;
    // A window dropped while open: its widgets go while this editor's parts
    // still exist, and without the window's own closing steps.
    if (QWidget* w = widget(); w && QCoreApplication::instance()) {
        // The filter and connections are dropped before delete, so the window's teardown does not
        // call back into this editor.
        w->removeEventFilter(this);
        disconnect(w, nullptr, this, nullptr);
        delete w;
    }
}

void dicEdit::layoutWindow()
{
    // With no content widget there is nothing to lay out.
    if (content_)
        layoutControls(content_, editorControls(), editorDefaultSize);
}

// ---- Rule fields

void dicEdit::field_GotFocus(int)
{
    if (gone_)
        return;
    // The menu items are updated for the field that now has the focus.
    shell().EnableMenuItems();
}

void dicEdit::field_TextChange(int field)
{
    if (gone_)
        return;
    // Loading a rule into the fields is no edit.
    if (loading_)
        return;
    quietly([&] {
        const int row = listIndex();
        // Each change goes into the row's column in stored form at once, not only when the field
        // loses the focus.
        if (row >= 0)
            model_->setCell(
                row, ruleFields[size_t(field)].column, storedFieldText(fields_[size_t(field)]->toPlainText()));
        setModified(true);
    });
}

void dicEdit::field_LostFocus(int field)
{
    if (gone_)
        return;
    QPlainTextEdit* f = fields_[size_t(field)];
    if (!f || !model_)
        return;
    const int row = listIndex();
    // On leaving the field, its text is written to the selected row again; setCell signals only if
    // the text differs.
    if (row >= 0)
        model_->setCell(row, ruleFields[size_t(field)].column, storedFieldText(f->toPlainText()));
    QTextCursor c = f->textCursor();
    // A selection collapses to its start, leaving only the cursor there.
    if (c.hasSelection()) {
        c.setPosition(c.selectionStart());
        f->setTextCursor(c);
    }
    shell().EnableMenuItems();
}

bool dicEdit::field_KeyDown(int field, QKeyEvent* key)
{
    if (!isReturnKey(key))
        return false;
    // ruleFields names the field that Return moves to. An empty name leaves the focus where it is,
    // but Return is still consumed.
    const std::string_view next = ruleFields[size_t(field)].returnFocus;
    for (size_t i = 0; i < fields_.size(); ++i) {
        if (!next.empty() && ruleFields[i].name == next && fields_[i])
            fields_[i]->setFocus(Qt::TabFocusReason);
    }
    return true;
}

void dicEdit::AddButton_Action()
{
    // A dictionary that could not be read takes no new rule.
    if (readOnly_)
        return;
    const int row = model_->appendRule(newDictionaryRule());
    // Selecting the new row loads it into the fields and boxes before the focus goes to the search
    // field.
    setListIndex(row);
    setModified(true);
    fields_[0]->setFocus(Qt::OtherFocusReason);
}

// ---- The rule list

int dicEdit::listIndex() const
{
    if (!dictList_ || !dictList_->selectionModel())
        return -1;
    const QModelIndexList rows = dictList_->selectionModel()->selectedRows();
    // With single selection, the first selected row is the only one; with none the answer is -1.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void dicEdit::setListIndex(int row)
{
    QItemSelectionModel* s = dictList_->selectionModel();
    {
        // Under settingIndex_ the selection change does not load the row by itself.
        // dictList_Change runs once below, after the flag is restored.
        const FlagScope setting(settingIndex_);
        if (row >= 0 && row < model_->ruleCount()) {
            // The current cell keeps its column within the row, so that the
            // end of an in-place edit does not move it (which would commit
            // the edit again).
            const QModelIndex current = s->currentIndex();
            const int column = current.isValid() && current.row() == row ? current.column() : SearchColumn;
            s->setCurrentIndex(
                model_->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        } else {
            // Any row out of range, -1 included, clears both the selection and the current index.
            s->clearSelection();
            s->clearCurrentIndex();
        }
    }
    dictList_Change();
}

void dicEdit::dictList_Change()
{
    if (gone_)
        return;
    quietly([&] {
        const int row = listIndex();
        // The ticks shown before the load matter, because loadOptionBoxes applies only the boxes
        // whose tick changes, as the user's clicks would.
        std::array<bool, optionBoxCount> before{};
        for (int i = 0; i < optionBoxCount; ++i)
            before[size_t(i)] = boxes_[size_t(i)]->isChecked();
        if (row < 0) {
            const OptionBoxStates cleared = clearedOptionBoxes();
            for (int i = 0; i < optionBoxCount; ++i) {
                // QSignalBlocker keeps these changes made in code from running optionBox_Action.
                const QSignalBlocker block(boxes_[size_t(i)]);
                boxes_[size_t(i)]->setChecked(cleared.ticked[size_t(i)]);
                boxes_[size_t(i)]->setEnabled(cleared.enabled[size_t(i)]);
            }
            // loading_ keeps clear() from running field_TextChange as an edit.
            const FlagScope loading(loading_);
            for (auto& f : fields_) {
                f->clear();
                f->setEnabled(false);
            }
            return;
        }
        if (model_->isUndecoded(row)) {
            // A line kept as its bytes: its texts shown, nothing to edit.
            for (QCheckBox* box : boxes_) {
                const QSignalBlocker block(box);
                box->setChecked(false);
                box->setEnabled(false);
            }
            const FlagScope loading(loading_);
            for (size_t i = 0; i < fields_.size(); ++i) {
                fields_[i]->setPlainText(shownFieldText(model_->cell(row, ruleFields[i].column)));
                fields_[i]->setEnabled(false);
            }
            return;
        }
        // The load may rewrite the row's options text. The new text is stored, and the window
        // marked, as loadOptionBoxes answers.
        const OptionBoxLoad load = loadOptionBoxes(model_->cell(row, OptionsColumn), before);
        for (int i = 0; i < optionBoxCount; ++i) {
            const QSignalBlocker block(boxes_[size_t(i)]);
            boxes_[size_t(i)]->setChecked(load.boxes.ticked[size_t(i)]);
            boxes_[size_t(i)]->setEnabled(load.boxes.enabled[size_t(i)]);
        }
        if (load.stored)
            model_->setCell(row, OptionsColumn, *load.stored);
        if (load.marksModified)
            setModified(true);
        // The fields are filled under loading_, so setPlainText is not written back into the
        // model.
        const FlagScope loading(loading_);
        for (size_t i = 0; i < fields_.size(); ++i) {
            fields_[i]->setPlainText(shownFieldText(model_->cell(row, ruleFields[i].column)));
            fields_[i]->setEnabled(true);
        }
    });
}

bool dicEdit::dictList_KeyDown(QKeyEvent* key)
{
    bool used = false;
    quietly([&] {
        if (isReturnKey(key)) {
            // Return in the list moves the focus to the search field.
            fields_[0]->setFocus(Qt::TabFocusReason);
            used = true;
        } else if (key->key() == Qt::Key_Backspace) {
            const int row = listIndex();
            if (row >= 0) {
                // settingIndex_ keeps the removal's selection change from loading a row
                // mid-removal; setListIndex(-1) then clears the fields and boxes once.
                const FlagScope setting(settingIndex_);
                model_->removeRules(row, 1);
            }
            setListIndex(-1);
            setModified(true);
            used = true;
        } else if (key->key() == Qt::Key_Delete) {
            // Forward delete removes nothing.
            used = true;
        }
    });
    return used;
}

void dicEdit::dictList_DoubleClick(QPointF windowPos)
{
    quietly([&] {
        // After the cell is made editable the selection is cleared. The editor then opens when a
        // click makes that cell current, or on the edit key.
        lastInlineCell
            = makeCellEditableAt(*model_, lastInlineCell, listIndex(), windowPos.x(), double(dictList_->width()));
        setListIndex(-1);
    });
}

void dicEdit::dictList_CellAction(int row, int)
{
    quietly([&] {
        // The edited row's cells go back to normal, and selecting the row again reloads the fields
        // from the edited text.
        model_->setRowNormal(row);
        setListIndex(row);
        setModified(true);
    });
}

std::string dicEdit::dictList_DragRow(int startRow)
{
    // With at most one selected row, dragRows gives startRow whenever a row is selected, and
    // nothing otherwise.
    const int selected = listIndex();
    std::vector<int> selectedRows;
    if (selected >= 0)
        selectedRows.push_back(selected);
    std::vector<DictionaryRule> dragged;
    for (int r : dragRows(startRow, selectedRows)) {
        if (r >= 0 && r < model_->ruleCount() && !model_->isUndecoded(r))
            dragged.push_back(model_->rule(r));
    }
    // The window title becomes the payload's first line.
    return encodeWordPayload(Title(), dragged);
}

void dicEdit::dictList_DropObject(const QMimeData* data, int row, bool fromThisList)
{
    // A read-only editor ignores drops, although the view has already accepted the event.
    if (readOnly_)
        return;
    const int selected = listIndex();
    std::vector<int> selectedRows;
    if (selected >= 0)
        selectedRows.push_back(selected);
    // The selected row, which the selection still marks as the dragged original, is the one
    // removed at a move within this list.
    const DropPlan plan = planDrop(wordPayload(data), row, fromThisList, selectedRows);
    if (!plan.accepted)
        return;
    {
        // settingIndex_ keeps the selection changes of the insertion and removals from loading
        // rows partway through the drop.
        const FlagScope setting(settingIndex_);
        applyDrop(*model_, plan);
    }
    // After a move, the selection is cleared and the fields emptied. After a copy, the selected
    // row stays selected under its shifted number.
    if (!plan.removeRows.empty())
        setListIndex(-1);
    setModified(true);
}

// ---- Option boxes

void dicEdit::optionBox_Action(int position)
{
    if (gone_)
        return;
    // With no row selected, current stays empty and optionBoxChanged changes nothing.
    const int row = listIndex();
    std::string options;
    std::optional<std::string_view> current;
    if (row >= 0) {
        // options holds its own string, so the view handed to optionBoxChanged does not point into
        // the model's cell.
        options = model_->cell(row, OptionsColumn);
        current = options;
    }
    const OptionBoxChange change = optionBoxChanged(current, position, boxes_[size_t(position - 1)]->isChecked());
    // Only box 1, with a row selected, gives this; boxes 6 to 8 keep their ticks.
    if (change.regexBoxesEnabled) {
        for (int p = 6; p <= 8; ++p)
            boxes_[size_t(p - 1)]->setEnabled(*change.regexBoxesEnabled);
    }
    if (change.stored)
        model_->setCell(row, OptionsColumn, *change.stored);
    if (change.marksModified)
        setModified(true);
}

// ---- The window

void dicEdit::Event_Open()
{
    Shell& a = shell();
    // Opening starts with no field focused, no in-place cell and an unmodified window.
    a.editFieldNo = 0;
    lastInlineCell = -1;
    setModified(false);
    editDic = a.editDic;
    QFont font = dictList_->font();
    // The dictionary font slot applies only when a font name is set, and its pixel size only when
    // it is positive.
    if (!a.fontName[0].empty())
        font.setFamilies(familiesOfSlot(FontSlotDictionary));
    if (a.fontSize[0] > 0)
        font.setPixelSize(a.fontSize[0]);
    dictList_->setFont(font);
    // Named after its dictionary also when the file has gone: an empty
    // title would show the program's name, as the frame window does.
    setTitle("辞書 \"" + editDic + "\" の編集");
    const FolderItem folder = a.dictionaryFolder();
    const FolderItem file = folder ? folder.Child(editDic) : FolderItem();
    if (!file || !file.Exists()) {
        // A missing file opens an empty editor with an absent stamp, tied to no file.
        setFileStamp(FileStamp::absent());
        return;
    }
    tieToFile(file);
    readDictionary(file);
}

void dicEdit::readDictionary(const FolderItem& file)
{
    EditorDictionary dictionary;
    try {
        dictionary = readDictionaryFile(file);
    } catch (const RuntimeException& e) {
        // A dictionary not read whole is never written over: the window
        // shows it by name, with nothing to edit and no save.
        readOnly_ = true;
        // The add button is disabled, and readOnly_ turns away additions, drops and saves.
        addButton_->setEnabled(false);
        const std::string why = failureReason(e);
        services().openInformativeMessageBox("辞書 \"" + editDic + "\" を読み込めませんでした。",
            (why.empty() ? std::string() : why + "\n") + "この辞書は保存できません。", {});
        return;
    }
    // Only a whole read replaces the rules and the file stamp.
    model_->setRules(std::move(dictionary.rules));
    setFileStamp(dictionary.stamp);
    if (dictionary.frame) {
        // Held to the screens, as every document window's stored frame is, so
        // that the title bar and the menus stay in reach, at its size where
        // that fits. A frame smaller than the window's minimum still places
        // it, at the minimum size; one without a size shows the minimum size
        // on the primary screen.
        const DictionaryFrame& f = *dictionary.frame;
        // Each dimension below the minimum is raised to it, and the stored left and top are kept.
        if (hasFrameSize(f))
            applyContentFrame(FrameBounds{.Left = f.left,
                                  .Top = f.top,
                                  .Width = std::max(f.width, editorMinimumSize.width()),
                                  .Height = std::max(f.height, editorMinimumSize.height())},
                editorMinimumSize);
        else
            applyContentFrame(FrameBounds{}, editorMinimumSize);
    }
    if (dictionary.malformedLines > 0 || dictionary.undecodedLines > 0) {
        // Told once the editor is on screen (showFormatNotice).
        formatNotice_ = std::string();
        if (dictionary.undecodedLines > 0)
            formatNotice_ = "文字コードを変換できない " + Str(int64_t(dictionary.undecodedLines))
                + " 行は、元のまま保存されます。";
    }
}

void dicEdit::showFormatNotice()
{
    // Nothing is shown while the editor is closed, and the text is reset after use, so the notice
    // is shown only once.
    if (!formatNotice_ || !isOpen())
        return;
    // Over the editor it is about, and made after it is shown: a notice made
    // before would stand underneath it, unseen, over another window.
    notifySheet& notice = notifySheet::instanceOver(*this);
    notice.setNotifyMsg("辞書のフォーマットが不正です。");
    notice.setNotifySum(*formatNotice_);
    formatNotice_.reset();
}

bool dicEdit::doDicSave()
{
    if (readOnly_) {
        services().openInformativeMessageBox(
            "辞書 \"" + editDic + "\" を保存できませんでした。", "読み込めなかった辞書には上書きしません。", {});
        return false;
    }
    const FolderItem file = documentFile();
    // mayWriteOver may refuse, and then nothing is written.
    if (file && !mayWriteOver(file, "辞書 \"" + editDic + "\""))
        return false;
    // The window's current content frame is saved along with the rules.
    const FrameBounds content = contentFrame();
    const DictionaryFrame frame{
        .left = content.Left, .top = content.Top, .width = content.Width, .height = content.Height};
    const DictionarySaveResult saved = saveDictionaryFile(file, frame, model_->rules());
    if (!saved) {
        services().openInformativeMessageBox("辞書 \"" + editDic + "\" を保存できませんでした。", saved.error, {});
        return false;
    }
    // The new stamp is kept only after a successful save.
    setFileStamp(saved.stamp);
    return true;
}

FolderItem dicEdit::documentFile() const
{
    const FolderItem folder = shell().dictionaryFolder();
    // With no dictionary folder or no name, the answer is an empty FolderItem.
    return folder && !editDic.empty() ? folder.Child(editDic) : FolderItem();
}

void dicEdit::Event_Close()
{
    Shell& a = shell();
    // The content frame is kept in prefDicWinPos as "left,top,width,height", and only while the
    // window still exists.
    if (widget()) {
        const FrameBounds g = contentFrame();
        a.prefDicWinPos = Str(int64_t(g.Left)) + "," + Str(int64_t(g.Top)) + "," + Str(int64_t(g.Width)) + ","
            + Str(int64_t(g.Height));
    }
    a.EnableMenuItems();
    editDic.clear();
}

void dicEdit::Event_EnableMenuItems()
{
    // The close and save items are always enabled for this window; a read-only save is refused
    // inside doDicSave.
    winclose().setEnabled(true);
    fileSave().setEnabled(true);
}

bool dicEdit::_winclose_Action()
{
    Close();
    return true;
}

bool dicEdit::_fileSave_Action()
{
    saveCommand();
    return true;
}

bool dicEdit::_selectAllMenu_Action()
{
    // Select All applies to the field that last reported the focus; with none, the command is
    // consumed and does nothing.
    const std::optional<RuleField> field = ruleFieldForCode(shell().editFieldNo);
    if (!field)
        return true;
    for (size_t i = 0; i < ruleFields.size(); ++i) {
        if (ruleFields[i].name == field->name && fields_[i])
            fields_[i]->selectAll();
    }
    return true;
}

void registerDictionaryEditor()
{
    // Each request for a "dicEdit" window opens a new editor through openWindow.
    registerWindowFactory("dicEdit", [] { return openWindow<dicEdit>(); });
}

} // namespace tv
