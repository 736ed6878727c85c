/*
 * Converts between the settings held in AppState and the values the preferences window's controls
 * hold. Keyword tables map stored keywords to pop-up rows and back. The output-name template is
 * split at TAB and joined again, and the page table gives each toolbar item's name, captions and
 * content bottom. loadValues fills a PreferenceValues from the settings, and storeValues writes
 * one back field by field, calling betweenSlots after each font slot. The tables are
 * function-local statics, built on first use and shared by both directions.
 */
#include "preferences/core/PreferenceValues.h"

#include "platform/core/Text.h"

namespace tv {

namespace {

// Keeps each char of text that does not appear in drop; it works byte by byte, so drop should hold
// single-byte characters only. For example, without("a\tb\r", "\t\r\n") gives "ab".
std::string without(std::string_view text, std::string_view drop)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (drop.find(c) == std::string_view::npos)
            out += c;
    return out;
}

} // namespace

const KeywordRows& alarmFileRows()
{
    // Captions and keywords share an index: row 1 shows the second caption and stores "many". The
    // window's pop-up lists its captions in the same order.
    static const KeywordRows rows{{"一個の時", "複数の時", "どちらも"}, {"one", "many", "both"}};
    return rows;
}

const KeywordRows& alarmChangeRows()
{
    static const KeywordRows rows{{"ある場合", "ない場合", "どちらも"}, {"changed", "nochange", "both"}};
    return rows;
}

const KeywordRows& alarmTypeRows()
{
    static const KeywordRows rows{
        {"ダイアログで表示", "システム警告音で通知", "何もしない"}, {"dialog", "systembeep", "none"}};
    return rows;
}

const KeywordRows& saveTypeRows()
{
    static const KeywordRows rows{
        {"元ファイルと同じ", "毎回指定する", "固定"}, {"sameplace", "dialog", "absolutepath"}};
    return rows;
}

std::optional<int> rowOfKeyword(const KeywordRows& rows, std::string_view value)
{
    // A linear scan in which the first match wins, so a duplicated keyword would always resolve to
    // its lower row.
    for (size_t i = 0; i < rows.keywords.size(); ++i)
        if (textEquals(value, rows.keywords[i]))
            return static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::string> keywordOfRow(const KeywordRows& rows, int row)
{
    // Rejects -1, which a combo box reports with no current row, so storeValues leaves the setting
    // as it was.
    if (row < 0 || row >= static_cast<int>(rows.keywords.size()))
        return std::nullopt;
    return std::string(rows.keywords[static_cast<size_t>(row)]);
}

std::string saveTypeOf(int checkedRadio)
{
    const KeywordRows& rows = saveTypeRows();
    // Any value other than 0 and 1 falls through to the fixed-folder keyword, including -1 from a
    // button group with nothing checked.
    if (checkedRadio == 0)
        return rows.keywords[0];
    if (checkedRadio == 1)
        return rows.keywords[1];
    return rows.keywords[2];
}

TemplateFields splitTemplate(std::string_view prefExtension)
{
    // For "_a\tpre\ttxt", fields 1 to 3 give suffix "_a", prefix "pre" and extension "txt".
    return {NthField(prefExtension, "\t", 1), NthField(prefExtension, "\t", 2), NthField(prefExtension, "\t", 3)};
}

std::string joinTemplate(const TemplateFields& fields)
{
    // The order mirrors splitTemplate, so splitting and then joining keeps any three TAB-free
    // fields; {"_a","pre","txt"} gives "_a\tpre\ttxt".
    return without(fields.suffix, "\t\r\n") + '\t' + without(fields.prefix, "\t\r\n") + '\t'
        + without(fields.extension, "\t\r\n");
}

std::string singleLine(std::string_view text)
{
    return without(text, "\r\n");
}

std::string previewFormat(std::string_view prefix, std::string_view suffix, std::string_view extension)
{
    // The parameters come prefix first, unlike TemplateFields. ("pre", "_a", "txt") gives
    // "pre+[元ファイル名]+_a.txt".
    std::string out(prefix);
    out += "+[元ファイル名]+";
    out += suffix;
    out += '.';
    out += extension;
    return out;
}

const std::vector<std::string>& fontSizeRows()
{
    static const std::vector<std::string> rows{"9", "10", "11", "12", "13", "14", "18", "24", "36"};
    return rows;
}

int32_t fontSizeOf(std::string_view text)
{
    return toInt32(Val(text));
}

std::optional<int> fontRowOf(const std::vector<std::string>& families, std::string_view name)
{
    // It keeps scanning after a match, so the last equal family wins; an empty list gives nullopt.
    std::optional<int> row;
    for (size_t i = 0; i < families.size(); ++i)
        if (textEquals(families[i], name))
            row = static_cast<int>(i);
    return row;
}

std::optional<std::string> savePlaceOf(const FolderItem& folder)
{
    if (!folder)
        return std::nullopt;
    std::string path = folder.AbsolutePath();
    // The line-end check runs before the slash is added. "/x" becomes "/x/", "/" stays "/", and an
    // empty path becomes "/".
    if (path.find_first_of("\r\n") != std::string::npos)
        return std::nullopt;
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

std::optional<std::string> creatorOf(const FolderItem& file)
{
    if (!file)
        return std::nullopt;
    std::string code = file.MacCreator();
    // An empty creator code counts as none, so the caller leaves its field unchanged.
    if (code.empty())
        return std::nullopt;
    return code;
}

const std::array<PageInfo, kPageCount>& pages()
{
    // Each bottom equals the top of the matching bottomLine in the window's button table (133,
    // 111, 205, 129, 168), and the row order is the toolbar order.
    static const std::array<PageInfo, kPageCount> table{{
        {"grep", "校正の設定", "校正の設定", 133},
        {"filter", "フィルタ", "校正対象書類のフィルタ", 111},
        {"save", "保存時の設定", "保存時の設定", 205},
        {"result", "結果通知", "校正結果の通知方法", 129},
        {"font", "フォント設定", "表示フォントの設定", 168},
    }};
    return table;
}

std::optional<int> pageOfItem(std::string_view itemName)
{
    for (size_t i = 0; i < pages().size(); ++i)
        if (textEquals(itemName, pages()[i].itemName))
            return static_cast<int>(i);
    return std::nullopt;
}

int pageAfter(int page, int step)
{
    // Adding kPageCount after the first % keeps negative sums in range. Page 0 with step -1 gives
    // (-1 % 5 + 5) % 5 = 4; page 4 with step 1 gives 0.
    return ((page + step) % kPageCount + kPageCount) % kPageCount;
}

int pageHeight(int page)
{
    // An out-of-range page falls back to page 0; page 2 gives 205 + 40 = 245.
    const size_t i = page >= 0 && page < kPageCount ? static_cast<size_t>(page) : 0;
    return pages()[i].bottom + 40;
}

PreferenceValues loadValues(const AppState& app, const std::vector<std::string>& families)
{
    PreferenceValues v;
    v.fileType = app.prefFileType;
    v.fileExtension = app.prefFileExtension;
    v.templateFields = splitTemplate(app.prefExtension);
    v.creator = app.prefCreator;
    // An unknown save keyword checks no button (-1), while unknown alarm keywords show row 0.
    v.saveRadio = rowOfKeyword(saveTypeRows(), app.prefSaveType).value_or(-1);
    v.savePlace = app.prefSavePlace;
    v.alarmFileRow = rowOfKeyword(alarmFileRows(), app.prefAlarmFile).value_or(0);
    v.alarmChangeRow = rowOfKeyword(alarmChangeRows(), app.prefAlarmChange).value_or(0);
    v.alarmTypeRow = rowOfKeyword(alarmTypeRows(), app.prefAlarmType).value_or(0);
    for (size_t k = 0; k < 4; ++k) {
        // A stored name that no family bears leaves fontNames[k] nullopt, while its size is always
        // turned into decimal text.
        if (std::optional<int> row = fontRowOf(families, app.fontName[k]))
            v.fontNames[k] = families[static_cast<size_t>(*row)];
        v.fontSizeTexts[k] = Str(static_cast<int64_t>(app.fontSize[k]));
    }
    v.fastProof = app.isFastProof;
    v.autoWorkFrow = app.isAutoWorkFrow;
    v.logging = app.isLogging;
    return v;
}

void storeValues(const PreferenceValues& v, AppState& app, const std::function<void()>& betweenSlots)
{
    app.prefExtension = joinTemplate(v.templateFields);
    // The creator and filter lists lose their line ends; savePlace is stored as given.
    app.prefCreator = singleLine(v.creator);
    app.prefFileType = singleLine(v.fileType);
    app.prefFileExtension = singleLine(v.fileExtension);
    app.prefSaveType = saveTypeOf(v.saveRadio);
    app.prefSavePlace = v.savePlace;
    if (std::optional<std::string> k = keywordOfRow(alarmFileRows(), v.alarmFileRow))
        app.prefAlarmFile = *k;
    if (std::optional<std::string> k = keywordOfRow(alarmChangeRows(), v.alarmChangeRow))
        app.prefAlarmChange = *k;
    if (std::optional<std::string> k = keywordOfRow(alarmTypeRows(), v.alarmTypeRow))
        app.prefAlarmType = *k;
    for (size_t k = 0; k < 4; ++k) {
        if (v.fontNames[k])
            app.fontName[k] = *v.fontNames[k];
        // The size is written even when the slot's name is kept, and an empty betweenSlots is
        // skipped.
        app.fontSize[k] = fontSizeOf(v.fontSizeTexts[k]);
        if (betweenSlots)
            betweenSlots();
    }
    app.isFastProof = v.fastProof;
    app.isAutoWorkFrow = v.autoWorkFrow;
    app.isLogging = v.logging;
}

} // namespace tv
