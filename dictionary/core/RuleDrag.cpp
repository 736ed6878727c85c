/*
 * Turns dragged rules into the "word" text, with lines joined by CR and fields by TAB, and back
 * again. It wraps that text in and out of QMimeData under wordMimeType, and plans and applies a
 * drop on a RuleListModel. A drag runs encodeWordPayload and then makeWordMimeData. A drop runs
 * wordPayload, dropRow for the row, planDrop and then applyDrop, on the same model whose selection
 * numbered the originals. yieldStep is called per rule while more than one is encoded, and per
 * decoded line or removed row.
 */
#include "dictionary/core/RuleDrag.h"

#include <QMimeData>

#include <algorithm>

#include "dictionary/core/RuleListModel.h"
#include "dictionary/core/StepYield.h"

namespace tv {

namespace {

QString mimeTypeName()
{
    // wordMimeType is a string_view, so its size goes along with its data rather than relying on a
    // terminator.
    return QString::fromLatin1(wordMimeType.data(), qsizetype(wordMimeType.size()));
}

// Fields 1 to 4 of a line split at TAB.
DictionaryRule ruleOfLine(std::string_view line)
{
    DictionaryRule rule;
    // Pointers in field order let one loop fill the four cells. For "a\tb" the loop sets search
    // "a" and replacement "b", then stops at the missing TAB and leaves options and comment empty.
    std::string* const cells[4] = {&rule.search, &rule.replacement, &rule.options, &rule.comment};
    size_t start = 0;
    for (int f = 0; f < 4; ++f) {
        const size_t tab = line.find('\t', start);
        *cells[f] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return rule;
}

} // namespace

std::string encodeWordPayload(std::string_view title, const std::vector<DictionaryRule>& rules)
{
    // The title comes first with no CR before it, and each rule adds a CR and then its line, so no
    // CR follows the last line. With no rules the payload is the title alone.
    std::string out(title);
    for (const DictionaryRule& r : rules) {
        out += '\r';
        out += r.search;
        out += '\t';
        out += r.replacement;
        out += '\t';
        out += r.options;
        out += '\t';
        out += r.comment;
        if (rules.size() > 1)
            yieldStep();
    }
    return out;
}

WordPayload decodeWordPayload(std::string_view payload)
{
    WordPayload result;
    // Everything before the first CR is the title. With no CR at all, end is npos, the title is
    // the whole payload and the loop adds no rule.
    size_t end = payload.find('\r');
    result.title = payload.substr(0, end);
    while (end != std::string_view::npos) {
        // Each pass takes the text between this CR and the next, so a CR at the very end gives one
        // more rule with all four texts empty.
        const size_t start = end + 1;
        end = payload.find('\r', start);
        result.rules.push_back(
            ruleOfLine(payload.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start)));
        yieldStep();
    }
    return result;
}

QMimeData* makeWordMimeData(std::string_view payload)
{
    auto* data = new QMimeData;
    data->setData(mimeTypeName(), QByteArray(payload.data(), qsizetype(payload.size())));
    return data;
}

std::optional<std::string> wordPayload(const QMimeData* data)
{
    if (!data || !data->hasFormat(mimeTypeName()))
        return std::nullopt;
    const QByteArray bytes = data->data(mimeTypeName());
    return std::string(bytes.constData(), size_t(bytes.size()));
}

std::vector<int> dragRows(int startRow, std::vector<int> selectedRows)
{
    // With exactly one selected row, the start row is used. With none the answer is empty; with
    // several, the rows are sorted and duplicates dropped.
    if (selectedRows.size() == 1)
        return {startRow};
    std::sort(selectedRows.begin(), selectedRows.end());
    selectedRows.erase(std::unique(selectedRows.begin(), selectedRows.end()), selectedRows.end());
    return selectedRows;
}

DropPlan planDrop(
    const std::optional<std::string>& payload, int targetRow, bool fromThisList, const std::vector<int>& selectedRows)
{
    DropPlan plan;
    if (!payload)
        return plan;
    plan.accepted = true;
    // A negative target becomes 0; a row past the end is left for insertRules to clamp.
    plan.insertRow = std::max(targetRow, 0);
    plan.rules = decodeWordPayload(*payload).rules;
    // A copy from another list, or a payload with no rules, removes nothing but is still accepted.
    if (!fromThisList || plan.rules.empty())
        return plan;
    const int inserted = int(plan.rules.size());
    for (int s : selectedRows) {
        if (s < 0)
            continue;
        // Rows at or after the insertion point shift down by the number inserted. Example: 2 rules
        // dropped at row 1 with row 3 selected remove row 5, while a selected row 0 stays 0.
        plan.removeRows.push_back(s >= plan.insertRow ? s + inserted : s);
    }
    std::sort(plan.removeRows.begin(), plan.removeRows.end());
    plan.removeRows.erase(std::unique(plan.removeRows.begin(), plan.removeRows.end()), plan.removeRows.end());
    return plan;
}

void applyDrop(RuleListModel& model, const DropPlan& plan)
{
    if (!plan.accepted)
        return;
    model.insertRules(plan.insertRow, plan.rules);
    // Removing from the highest row down keeps the lower numbers still to come valid.
    for (auto it = plan.removeRows.rbegin(); it != plan.removeRows.rend(); ++it) {
        model.removeRules(*it, 1);
        yieldStep();
    }
}

int dropRow(int y, int rowCount, const std::vector<RowSpan>& visibleRows)
{
    // Above the rows shown, on the heading: before the row scrolled away just
    // above them, as the heading covers the room of one more row.
    if (!visibleRows.empty() && y < visibleRows.front().top)
        return std::clamp(visibleRows.front().row - 1, 0, rowCount);
    // The first row whose bottom lies below the pointer: the row under it,
    // the next row in a gap between two.
    for (const RowSpan& span : visibleRows) {
        if (y < span.top + span.height)
            return std::clamp(span.row, 0, rowCount);
    }
    // Below every visible row, or with no visible rows at all, the drop goes after the last row.
    return rowCount;
}

} // namespace tv
