#pragma once
// The fonts the settings give the windows' texts, by FontSlot.

#include <QFont>
#include <QStringList>

namespace tv {

// The families of a FontSlot: the chosen face, then the faces of the slot's
// role (platform/ui/Controls.h) for a desktop that lacks it.
QStringList familiesOfSlot(int slot);

// The font of a FontSlot, at its size in pixels (12 when the size is not
// usable). Read anew at every call: the preferences may have changed it.
QFont fontOfSlot(int slot);

} // namespace tv
