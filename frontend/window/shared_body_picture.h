#pragma once

#include <QImage>
#include <QRect>
#include <atomic>
#include <condition_variable>
#include <mutex>

// The body's picture (RenderCalculatorBody) drawn by more than one thread at once: it is cut
// into bands across its rows, and each thread that asks for work draws the next band nobody
// has taken. A band is the whole body drawn through a clip to its rows, which gives exactly
// the pixels of one drawing; the threads' painters each work on an image of their own over
// the same pixels, and no two of them write the same row.
class RSharedBodyPicture {
public:
    // The picture's memory is taken here and cleared by the first call of Clear or DrawBands.
    RSharedBodyPicture(const QRect& displayPlace, qreal devicePixelRatio);

    qreal DevicePixelRatio() const { return Ratio; }

    // Clears the picture to transparent, once: its pages are touched for the first time then,
    // which costs the thread that does it.
    void Clear();

    // Draws bands that nobody has taken, until none is left.
    void DrawBands();

    // Takes every band that nobody has begun, so that none is drawn: the picture is not needed.
    void Abandon();

    // Draws what is left, waits for the bands that other threads draw, and returns the picture.
    QImage Finish();

private:
    // Four: a band of a quarter of the rows is small enough that Qt's raster engine fills it
    // on the calling thread instead of handing parts to its own pool of threads, which would
    // have to be made and woken at start; more bands cost more than they share.
    static constexpr int Bands = 4;

    void DrawBand(int band);

    const QRect DisplayPlace;
    const qreal Ratio;
    QImage Picture;
    uchar* Pixels = nullptr;
    std::once_flag Cleared;
    std::atomic<int> NextBand{0};
    std::mutex DoneMutex;
    std::condition_variable DoneChanged;
    int BandsDone = 0;
};
