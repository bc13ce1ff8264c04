#include "frontend/window/start_work.h"

#include "frontend/window/body_picture.h"

#include <QFontDatabase>
#include <QFontMetricsF>

RStartWork::RStartWork(const QRect& displayPlace, qreal devicePixelRatio)
    : SharedBody(displayPlace, devicePixelRatio), Worker([this] {
          SharedBody.Clear();
          QFontDatabase::families();
          // A font engine is each thread's own, so the one made here serves no caption; but
          // the search for faces to stand in for a family that is not installed (Tahoma,
          // mostly) and for the characters a face lacks is kept for all threads.
          QFontMetricsF(CaptionFont()).height();
          SharedBody.DrawBands();
      }) {}

RStartWork::~RStartWork() {
    SharedBody.Abandon();
    Worker.join();
}
