/*
 * Builds the workspace window from a control table and hands the Workspace's two list models to
 * the two tree views. It routes their key, drop and selection events, the four buttons and the
 * menu commands to handlers. These edit the lists, save, or start a pass, and mark the window
 * modified after an edit. A start that has to wait is kept in startWaits_, and followPassState
 * makes it again from the event loop once no pass runs and no queued files remain. The destructor
 * detaches the models, which live in workspace_, from the views.
 */
#include "workspace/ui/workSpace.h"

#include "app/ui/MenuItems.h"
#include "app/ui/Pictures.h"
#include "app/ui/Shell.h"
#include "platform/core/Dispatch.h"
#include "platform/ui/Controls.h"
#include "workspace/core/WorkspaceDrops.h"

#include <QDropEvent>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace tv {

namespace {

// The four buttons stand in one row at a pitch of 86, each 87 wide, so that
// neighbours overlap by one pixel; none of them takes the keyboard focus.
// clang-format off
const std::vector<ControlSpec>& workspaceControls()
{
    // The buttons stand left to right as 校正開始 at 8, 辞書追加 at 94, ファイル追加 at 180 and フォルダ追加 at 266,
    // not in table order. The dictionary list is anchored at the left, top and bottom only, so
    // only the file list widens with the window.
    static const std::vector<ControlSpec> table = {
        {.kind = ControlKind::ListBox, .name = "dicListBox", .left = 8, .top = 44, .width = 199, .height = 136,
            .faces = Faces::List, .pixelSize = 12, .anchor = AnchorLeft | AnchorTop | AnchorBottom},
        {.kind = ControlKind::ListBox, .name = "fileListBox", .left = 216, .top = 44, .width = 266, .height = 136,
            .faces = Faces::List, .pixelSize = 12, .anchor = AnchorAll},
        {.kind = ControlKind::BevelButton, .name = "doProofButton", .text = "校正開始", .left = 8, .top = 11,
            .width = 87, .height = 22, .faces = Faces::Label, .pixelSize = 13, .anchor = 0, .focusOnClick = false},
        {.kind = ControlKind::BevelButton, .name = "addFileButton", .text = "ファイル追加", .left = 180, .top = 11,
            .width = 87, .height = 22, .faces = Faces::Label, .pixelSize = 13, .anchor = 0, .focusOnClick = false},
        {.kind = ControlKind::BevelButton, .name = "addFolderButton", .text = "フォルダ追加", .left = 266,
            .top = 11, .width = 87, .height = 22, .faces = Faces::Label, .pixelSize = 13, .anchor = 0,
            .focusOnClick = false},
        {.kind = ControlKind::BevelButton, .name = "addDictButton", .text = "辞書追加", .left = 94, .top = 11,
            .width = 87, .height = 22, .faces = Faces::Label, .pixelSize = 13, .anchor = 0, .focusOnClick = false},
    };
    return table;
}
// clang-format on

QVariant pictureOf(RowPicture picture)
{
    switch (picture) {
    case RowPicture::Dictionary: return QIcon(dictIcon());
    case RowPicture::File: return QIcon(proofwait());
    case RowPicture::Folder: return QIcon(folder());
    case RowPicture::None: break;
    }
    return {};
}

// Where the list's rows stand in its viewport.
ListGeometry geometryOf(const QTreeView* list)
{
    ListGeometry g;
    // A view with no model counts as empty.
    g.rowCount = list->model() ? list->model()->rowCount() : 0;
    // The point (1, 1) hits the row at the top of the viewport. When that row is scrolled partly
    // out of view, its rectangle's top is negative.
    const QModelIndex first = list->indexAt(QPoint(1, 1));
    if (first.isValid()) {
        const QRect r = list->visualRect(first);
        g.firstVisibleRow = first.row();
        g.firstVisibleTop = r.top();
        g.rowHeight = r.height();
    } else if (g.rowCount > 0) {
        const QRect r = list->visualRect(list->model()->index(0, 0));
        g.firstVisibleTop = r.top();
        g.rowHeight = r.height();
    }
    return g;
}

// The key a list was given, as the character it types; Backspace is code 8.
std::string keyText(const QKeyEvent& e)
{
    if (e.key() == Qt::Key_Backspace)
        return std::string(1, '\b');
    // Keys that type nothing give an empty string here.
    return e.text().toStdString();
}

} // namespace

std::vector<int> selectedRows(const QTreeView* list)
{
    std::vector<int> rows;
    if (!list || !list->selectionModel())
        return rows;
    for (const QModelIndex& i : list->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // Sorted so that callers get the rows top to bottom.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// workspace_ is made in the initializer, before buildWindow hands its two list models to the
// views.
workSpace::workSpace() : WorkspaceWindow("workSpace"), workspace_(std::make_unique<Workspace>(shell()))
{
    buildWindow();
    bindHandlers();
    Event_Open();
    Show();
}

workSpace::~workSpace()
{
    // The models go with this object; views that outlive it show nothing.
    for (QTreeView* list : {dicListBox_.data(), fileListBox_.data()})
        if (list)
            list->setModel(nullptr);
}

void workSpace::buildWindow()
{
    Shell& a = shell();
    // The title set here is a placeholder; Event_Open sets the real one from workspace_.
    auto* window = new QMainWindow;
    window->setWindowTitle(QStringLiteral("新規ワークスペース"));
    a.MenuBar().attachTo(window->menuBar());
    content_ = new QWidget(window);
    content_->setObjectName(QStringLiteral("content"));
    window->setCentralWidget(content_);
    // bindControl finds each widget by the name given in the table, so these names must match
    // those entries.
    buildControls(content_, workspaceControls());
    dicListBox_ = bindControl<QTreeView>(content_, "dicListBox");
    fileListBox_ = bindControl<QTreeView>(content_, "fileListBox");
    doProofButton_ = bindControl<QToolButton>(content_, "doProofButton");
    addDictButton_ = bindControl<QToolButton>(content_, "addDictButton");
    addFileButton_ = bindControl<QToolButton>(content_, "addFileButton");
    addFolderButton_ = bindControl<QToolButton>(content_, "addFolderButton");

    for (auto [list, model] : {std::pair{dicListBox_.data(), &workspace_->dicList()},
             std::pair{fileListBox_.data(), &workspace_->fileList()}}) {
        model->setPictureProvider(pictureOf);
        list->setModel(model);
        // With single selection, Backspace passes removalWalk at most one row, and with exactly
        // one row that row is the one removed.
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->header()->setSectionsMovable(false);
        list->header()->setStretchLastSection(false);
        // With the last section not stretching, column 0 takes the width, and the file list's
        // hidden path column takes none of it.
        list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        // Rows are reordered by dragging inside the list; nothing else takes
        // them (the drag's data is the list's own).
        list->setDragEnabled(true);
        list->setDragDropMode(QAbstractItemView::DragDrop);
        // acceptDrops switches this to a copy when the drag comes from anywhere else.
        list->setDefaultDropAction(Qt::MoveAction);
    }
    // The path column is the list's own; it is never shown.
    fileListBox_->header()->setSectionHidden(1, true);

    setWidget(window);
    if (window->layout())
        window->layout()->activate();
    // The menu bar's height is added so that the content area keeps the design size.
    const int bar = menuBarHeight();
    window->setMinimumSize(designSize().width(), designSize().height() + bar);
    window->setMaximumSize(32000, 32000);
    window->resize(designSize().width(), designSize().height() + bar);
    // Each resize of the content area places the controls again from the same table.
    onEvent(content_, QEvent::Resize, [this](QEvent*) {
        layoutControls(content_, workspaceControls(), designSize());
        return false;
    });
}

void workSpace::bindHandlers()
{
    onEvent(dicListBox_, QEvent::KeyPress, [this](QEvent* e) {
        dicListBox_KeyDown(keyText(*static_cast<QKeyEvent*>(e)));
        return false;
    });
    onEvent(fileListBox_, QEvent::KeyPress, [this](QEvent* e) {
        fileListBox_KeyDown(keyText(*static_cast<QKeyEvent*>(e)));
        return false;
    });
    acceptDrops(dicListBox_, workspace_->dicList(), &workSpace::dicListBox_DropObject);
    acceptDrops(fileListBox_, workspace_->fileList(), &workSpace::fileListBox_DropObject);
    // This connection must follow setModel in buildWindow, because setting a model replaces the
    // view's selection model. Only the file list follows its selection, for the path tooltip.
    QObject::connect(fileListBox_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { guarded([this] { fileListBox_Change(); }); });
    const std::pair<QToolButton*, void (workSpace::*)()> actions[] = {
        {doProofButton_, &workSpace::doProofButton_Action},
        {addFileButton_, &workSpace::addFileButton_Action},
        {addFolderButton_, &workSpace::addFolderButton_Action},
        {addDictButton_, &workSpace::addDictButton_Action},
    };
    for (const auto& entry : actions) {
        const auto action = entry.second;
        // action is captured by value; the inner lambda captures by reference and runs within this
        // call only.
        QObject::connect(
            entry.first, &QToolButton::clicked, this, [this, action] { guarded([&] { (this->*action)(); }); });
    }

    bindMenuHandler("winclose", [this](int) { return _winclose_Action(); });
    bindMenuHandler("addFile", [this](int) { return _addFile_Action(); });
    bindMenuHandler("addFolder", [this](int) { return _addFolder_Action(); });
    bindMenuHandler("addDictionary", [this](int) { return _addDictionary_Action(); });
    bindMenuHandler("fileSave", [this](int) { return _fileSave_Action(); });
    // Cmd+R reaches this handler only while a workspace is the front window.
    bindMenuHandler("doProofread", [this](int) { return _doProofread_Action(); });
}

// The drag events of a list reach its viewport, and its heading's; both are
// answered here, so the view's own placing of dropped rows never runs.
void workSpace::acceptDrops(
    QTreeView* list, WorkspaceListModel& model, void (workSpace::*handler)(const QMimeData&, const QPoint&, bool))
{
    // The model decides which drags the list takes. The handler learns whether the drag came from
    // this very view, and drop() uses that to decide whether a payload drop also removes the
    // source rows.
    takeListDrops(
        list, {list->viewport(), list->header()->viewport()},
        [list, &model](QDropEvent& drag) {
            if (!model.acceptsDrop(*drag.mimeData()))
                return false;
            drag.setDropAction(drag.source() == list ? Qt::MoveAction : Qt::CopyAction);
            return true;
        },
        [this, list, handler](
            const QDropEvent& drop, QPoint at) { (this->*handler)(*drop.mimeData(), at, drop.source() == list); });
}

void workSpace::Event_Open()
{
    Shell& a = shell();
    setModified(false);
    std::vector<std::string> listed;
    // The titles of the workspace windows so far go to the untitled numbering.
    for (size_t i = 0; i < a.workSpaceWin.size(); ++i)
        listed.push_back(a.workSpaceWin[i]->Title());
    const FolderItem file = a.openFolderItem;
    if (!file) {
        workspace_->openUntitled(listed);
        setTitle(workspace_->title());
    } else {
        Workspace::Opened opened = workspace_->openFile(file, listed);
        // Closing returns before followPassState, so a window whose file could not be read starts
        // nothing.
        if (opened.readFailed) {
            // The message has told it: no window opens, for a workspace the
            // user did not ask for.
            Close();
            return;
        }
        setTitle(workspace_->title());
        workSpaceItem = workspace_->workSpaceItem();
        setFileStamp(workspace_->fileStamp());
        // tieToFile and the stored frame apply only when the open left the workspace with a file.
        if (workSpaceItem) {
            tieToFile(workSpaceItem);
            if (opened.frame)
                applyWorkspaceFrame(*opened.frame);
        }
        // The file's own start goes through takeStart, like the button, so a start that waits is
        // made again later.
        if (opened.start)
            takeStart(*opened.start);
    }
    // Opening leaves the workspace unmodified, also after reading and after
    // an automatic start.
    setModified(false);
    followPassState();
}

void workSpace::followPassState()
{
    // The button is off while a pass runs; Event_EnableMenuItems does the same for the menu
    // command.
    const bool working = shell().isWorking;
    if (doProofButton_)
        doProofButton_->setEnabled(!working);
    // Files others queued meanwhile go first, in a pass of their own.
    if (!startWaits_ || working || !shell().dropItem.empty())
        return;
    // Made from the event loop: the refresh that tells of the end may come
    // from the last steps of the pass, where nothing may yield.
    QTimer::singleShot(0, this, [this] {
        // The state is checked again when the timer fires, since a pass may have begun or the
        // window may have closed since it was set.
        guarded([this] {
            if (startWaits_ && !shell().isWorking && isOpen())
                doProof();
        });
    });
}

void workSpace::Event_EnableMenuItems()
{
    winclose().setEnabled(true);
    fileSave().setEnabled(true);
    // Matches the button: no new start from the menu while a pass runs.
    doProofread().setEnabled(!shell().isWorking);
    addDictionary().setEnabled(true);
    addFile().setEnabled(true);
    addFolder().setEnabled(true);
}

bool workSpace::removeSelectedRows(QTreeView* list, WorkspaceListModel& model, const std::string& key)
{
    // Only Backspace edits the list; every key returns false.
    if (key != std::string(1, '\b'))
        return false;
    try {
        // removeSelected yields per step, so other events run while rows go. The selection and the
        // current index are cleared afterwards, because the row numbers they held have shifted.
        // The window is marked modified after any Backspace that did not throw, also with nothing
        // selected.
        model.removeSelected(selectedRows(list));
        list->selectionModel()->clearSelection();
        list->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        setModified(true);
    } catch (const std::exception&) {
        // The removal stops where it failed; the rows removed stay removed.
    }
    return false;
}

bool workSpace::dicListBox_KeyDown(const std::string& key)
{
    return removeSelectedRows(dicListBox_, workspace_->dicList(), key);
}

bool workSpace::fileListBox_KeyDown(const std::string& key)
{
    // The tooltip is refreshed after every key, since the key may have moved or removed the
    // selected row.
    removeSelectedRows(fileListBox_, workspace_->fileList(), key);
    fileListBox_Change();
    return false;
}

void workSpace::dropOnList(
    QTreeView* list, WorkspaceListModel& model, const QMimeData& data, const QPoint& position, bool fromThisList)
{
    // The row comes from the pointer's height and where the rows stand now. The selected rows go
    // along so that a move within this list can remove its source rows.
    const int row = dropRow(position.y(), geometryOf(list));
    const WorkspaceListModel::DropOutcome outcome = model.drop(data, row, fromThisList, selectedRows(list), shell());
    if (outcome.accepted)
        setModified(true);
}

void workSpace::dicListBox_DropObject(const QMimeData& data, const QPoint& position, bool fromThisList)
{
    dropOnList(dicListBox_, workspace_->dicList(), data, position, fromThisList);
}

void workSpace::fileListBox_DropObject(const QMimeData& data, const QPoint& position, bool fromThisList)
{
    dropOnList(fileListBox_, workspace_->fileList(), data, position, fromThisList);
    // A drop can remove or shift the selected row, so its path tooltip is refreshed.
    fileListBox_Change();
}

void workSpace::fileListBox_Change()
{
    const std::vector<int> rows = selectedRows(fileListBox_);
    QString tag;
    // The bound check keeps a selection naming a row past the list's end from being read. An empty
    // tag clears the tooltip.
    if (!rows.empty() && rows.front() < workspace_->fileList().count())
        tag = QFile::decodeName(QByteArray::fromStdString(workspace_->fileList().row(rows.front()).path));
    fileListBox_->setToolTip(tag);
    // Hovering over rows reaches the viewport, so the tooltip is set there as well as on the view.
    fileListBox_->viewport()->setToolTip(tag);
}

void workSpace::doProofButton_Action()
{
    doProof();
}

void workSpace::addFileButton_Action()
{
    addFileToList();
}

void workSpace::addFolderButton_Action()
{
    addFolderToList();
}

void workSpace::addDictButton_Action()
{
    addDicToList();
}

bool workSpace::_winclose_Action()
{
    Close();
    return false;
}

bool workSpace::_addFile_Action()
{
    addFileToList();
    return false;
}

bool workSpace::_addFolder_Action()
{
    addFolderToList();
    return false;
}

bool workSpace::_addDictionary_Action()
{
    addDicToList();
    return false;
}

bool workSpace::_fileSave_Action()
{
    saveCommand();
    return false;
}

bool workSpace::_doProofread_Action()
{
    doProof();
    return false;
}

void workSpace::addFileToList()
{
    if (workspace_->addFileToList())
        setModified(true);
}

void workSpace::addFolderToList()
{
    if (workspace_->addFolderToList())
        setModified(true);
}

void workSpace::addDicToList()
{
    if (workspace_->addDicToList())
        setModified(true);
}

bool workSpace::doWorkSave()
{
    // An untitled workspace is saved where the save dialog says, which asks
    // itself before it replaces a file.
    if (workSpaceItem && !mayWriteOver(workSpaceItem, "ワークスペース \"" + workSpaceItem.DisplayName() + "\""))
        return false;
    // The window's content frame is written with the lists, so reopening the file restores it.
    if (!workspace_->save(workspaceFrame()))
        return false;
    // The stamp is taken from the file just written.
    setFileStamp(workspace_->fileStamp());
    // The file and the title change only with a save that went through.
    workSpaceItem = workspace_->workSpaceItem();
    setTitle(workspace_->title());
    return true;
}

void workSpace::doProof()
{
    takeStart(workspace_->doProof());
}

void workSpace::takeStart(const PassStart& start)
{
    // startWaits_ is what followPassState reads to make the start again. EnableMenuItems then
    // updates the menu items such as doProofread across the program.
    lastStart_ = start;
    startWaits_ = start.waits;
    shell().EnableMenuItems();
}

FrameBounds workSpace::workspaceFrame() const
{
    return contentFrame();
}

void workSpace::applyWorkspaceFrame(const FrameBounds& frame)
{
    applyContentFrame(frame, designSize());
}

void registerWorkspaceWindow()
{
    // The factory is registered under "workSpace", the same name the constructor gives
    // WorkspaceWindow.
    registerWindowFactory("workSpace", [] { return openWindow<workSpace>(); });
}

} // namespace tv
