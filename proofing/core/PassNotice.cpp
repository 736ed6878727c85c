/*
 * Turns a pass's outcome and the app's notice settings into a ResultNotice. A prefAlarmType of
 * "none" gives Kind::None at once. A pass that did not complete skips the file and change filters:
 * it gets either a beep or a sheet whose text endedEarly writes. A completed pass must pass both
 * prefAlarmFile and prefAlarmChange before it gets a beep or a sheet, and the sheet's message and
 * summary are chosen from the counts.
 */
#include "proofing/core/PassNotice.h"

#include "app/core/AppState.h"
#include "platform/core/Text.h"

namespace tv {

namespace {

// The notice of a pass that did not go through.
void endedEarly(ResultNotice& notice, const AppState& app, int files, int saved, int replacements, int unsaved,
    PassEnding ending, int notProofread)
{
    // Failed and Cancelled differ only in the message; the summary is built the same way for both.
    const bool failed = ending == PassEnding::Failed;
    if (app.isClip) {
        // The clipboard is written back only by a pass that went through.
        notice.message
            = failed ? "エラーのためクリップボードの校正を終了しました。" : "クリップボードの校正を中止しました。";
        notice.summary = "クリップボードは元のままです";
        return;
    }
    notice.message = failed ? "エラーのため校正を終了しました。" : "校正を中止しました。";
    std::string summary;
    // Joins the non-empty parts with a separator. For example, files 3, saved 1 and unsaved 1 give
    // two parts in one line.
    auto piece = [&summary](const std::string& text) {
        if (!summary.empty())
            summary += "、";
        summary += text;
    };
    if (files >= 1)
        piece(app.isFastProof
                ? Str(files) + " ファイル中 " + Str(saved) + " ファイルを保存"
                : Str(files) + " ファイル中 " + Str(saved) + " ファイルの " + Str(replacements) + " ヶ所を校正");
    if (unsaved >= 1)
        piece(Str(unsaved) + " ファイルは保存できませんでした");
    if (notProofread >= 1)
        piece(Str(notProofread) + " ファイルは校正していません");
    // With no part added (files, unsaved and notProofread all below 1), a fixed line stands in for
    // the summary.
    notice.summary = summary.empty() ? std::string("校正したファイルはありません") : summary;
}

} // namespace

ResultNotice resultNotice(const AppState& app, bool manyFiles, bool changed, int files, int saved, int replacements,
    int unsaved, PassEnding ending, int notProofread)
{
    ResultNotice notice;
    if (app.prefAlarmType == "none")
        return notice;
    // An early ending returns before the two filters, so it is reported whatever they ask.
    if (ending != PassEnding::Completed) {
        if (app.prefAlarmType == "systembeep") {
            notice.kind = ResultNotice::Kind::Beep;
            return notice;
        }
        notice.kind = ResultNotice::Kind::Sheet;
        endedEarly(notice, app, files, saved, replacements, unsaved, ending, notProofread);
        return notice;
    }
    const std::string& byFiles = app.prefAlarmFile;
    // A mismatch returns Kind::None with no text. For example, "one" with manyFiles true stays
    // silent.
    if (!((byFiles == "one" && !manyFiles) || (byFiles == "many" && manyFiles) || byFiles == "both"))
        return notice;
    const std::string& byChange = app.prefAlarmChange;
    if (!((byChange == "changed" && changed) || (byChange == "nochange" && !changed) || byChange == "both"))
        return notice;
    if (app.prefAlarmType == "systembeep") {
        notice.kind = ResultNotice::Kind::Beep;
        return notice;
    }
    notice.kind = ResultNotice::Kind::Sheet;
    // This is tested before saved and changed so that lost work is never reported as nothing
    // found. The clipboard never takes this branch.
    if (!app.isClip && unsaved >= 1) {
        // Changes were made and thrown away: never "nothing found".
        const std::string lost = Str(unsaved) + " ファイルは保存できませんでした";
        if (saved >= 1) {
            notice.message = "ファイルの校正を行いました。";
            notice.summary = app.isFastProof ? lost
                                             : Str(files) + " ファイル中 " + Str(saved) + " ファイルの "
                    + Str(replacements) + " ヶ所を校正、" + lost;
        } else {
            notice.message = "校正したファイルを保存できませんでした。";
            // Their replacements are not counted: none of them was kept.
            notice.summary = Str(files) + " ファイル中 " + lost;
        }
        return notice;
    }
    // The clipboard has no saved count, so changed alone marks it as proofread.
    if (saved >= 1 || (app.isClip && changed)) {
        if (!app.isClip) {
            notice.message = "ファイルの校正を行いました。";
            // In fast proof the summary stays unset, which leaves the sheet's detail line as it
            // is.
            if (!app.isFastProof)
                notice.summary
                    = Str(files) + " ファイル中 " + Str(saved) + " ファイルの " + Str(replacements) + " ヶ所を校正";
        } else {
            notice.message = "クリップボードの校正を行いました。";
            if (!app.isFastProof)
                notice.summary = "クリップボード内のテキストの " + Str(replacements) + " ヶ所を校正";
        }
    } else {
        notice.message = "校正箇所はありませんでした。";
        notice.summary = app.isClip ? std::string("クリップボード内のテキストを検索しました")
                                    : Str(files) + " ファイルを検索しました";
    }
    return notice;
}

} // namespace tv
