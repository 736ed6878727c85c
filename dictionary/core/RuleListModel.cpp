/*
 * Keeps the dictionary rules in a vector, with a parallel vector of per-row editable bits, and
 * shows them to Qt views as a four-column table. Every structural change (reset, insert, remove,
 * move) alters both vectors between Qt's begin and end notifications, so the two keep one length
 * and one row order. Cell changes go through setCell, which refuses undecoded rows and signals
 * only real changes. Drag data is built from payloadTitle_ and the dragged rows by the RuleDrag
 * functions; drops are refused here and left to the view.
 */
#include "dictionary/core/RuleListModel.h"

#include <QMimeData>

#include <algorithm>
#include <set>
#include <utility>

#include "dictionary/core/RuleDrag.h"
#include "dictionary/core/RuleFields.h"
#include "platform/core/Errors.h"

namespace tv {

DictionaryRule newDictionaryRule()
{
    // Options start as RuleOptions::newRule; the other three texts start empty.
    return {{}, {}, std::string(RuleOptions::newRule), {}};
}

RuleListModel::RuleListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

bool RuleListModel::validCell(int row, int column) const
{
    // The row must lie inside the rule list and the column within 0 to 3. cell, setCell and data
    // all check with this first.
    return row >= 0 && row < ruleCount() && column >= 0 && column < ruleColumnCount;
}

const DictionaryRule& RuleListModel::rule(int row) const
{
    // Unlike data, which answers an empty value, a bad row throws here.
    if (row < 0 || row >= ruleCount())
        throw OutOfBoundsException("no rule at row " + std::to_string(row));
    return rules_[size_t(row)];
}

const std::string& RuleListModel::cell(int row, int column) const
{
    if (!validCell(row, column))
        throw OutOfBoundsException("no cell at " + std::to_string(row) + "," + std::to_string(column));
    const DictionaryRule& r = rules_[size_t(row)];
    // Any column past the options column gives the comment; validCell has already kept the column
    // within 0 to 3.
    switch (column) {
    case SearchColumn: return r.search;
    case ReplacementColumn: return r.replacement;
    case OptionsColumn: return r.options;
    default: return r.comment;
    }
}

std::string& RuleListModel::cellRef(int row, int column)
{
    // This reuses the const lookup with its bounds check. The object is non-const in this call, so
    // the reference may be written.
    return const_cast<std::string&>(std::as_const(*this).cell(row, column));
}

bool RuleListModel::setCell(int row, int column, std::string stored)
{
    // A row kept as undecoded bytes is never changed, so saving writes its line back as it was
    // read.
    if (!validCell(row, column) || isUndecoded(row))
        return false;
    std::string& c = cellRef(row, column);
    // Equal bytes still answer true, but emit no dataChanged.
    if (c == stored)
        return true;
    c = std::move(stored);
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
    return true;
}

bool RuleListModel::isUndecoded(int row) const
{
    // A row out of range answers false rather than throwing.
    return row >= 0 && row < ruleCount() && rules_[size_t(row)].undecodedLine.has_value();
}

void RuleListModel::setRules(std::vector<DictionaryRule> rules)
{
    beginResetModel();
    rules_ = std::move(rules);
    // editable_ is rebuilt to the new length with every cell normal, in step with rules_.
    editable_.assign(rules_.size(), 0);
    endResetModel();
}

void RuleListModel::insertRules(int row, std::vector<DictionaryRule> rules)
{
    // An empty list does nothing, as an insertion must cover at least one row.
    if (rules.empty())
        return;
    // Example: with 5 rules, row 9 becomes 5 (an append) and row -2 becomes 0.
    row = std::clamp(row, 0, ruleCount());
    const int count = int(rules.size());
    beginInsertRows({}, row, row + count - 1);
    rules_.insert(rules_.begin() + row, std::make_move_iterator(rules.begin()), std::make_move_iterator(rules.end()));
    // The new rows get editable bits 0 at the same index, keeping editable_ aligned with rules_.
    editable_.insert(editable_.begin() + row, size_t(count), 0);
    endInsertRows();
}

int RuleListModel::appendRule(DictionaryRule rule)
{
    const int row = ruleCount();
    std::vector<DictionaryRule> one;
    one.push_back(std::move(rule));
    insertRules(row, std::move(one));
    return row;
}

bool RuleListModel::removeRules(int row, int count)
{
    // The whole range must exist; a range that is only partly there removes nothing.
    if (row < 0 || count < 1 || row + count > ruleCount())
        return false;
    beginRemoveRows({}, row, row + count - 1);
    rules_.erase(rules_.begin() + row, rules_.begin() + row + count);
    editable_.erase(editable_.begin() + row, editable_.begin() + row + count);
    endRemoveRows();
    return true;
}

bool RuleListModel::moveRules(int row, int count, int destination)
{
    if (row < 0 || count < 1 || row + count > ruleCount() || destination < 0 || destination > ruleCount())
        return false;
    // Onto itself or just below itself: no move (and Qt refuses it).
    if (destination >= row && destination <= row + count)
        return false;
    // destination is numbered as before the move, as beginMoveRows expects.
    beginMoveRows({}, row, row + count - 1, {}, destination);
    auto first = rules_.begin() + row;
    auto last = first + count;
    auto efirst = editable_.begin() + row;
    auto elast = efirst + count;
    // Moving up rotates the block to the front of [destination, last); moving down rotates [first,
    // destination) so the block ends just before destination. Example: with rows 0 to 4, moving
    // row 1 before row 4 rotates rows 1 to 3 into the order 0,2,3,1,4.
    if (destination < row) {
        std::rotate(rules_.begin() + destination, first, last);
        std::rotate(editable_.begin() + destination, efirst, elast);
    } else {
        std::rotate(first, last, rules_.begin() + destination);
        std::rotate(efirst, elast, editable_.begin() + destination);
    }
    endMoveRows();
    return true;
}

bool RuleListModel::isCellEditable(int row, int column) const
{
    if (row < 0 || row >= ruleCount() || (column != SearchColumn && column != ReplacementColumn))
        return false;
    // The column is 0 or 1 here, so the bit tested is bit 0 or bit 1 of the row's byte.
    return editable_[size_t(row)] & (1u << column);
}

bool RuleListModel::setCellEditable(int row, int column, bool editable)
{
    if (row < 0 || row >= ruleCount() || (column != SearchColumn && column != ReplacementColumn))
        return false;
    // An undecoded row may have a cell made normal, but never editable.
    if (editable && isUndecoded(row))
        return false;
    const uint8_t bit = uint8_t(1u << column);
    const uint8_t before = editable_[size_t(row)];
    editable_[size_t(row)] = editable ? uint8_t(before | bit) : uint8_t(before & ~bit);
    // dataChanged is emitted only when the bit really changed. Its empty role list tells views
    // that anything about the cell, its flags included, may differ.
    if (editable_[size_t(row)] != before) {
        const QModelIndex i = index(row, column);
        emit dataChanged(i, i, {});
    }
    return true;
}

void RuleListModel::setRowNormal(int row)
{
    // For a row out of range, both calls answer false and change nothing.
    setCellEditable(row, SearchColumn, false);
    setCellEditable(row, ReplacementColumn, false);
}

int RuleListModel::rowCount(const QModelIndex& parent) const
{
    // As a flat table, only the invisible root has children.
    return parent.isValid() ? 0 : ruleCount();
}

int RuleListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ruleColumnCount;
}

QVariant RuleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !validCell(index.row(), index.column()))
        return {};
    const std::string& c = cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    // Display and edit both show the cell as shownFieldText gives it; StoredRole gives the raw
    // bytes.
    case Qt::EditRole: return shownFieldText(c);
    case StoredRole: return QByteArray(c.data(), qsizetype(c.size()));
    case UndecodedRole: return isUndecoded(index.row());
    case Qt::ToolTipRole:
        if (isUndecoded(index.row()))
            return QStringLiteral("文字コードを変換できない行です。保存すると元のまま書き戻されます。");
        return {};
    default: return {};
    }
}

bool RuleListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !validCell(index.row(), index.column()))
        return false;
    const int row = index.row();
    const int column = index.column();
    // StoredRole writes any column as is, through setCell, and raises no cellEdited.
    if (role == StoredRole) {
        const QByteArray bytes = value.toByteArray();
        return setCell(row, column, std::string(bytes.constData(), size_t(bytes.size())));
    }
    // Text from the in-place editor reaches only the search and replacement columns.
    if (role != Qt::EditRole || (column != SearchColumn && column != ReplacementColumn))
        return false;
    // The editor's text goes in through storedFieldText. cellEdited follows whatever setCell
    // answered.
    setCell(row, column, storedFieldText(value.toString()));
    emit cellEdited(row, column);
    return true;
}

QVariant RuleListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SearchColumn: return QStringLiteral("検索文字列");
    case ReplacementColumn: return QStringLiteral("置換文字列");
    case OptionsColumn:
    // The hidden options and comment columns get an empty heading rather than none.
    case CommentColumn: return QString();
    default: return {};
    }
}

Qt::ItemFlags RuleListModel::flags(const QModelIndex& index) const
{
    // The invalid index, the space below the rows, still takes drops, so a drop past the last row
    // is allowed.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemNeverHasChildren;
    // Undecoded rows stay selectable but cannot start a drag.
    if (!isUndecoded(index.row()))
        f |= Qt::ItemIsDragEnabled;
    if (isCellEditable(index.row(), index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool RuleListModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > ruleCount() || count < 1)
        return false;
    // Each inserted row is a copy of newDictionaryRule, and all of them go in as one insertion.
    insertRules(row, std::vector<DictionaryRule>(size_t(count), newDictionaryRule()));
    return true;
}

bool RuleListModel::removeRows(int row, int count, const QModelIndex& parent)
{
    return !parent.isValid() && removeRules(row, count);
}

bool RuleListModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
    const QModelIndex& destinationParent, int destinationChild)
{
    return !sourceParent.isValid() && !destinationParent.isValid() && moveRules(sourceRow, count, destinationChild);
}

QStringList RuleListModel::mimeTypes() const
{
    return {QString::fromLatin1(wordMimeType.data(), qsizetype(wordMimeType.size()))};
}

QMimeData* RuleListModel::mimeData(const QModelIndexList& indexes) const
{
    std::set<int> rows;
    for (const QModelIndex& i : indexes) {
        // The set merges the several column indexes of one row and orders the rows ascending.
        if (i.isValid() && i.row() < ruleCount())
            rows.insert(i.row());
    }
    std::vector<DictionaryRule> dragged;
    // Undecoded rows are left out, so the payload may carry fewer rules than there are rows, or
    // none.
    for (int r : rows)
        if (!isUndecoded(r))
            dragged.push_back(rules_[size_t(r)]);
    return makeWordMimeData(encodeWordPayload(payloadTitle_, dragged));
}

bool RuleListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex&) const
{
    // Any data carrying the word format may be dropped, whether from this list or another.
    return wordPayload(data).has_value();
}

bool RuleListModel::dropMimeData(const QMimeData*, Qt::DropAction, int, int, const QModelIndex&)
{
    // The list carries out drops itself, at the row its geometry gives.
    return false;
}

Qt::DropActions RuleListModel::supportedDragActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions RuleListModel::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

int makeCellEditableAt(RuleListModel& model, int lastInlineCell, int selectedRow, double x, double listWidth)
{
    // A lastInlineCell beyond the rule count is skipped rather than made normal.
    if (lastInlineCell >= 0 && lastInlineCell < model.ruleCount())
        model.setRowNormal(lastInlineCell);
    if (selectedRow < 0 || selectedRow >= model.ruleCount())
        return -1;
    // The column comes from inPlaceEditColumn on the pointer's x over the list width.
    // setCellEditable refuses an undecoded row, yet the selected row is still answered.
    model.setCellEditable(selectedRow, inPlaceEditColumn(x, listWidth), true);
    return selectedRow;
}

} // namespace tv
