#pragma once
// Painting the first frame of an image into a rectangle of a QPainter or over
// a whole QImage, stretched or fitted with the image's aspect ratio kept.
// Only images that a bitmap can describe are drawn (8 bits or fewer, grey or
// colour); others leave the target as it was.

#include <QImage>
#include <QPainter>
#include <QRect>

class CImage;

// The frame's held rows top to bottom as a QImage (8-bit grey or 24-bit colour);
// a null QImage for images that cannot be described that way.
QImage ImageToQImage(CImage* image);

// The rectangle an image of imageWidth x imageHeight is drawn into for the target
// (left, top, width, height): its own size when the target has it, else the
// target stretched, or with keepAspect the largest centred rectangle of the
// image's aspect ratio (a difference of 3 pixels or less keeps the target).
QRect ImageTargetRect(int left, int top, int width, int height, unsigned imageWidth, unsigned imageHeight,
                      bool keepAspect);

void DrawImageToBitmap(QImage* bitmap, CImage* image, bool keepAspect);
void DrawImage(QPainter* canvas, int width, int height, CImage* image, bool keepAspect);
void DrawImage(QPainter* canvas, int left, int top, int width, int height, CImage* image, bool keepAspect);
