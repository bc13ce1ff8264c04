#include "frontend/window/start_work.h"

#include <QFontDatabase>

RStartWork::RStartWork(const QRect& displayPlace, qreal devicePixelRatio)
    : SharedBody(displayPlace, devicePixelRatio), Worker([this] {
          SharedBody.Clear();
          QFontDatabase::families();
          SharedBody.DrawBands();
      }) {}

RStartWork::~RStartWork() {
    SharedBody.Abandon();
    Worker.join();
}
