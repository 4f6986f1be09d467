/*
 * Loads a named picture from the library's resources, makes its background transparent by colour,
 * and can repack the result row by row as a one-icon list.
 */
#include "matrix/qt/MatrixArtwork.h"

#include <QString>

// The resource initialiser must be declared outside any namespace.
static void InitMatrixArtwork() { Q_INIT_RESOURCE(MatrixArtwork); }

QImage ZQMLoadArtwork(const char* name)
{
    // Resources linked in from a static library are not registered by themselves; without this
    // call the path below might not be found.
    InitMatrixArtwork();
    QImage picture(QStringLiteral(":/matrix/") + QString::fromLatin1(name));
    if (picture.isNull())
        return picture;
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    // Copied before the loop, since the loop clears this very pixel first.
    const QRgb mask = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y)
    {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (line[x] == mask)
                line[x] = 0;
    }
    return picture;
}

TRQIconList ZQMArtworkIconList(const char* name)
{
    TRQIconList list;
    const QImage picture = ZQMLoadArtwork(name);
    if (picture.isNull())
        return list;
    list.Width = picture.width();
    list.Height = picture.height();
    std::vector<std::uint32_t> pixels;
    pixels.reserve(std::size_t(picture.width() * picture.height()));
    for (int y = 0; y < picture.height(); ++y)
    {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        pixels.insert(pixels.end(), line, line + picture.width());
    }
    list.Icons.push_back(std::move(pixels));
    return list;
}
