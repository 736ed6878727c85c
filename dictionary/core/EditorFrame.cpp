/*
 * Decides whether a stored frame carries a size the editor window can use.
 */
#include "dictionary/core/EditorFrame.h"

namespace tv {

bool hasFrameSize(const DictionaryFrame& frame)
{
    return frame.width > 0 && frame.height > 0;
}

} // namespace tv
