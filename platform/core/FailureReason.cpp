/*
 * Maps errno values and exception types to a reason sentence for the user, and an empty string for
 * anything else.
 */
#include "platform/core/FailureReason.h"

#include "platform/core/Errors.h"

#include <cerrno>

namespace tv {

std::string failureReason(int errorNumber)
{
    switch (errorNumber) {
    // Cases that mean the same to the user share one sentence, as ENOENT and ENOTDIR do.
    case ENOENT:
    case ENOTDIR: return "ファイルまたはフォルダが見つかりません。";
    case EACCES:
    case EPERM: return "アクセス権がありません。";
    case EISDIR: return "同じ名前のフォルダがあります。";
    case ENOSPC: return "ディスクに空きがありません。";
    case EDQUOT: return "ディスクの使用量の上限を超えています。";
    case EROFS: return "ディスクが読み出し専用です。";
    case ENAMETOOLONG: return "名前が長すぎます。";
    case ELOOP: return "リンクをたどれません。";
    case EIO: return "ディスクの読み書きに失敗しました。";
    case EMLINK: return "ファイルに別の名前（ハードリンク）があります。";
    default: return {};
    }
}

std::string failureReason(const std::exception& failure)
{
    // An IOException built without an errno carries 0, which reaches the default case and yields
    // empty.
    if (const auto* io = dynamic_cast<const IOException*>(&failure))
        return failureReason(io->errorNumber());
    if (dynamic_cast<const EncodingException*>(&failure))
        return "文字コードを変換できない部分があります。";
    return {};
}

} // namespace tv
