/*
 * Builds the font of a settings slot from AppState. fontOfSlot takes its family list from
 * familiesOfSlot and adds the slot's pixel size. Both read the same index, which falls back to
 * slot 0 when the slot is out of range.
 */
#include "app/ui/Fonts.h"

#include "app/core/AppState.h"
#include "platform/ui/Controls.h"

#include <string>

namespace tv {

QStringList familiesOfSlot(int slot)
{
    const AppState& app = appState();
    const size_t i = slot >= 0 && slot < FontSlotCount ? static_cast<size_t>(slot) : 0;
    const std::string& name = app.fontName[i];
    QStringList families = familiesOf(Faces::Text);
    const QString chosen = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (!chosen.isEmpty()) {
        // Removing the face first keeps it from appearing twice, so chosen A in [B, A, C] gives
        // [A, B, C].
        families.removeAll(chosen);
        families.prepend(chosen);
    }
    return families;
}

QFont fontOfSlot(int slot)
{
    const AppState& app = appState();
    const size_t i = slot >= 0 && slot < FontSlotCount ? static_cast<size_t>(slot) : 0;
    QFont font;
    font.setFamilies(familiesOfSlot(slot));
    const int size = app.fontSize[i];
    // A size of 0 or 1000 gives 12.
    font.setPixelSize(size > 0 && size < 1000 ? size : 12);
    return font;
}

} // namespace tv
