/*
 * A single table maps cursor numbers to cursors; the two loaders fill it from pictures in the
 * compiled-in resources, and CursorFromNumber looks there before it falls back to Qt's shapes. The
 * loaders build pixmaps, so a QGuiApplication must exist before they are called.
 */
#include "controls/qt/Cursors.h"

#include <QBitmap>
#include <QPixmap>

#include <map>

namespace {

std::map<TCursor, QCursor>& Table()
{
    static std::map<TCursor, QCursor> table;
    return table;
}

}  // namespace

// The resource initialiser must be declared outside any namespace.
static void InitControlsResources() { Q_INIT_RESOURCE(ControlsResources); }

void LoadCustomCursors()
{
    // The resources must be registered before a path under ":/controls/" is opened; repeating this
    // does no harm.
    InitControlsResources();
    for (const auto& info : kCustomCursors) {
        const QPixmap picture(QString(":/controls/") + info.File);
        // A picture that cannot be read leaves the table's earlier entry, if there is one, in
        // place.
        if (!picture.isNull())
            Table()[info.Number] = QCursor(picture, info.HotX, info.HotY);
    }
}

bool LoadCustomCursor(TCursor number)
{
    if (Table().count(number))
        return true;
    const TRQCustomCursorInfo* info = FindCustomCursor(number);
    if (!info)
        return false;
    InitControlsResources();
    const QPixmap picture(QString(":/controls/") + info->File);
    if (picture.isNull())
        return false;
    Table()[number] = QCursor(picture, info->HotX, info->HotY);
    return true;
}

// Only the counts are compared, so one picture that failed to load keeps this false.
bool CustomCursorsLoaded() { return Table().size() == kCustomCursors.size(); }

QCursor CursorFromNumber(TCursor number)
{
    // The table comes first, so a loaded cursor wins over a standard shape of the same number.
    const auto found = Table().find(number);
    if (found != Table().end())
        return found->second;
    switch (number) {
    case crCross:
        return QCursor(Qt::CrossCursor);
    case crSizeNESW:
        return QCursor(Qt::SizeBDiagCursor);
    case crSizeNS:
        return QCursor(Qt::SizeVerCursor);
    case crSizeNWSE:
        return QCursor(Qt::SizeFDiagCursor);
    case crSizeWE:
        return QCursor(Qt::SizeHorCursor);
    case crHandPoint:
        return QCursor(Qt::PointingHandCursor);
    case crIBeam:
        return QCursor(Qt::IBeamCursor);
    case crSizeAll:
        return QCursor(Qt::SizeAllCursor);
    default:
        return QCursor(Qt::ArrowCursor);
    }
}
