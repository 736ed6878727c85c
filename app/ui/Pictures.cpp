/*
 * Loads the program's pictures from Qt resources on first use. Each one is cached in a heap
 * QPixmap held by a function-local pointer per accessor. Every filled pointer is recorded, so a
 * post routine deletes them all while the QApplication still exists. List icons take pure white as
 * transparent. Masked icons take transparency from a companion mask picture, and plain pictures
 * are used as read.
 */
#include "app/ui/Pictures.h"

#include <QBitmap>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <vector>

static void initPictureResources()
{
    // The resources live in a static library: naming them here links them in.
    Q_INIT_RESOURCE(resources);
}

namespace tv {

namespace {

enum class Kind { ListIcon, Plain, MaskedIcon };

std::vector<QPixmap**>& pictureSlots()
{
    // Allocated and never deleted, so the list is still there when the post routine runs, whatever
    // the order of static destruction.
    static auto* all = new std::vector<QPixmap**>;
    return *all;
}

// Pictures must go while the application object still exists.
void releasePictures()
{
    for (QPixmap** slot : pictureSlots()) {
        // Nulling each slot makes a later call read the picture again rather than hand back a
        // deleted pixmap.
        delete *slot;
        *slot = nullptr;
    }
}

QPixmap readPicture(int number)
{
    // The lambda runs only once, on the first picture read. The resources are linked and the
    // release routine registered only once.
    static bool initialised = [] {
        initPictureResources();
        qAddPostRoutine(releasePictures);
        return true;
    }();
    (void)initialised;
    // For example, number 168 reads ":/pictures/168.png".
    QPixmap pix(QStringLiteral(":/pictures/%1.png").arg(number));
    if (pix.isNull()) {
        // A missing picture shows as an empty one of icon size, never as
        // nothing at all.
        pix = QPixmap(16, 16);
        pix.fill(Qt::transparent);
    }
    return pix;
}

const QPixmap& picture(QPixmap*& slot, int number, Kind kind, const QPixmap& (*mask)() = nullptr)
{
    // A cached picture comes back as it is; kind and mask apply only when it is first made.
    if (slot)
        return *slot;
    QPixmap pix = readPicture(number);
    switch (kind) {
    // Every pixel of exactly white becomes transparent.
    case Kind::ListIcon: pix.setMask(pix.createMaskFromColor(Qt::white, Qt::MaskInColor)); break;
    case Kind::MaskedIcon:
        if (mask) {
            const QPixmap& m = mask();
            if (!m.isNull()) {
                // Black in the mask picture is opaque, white transparent.
                QImage image = pix.toImage().convertToFormat(QImage::Format_ARGB32);
                QImage maskImage = m.toImage().convertToFormat(QImage::Format_RGB32);
                // Only the overlap of the two pictures is masked. Pixels beyond a smaller mask
                // stay opaque.
                int w = std::min(image.width(), maskImage.width());
                int h = std::min(image.height(), maskImage.height());
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (qGray(maskImage.pixel(x, y)) > 127)
                            image.setPixel(x, y, qRgba(0, 0, 0, 0));
                pix = QPixmap::fromImage(image);
            }
        }
        break;
    case Kind::Plain: break;
    }
    slot = new QPixmap(pix);
    // The address of the accessor's static pointer is stored, so releasePictures clears the very
    // pointer the next call checks.
    pictureSlots().push_back(&slot);
    return *slot;
}

} // namespace

// Each use defines an accessor with its own static slot. A mask accessor such as stb_info_mask is
// defined before the picture that passes it, and is itself cached as a Plain picture.
#define TV_PICTURE(name, number, kind, mask)                                                                           \
    const QPixmap& name()                                                                                              \
    {                                                                                                                  \
        static QPixmap* slot = nullptr;                                                                                \
        return picture(slot, number, kind, mask);                                                                      \
    }

TV_PICTURE(dictIcon, 168, Kind::ListIcon, nullptr)
TV_PICTURE(folder, 169, Kind::ListIcon, nullptr)
TV_PICTURE(proofwait, 171, Kind::ListIcon, nullptr)
TV_PICTURE(title1, 172, Kind::Plain, nullptr)
TV_PICTURE(stb_info_mask, 174, Kind::Plain, nullptr)
TV_PICTURE(stb_info, 173, Kind::MaskedIcon, &stb_info_mask)
TV_PICTURE(documentopen_mask, 175, Kind::Plain, nullptr)
TV_PICTURE(documentopen, 176, Kind::MaskedIcon, &documentopen_mask)
TV_PICTURE(documentsave_mask, 177, Kind::Plain, nullptr)
TV_PICTURE(documentsave, 178, Kind::MaskedIcon, &documentsave_mask)
TV_PICTURE(preferencesdesktopfont_mask, 179, Kind::Plain, nullptr)
TV_PICTURE(preferencesdesktopfont, 180, Kind::MaskedIcon, &preferencesdesktopfont_mask)
TV_PICTURE(editfindreplace_mask, 181, Kind::Plain, nullptr)
TV_PICTURE(editfindreplace, 182, Kind::MaskedIcon, &editfindreplace_mask)

#undef TV_PICTURE

} // namespace tv
