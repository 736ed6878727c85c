/*
 * A Qt table model for one workspace list, dictionaries or files, that keeps its rows in a vector
 * and reports every change through Qt's begin and end calls so that attached views follow.
 * mimeData puts the dragged row numbers behind this model's own drag token, which lets acceptsDrop
 * take a reordering drag only from the list it came from. drop, called by the caller with the
 * selection and the AppState, sorts data into a reorder, a payload of rows from another window, or
 * desktop items, and then reports refused entries and dictionaries outside their folder.
 * dropMimeData always refuses, so Qt's own drop path never changes rows.
 */
#include "workspace/core/WorkspaceList.h"

#include "platform/core/Errors.h"
#include "platform/core/FileTypes.h"
#include "platform/core/Thread.h"
#include "workspace/core/WorkspaceDrops.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <set>

namespace tv {

namespace {

QByteArray bytesOf(const std::string& s)
{
    // The explicit size keeps any NUL bytes and does not rely on a terminator.
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string stringOf(const QByteArray& b)
{
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

std::string makeDragToken()
{
    // Process id plus a serial shared by all models gives each model in the process its own token,
    // and a token that differs from one made by another process.
    static std::atomic<unsigned> serial{0};
    return std::to_string(QCoreApplication::applicationPid()) + ":" + std::to_string(++serial);
}

// The sorted, distinct rows of a selection that are rows of a list of n.
std::vector<int> validRows(const std::vector<int>& rows, int n)
{
    // The set sorts the rows and drops duplicates and rows out of range: {4, 1, 4, 9} with n 5
    // gives {1, 4}.
    std::set<int> s;
    for (int r : rows)
        if (r >= 0 && r < n)
            s.insert(r);
    return {s.begin(), s.end()};
}

// What a refusal names: the part that cannot be stored, the name first.
std::string refusedText(const WorkspaceRow& row)
{
    return isStorableText(row.name) ? row.path : row.name;
}

} // namespace

std::vector<int> removalWalk(int rowCount, const std::vector<int>& selected)
{
    std::vector<int> rows = validRows(selected, rowCount);
    // A single row needs no walk.
    if (rows.size() == 1)
        return rows;
    std::vector<bool> isSelected(static_cast<size_t>(std::max(rowCount, 0)), false);
    for (int r : rows)
        isSelected[static_cast<size_t>(r)] = true;
    std::vector<int> removed;
    int index = 0;
    // Each index recorded is the row's position once the earlier rows are gone, so removing them
    // in order is right: selected {1, 3} of 5 gives {1, 2}.
    while (index < static_cast<int>(isSelected.size())) {
        if (isSelected[static_cast<size_t>(index)]) {
            removed.push_back(index);
            // Erasing moves the following rows down one, so index is not advanced.
            isSelected.erase(isSelected.begin() + index);
        } else {
            ++index;
        }
    }
    return removed;
}

WorkspaceListModel::WorkspaceListModel(Kind kind, QObject* parent)
    : QAbstractTableModel(parent), kind_(kind), dragToken_(makeDragToken())
{
}

WorkspaceListModel::~WorkspaceListModel() = default;

QString WorkspaceListModel::heading() const
{
    return kind_ == Kind::Dictionaries ? QStringLiteral("校正に使う辞書")
                                       : QStringLiteral("校正待ちファイル／フォルダ");
}

const char* WorkspaceListModel::payloadMime() const
{
    return kind_ == Kind::Dictionaries ? kDictPayloadMime : kFilePayloadMime;
}

const WorkspaceRow& WorkspaceListModel::row(int index) const
{
    // An index out of range raises instead of reading past the vector.
    if (index < 0 || index >= count())
        throw OutOfBoundsException("no row " + std::to_string(index));
    return rows_[static_cast<size_t>(index)];
}

std::vector<std::string> WorkspaceListModel::names() const
{
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const WorkspaceRow& r : rows_)
        out.push_back(r.name);
    return out;
}

std::vector<std::string> WorkspaceListModel::paths() const
{
    std::vector<std::string> out;
    out.reserve(rows_.size());
    for (const WorkspaceRow& r : rows_)
        out.push_back(r.path);
    return out;
}

void WorkspaceListModel::setRows(std::vector<WorkspaceRow> rows)
{
    // A reset, since every row may change at once.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void WorkspaceListModel::appendRow(WorkspaceRow row)
{
    insertRowAt(count(), std::move(row));
}

void WorkspaceListModel::insertRowAt(int index, WorkspaceRow row)
{
    // index == count() is allowed and appends the row.
    if (index < 0 || index > count())
        throw OutOfBoundsException("no row " + std::to_string(index) + " to insert at");
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(rows_.begin() + index, std::move(row));
    endInsertRows();
}

void WorkspaceListModel::removeRowAt(int index)
{
    if (index < 0 || index >= count())
        throw OutOfBoundsException("no row " + std::to_string(index) + " to remove");
    beginRemoveRows(QModelIndex(), index, index);
    rows_.erase(rows_.begin() + index);
    endRemoveRows();
}

int WorkspaceListModel::removeSelected(const std::vector<int>& selected)
{
    // The rows are removed one at a time at the walk's positions, each valid against the list as
    // it stands by then.
    const std::vector<int> order = removalWalk(count(), selected);
    for (int index : order) {
        removeRowAt(index);
        yieldToOthers();
    }
    return static_cast<int>(order.size());
}

int WorkspaceListModel::moveRowsTo(const std::vector<int>& rows, int dropRow)
{
    const std::vector<int> moving = validRows(rows, count());
    dropRow = std::clamp(dropRow, 0, count());
    int target = dropRow;
    // The target drops by one for each moving row above dropRow: rows 1 and 2 dropped at 5 land at
    // 3. It is returned even when nothing moves.
    for (int r : moving)
        if (r < dropRow)
            --target;
    if (moving.empty())
        return target;
    std::vector<WorkspaceRow> carried;
    carried.reserve(moving.size());
    // Removing from the highest row down keeps the lower indexes valid, and inserting each at the
    // front keeps carried in list order.
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
        const int r = *it;
        carried.insert(carried.begin(), std::move(rows_[static_cast<size_t>(r)]));
        beginRemoveRows(QModelIndex(), r, r);
        rows_.erase(rows_.begin() + r);
        endRemoveRows();
    }
    // For example, two rows at target 3 fill rows 3 to 4.
    const int last = target + static_cast<int>(carried.size()) - 1;
    beginInsertRows(QModelIndex(), target, last);
    rows_.insert(
        rows_.begin() + target, std::make_move_iterator(carried.begin()), std::make_move_iterator(carried.end()));
    endInsertRows();
    return target;
}

void WorkspaceListModel::setPictureProvider(PictureProvider provider)
{
    pictures_ = std::move(provider);
    // Existing rows are refreshed so views ask again for their pictures.
    if (!rows_.empty())
        emit dataChanged(index(0, 0), index(count() - 1, 0), {Qt::DecorationRole});
}

bool WorkspaceListModel::isOwnRowDrag(const QMimeData& data) const
{
    if (!data.hasFormat(QString::fromLatin1(kListRowsMime)))
        return false;
    const std::string bytes = stringOf(data.data(QString::fromLatin1(kListRowsMime)));
    // The field before the first CR is the token; with no CR the whole text is compared.
    return bytes.substr(0, bytes.find('\r')) == dragToken_;
}

std::vector<int> WorkspaceListModel::draggedRows(const QMimeData& data) const
{
    const Payload p = decodePayload(stringOf(data.data(QString::fromLatin1(kListRowsMime))));
    std::vector<int> rows;
    for (const std::string& e : p.entries) {
        bool ok = false;
        // Entries that are not integers are skipped; rows out of range are left to validRows.
        const int r = QByteArray::fromStdString(e).toInt(&ok);
        if (ok)
            rows.push_back(r);
    }
    return rows;
}

bool WorkspaceListModel::takesDesktopItem(const FolderItem& item) const
{
    // The file list takes any existing item here; the input filter is applied in dropDesktopItems.
    if (!item.Exists())
        return false;
    if (kind_ == Kind::Dictionaries)
        return FileTypes::accepts(FileTypes::pDict().Name, item);
    return true;
}

bool WorkspaceListModel::acceptsDrop(const QMimeData& data) const
{
    // A row drag is judged by its token alone, even when other formats come with it, so another
    // list's row drag is refused.
    if (data.hasFormat(QString::fromLatin1(kListRowsMime)))
        return isOwnRowDrag(data);
    // Only the payload of this list's own kind is taken: a dictionary list ignores a file payload.
    if (data.hasFormat(QString::fromLatin1(payloadMime())))
        return true;
    if (data.hasFormat(QString::fromLatin1(kUriListMime))) {
        // The list is accepted when at least one item in it can be taken.
        for (const FolderItem& item : localItemsOfUriList(stringOf(data.data(QString::fromLatin1(kUriListMime)))))
            if (takesDesktopItem(item))
                return true;
    }
    return false;
}

WorkspaceListModel::DropOutcome WorkspaceListModel::drop(
    const QMimeData& data, int dropRow, bool fromThisList, const std::vector<int>& selected, AppState& app)
{
    DropOutcome outcome;
    if (!acceptsDrop(data))
        return outcome;
    outcome.accepted = true;
    dropRow = std::clamp(dropRow, 0, count());
    if (data.hasFormat(QString::fromLatin1(kListRowsMime))) {
        const std::vector<int> rows = validRows(draggedRows(data), count());
        moveRowsTo(rows, dropRow);
        // moved counts only the rows that were valid rows of this list.
        outcome.moved = static_cast<int>(rows.size());
    } else if (data.hasFormat(QString::fromLatin1(payloadMime()))) {
        dropPayload(stringOf(data.data(QString::fromLatin1(payloadMime()))), dropRow, fromThisList, selected, outcome);
    } else {
        dropDesktopItems(stringOf(data.data(QString::fromLatin1(kUriListMime))), dropRow, app, outcome);
    }
    // Refused and outside entries are collected over the whole drop and reported together here.
    reportUnstorable(outcome.refused);
    reportDictionariesOutside(outcome.outside);
    return outcome;
}

void WorkspaceListModel::dropPayload(
    const std::string& bytes, int dropRow, bool fromThisList, const std::vector<int>& selected, DropOutcome& outcome)
{
    const Payload payload = decodePayload(bytes);
    // The sources are positions in the list as it was before any entry is inserted.
    const std::vector<int> sources = validRows(selected, count());
    int at = dropRow;
    for (const std::string& entry : payload.entries) {
        WorkspaceRow row;
        if (kind_ == Kind::Dictionaries) {
            row = dictionaryRow(entry);
        } else {
            FileEntry e = splitFileEntry(entry);
            row = rowFromEntry(std::move(e.name), std::move(e.path));
        }
        if (!isStorableRow(row)) {
            outcome.refused.push_back(refusedText(row));
        } else {
            // Accepted entries go in one after another from dropRow in payload order, and a
            // refused entry leaves no gap.
            insertRowAt(at++, std::move(row));
            ++outcome.added;
        }
        yieldToOthers();
    }
    // A copy unless the drag started here; and a move that could not carry
    // every entry keeps its sources rather than lose them.
    if (!fromThisList || !outcome.refused.empty())
        return;
    // A move: the source rows are the rows still selected, each shifted by
    // the rows inserted before it.
    std::vector<int> shifted;
    for (int s : sources)
        shifted.push_back(s >= dropRow ? s + outcome.added : s);
    // More than two fields means more than one entry, so the whole selection is removed; with one
    // entry only the first source row goes.
    if (payload.fieldCount > 2) {
        outcome.removed = removeSelected(shifted);
    } else if (!shifted.empty()) {
        removeRowAt(shifted.front());
        outcome.removed = 1;
    }
}

void WorkspaceListModel::dropDesktopItems(const std::string& uriList, int dropRow, AppState& app, DropOutcome& outcome)
{
    int at = dropRow;
    for (const FolderItem& item : localItemsOfUriList(uriList)) {
        // Items this list cannot take are passed over without a message.
        if (!takesDesktopItem(item)) {
            yieldToOthers();
            continue;
        }
        WorkspaceRow row;
        bool take = true;
        if (kind_ == Kind::Dictionaries && !isInDictionaryFolder(item)) {
            // A pass would not find it by its name.
            outcome.outside.push_back(item.path());
            yieldToOthers();
            continue;
        }
        // In the file list, an item passing the filter becomes a file row even if it is a folder;
        // a folder that fails it becomes a folder row, and any other item is dropped without a
        // message.
        if (kind_ == Kind::Dictionaries)
            row = dictionaryRow(item.DisplayName());
        else if (app.fileFilter(item))
            row = fileRow(item);
        else if (item.Directory())
            row = folderRow(item);
        else
            take = false;
        if (take) {
            if (!isStorableRow(row)) {
                outcome.refused.push_back(refusedText(row));
            } else if (kind_ == Kind::Dictionaries) {
                // Dictionaries go in at the drop row, while file rows are always appended,
                // wherever they were dropped.
                insertRowAt(at++, std::move(row));
                ++outcome.added;
            } else {
                appendRow(std::move(row));
                ++outcome.added;
            }
        }
        yieldToOthers();
    }
}

int WorkspaceListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no rows.
    return parent.isValid() ? 0 : count();
}

int WorkspaceListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // Dictionaries show a name only; file rows show a name and a path.
    return kind_ == Kind::Dictionaries ? 1 : 2;
}

QVariant WorkspaceListModel::data(const QModelIndex& index, int role) const
{
    // An index past the end yields no data, which guards against views asking while rows are being
    // removed.
    if (!index.isValid() || index.row() >= count())
        return {};
    const WorkspaceRow& r = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return QString::fromStdString(r.name);
        // Column 1 shows the path, its bytes decoded the way Qt decodes local file names.
        return QFile::decodeName(bytesOf(r.path));
    case Qt::DecorationRole:
        // A picture appears only in column 0, only with a provider set, and only for rows that
        // have one.
        if (index.column() == 0 && pictures_ && r.picture != RowPicture::None)
            return pictures_(r.picture);
        return {};
    case PathRole: return QFile::decodeName(bytesOf(r.path));
    case PictureRole: return static_cast<int>(r.picture);
    default: return {};
    }
}

QVariant WorkspaceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Only the first column has a heading; the others show an empty text.
    return section == 0 ? QVariant(heading()) : QVariant(QString());
}

Qt::ItemFlags WorkspaceListModel::flags(const QModelIndex& index) const
{
    // An invalid index is the space around the rows, which can only take drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList WorkspaceListModel::mimeTypes() const
{
    // These are the three formats acceptsDrop checks for.
    return {QString::fromLatin1(kListRowsMime), QString::fromLatin1(payloadMime()), QString::fromLatin1(kUriListMime)};
}

QMimeData* WorkspaceListModel::mimeData(const QModelIndexList& indexes) const
{
    std::vector<int> rows;
    for (const QModelIndex& i : indexes)
        if (i.isValid())
            rows.push_back(i.row());
    std::vector<std::string> entries;
    // Valid rows come out sorted and distinct, so the entries are ascending row numbers.
    for (int r : validRows(rows, count()))
        entries.push_back(std::to_string(r));
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kListRowsMime), bytesOf(encodePayload(dragToken_, entries)));
    return data;
}

bool WorkspaceListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    // A null data object is refused.
    return data && acceptsDrop(*data);
}

bool WorkspaceListModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    // Always false, so Qt's default drop inserts nothing; drops are carried out through drop().
    return false;
}

Qt::DropActions WorkspaceListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions WorkspaceListModel::supportedDragActions() const
{
    // Rows are only dragged to move them.
    return Qt::MoveAction;
}

} // namespace tv
