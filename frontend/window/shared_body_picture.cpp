/*
 * Shares one drawing among threads with two counters: NextBand hands out each band once without a
 * lock, and BandsDone, guarded by DoneMutex, says when no band is outstanding. Every drawing
 * thread passes Clear first, and call_once holds late callers until the clearing is over. Finish
 * draws before it waits, so it needs no helper.
 */
#include "frontend/window/shared_body_picture.h"

#include "frontend/window/body_picture.h"

#include <QPainter>
#include <QtMath>

RSharedBodyPicture::RSharedBodyPicture(const QRect& displayPlace, qreal devicePixelRatio)
    : DisplayPlace(displayPlace), Ratio(devicePixelRatio > 0 ? devicePixelRatio : 1.0),
      Picture(QSize(qCeil(BodyWidth * Ratio), qCeil(BodyHeight * Ratio)),
              QImage::Format_ARGB32_Premultiplied) {
    Picture.setDevicePixelRatio(Ratio);
    // Taken once, here: the pointer of a picture that nobody else holds stays where it is.
    Pixels = Picture.bits();
}

void RSharedBodyPicture::Clear() {
    std::call_once(Cleared, [this] { Picture.fill(Qt::transparent); });
}

void RSharedBodyPicture::DrawBands() {
    Clear();
    for (int band = NextBand.fetch_add(1); band < Bands; band = NextBand.fetch_add(1))
        DrawBand(band);
}

void RSharedBodyPicture::Abandon() {
    // With only band 0 taken, exchange gives 1 and the other three count as done; band 0 still
    // adds itself. A value of 4 or more means none were left.
    const int taken = NextBand.exchange(Bands);
    const std::lock_guard<std::mutex> lock(DoneMutex);
    if (taken < Bands)
        BandsDone += Bands - taken;
    DoneChanged.notify_all();
}

QImage RSharedBodyPicture::Finish() {
    DrawBands();
    std::unique_lock<std::mutex> lock(DoneMutex);
    DoneChanged.wait(lock, [this] { return BandsDone >= Bands; });
    return Picture;
}

void RSharedBodyPicture::DrawBand(int band) {
    const int rows = Picture.height();
    // Each bottom is the next top, so no row is missed: 10 rows split into 0-2, 2-5, 5-7 and 7-10.
    const int top = rows * band / Bands;
    const int bottom = rows * (band + 1) / Bands;
    {
        QImage view(Pixels, Picture.width(), rows, Picture.bytesPerLine(), Picture.format());
        view.setDevicePixelRatio(Ratio);
        QPainter painter(&view);
        painter.setClipRect(
            QRectF(0, top / Ratio, Picture.width() / Ratio, (bottom - top) / Ratio));
        PaintCalculatorBody(painter, DisplayPlace);
    }
    const std::lock_guard<std::mutex> lock(DoneMutex);
    ++BandsDone;
    DoneChanged.notify_all();
}
