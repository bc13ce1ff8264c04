#pragma once

#include "frontend/window/shared_body_picture.h"

#include <QRect>
#include <thread>

// What the window's first frame needs besides its widgets, begun on a thread of its own while
// the window's thread builds the window. The thread clears the body's picture (its memory's
// first touch), reads the system's font configuration into Qt's font database, which in any
// Qt program that shows text is most of the first frame's cost, looks up the faces that stand
// in for the captions' family, and then draws the bands of the body that the window's thread
// has not taken (RSharedBodyPicture). Qt's font database serialises its users: a caption
// measured meanwhile waits for the reading to end.
class RStartWork {
public:
    // Needs the QGuiApplication. The body is drawn at devicePixelRatio, the primary screen's.
    RStartWork(const QRect& displayPlace, qreal devicePixelRatio);
    // Leaves the bands nobody has begun undrawn and waits for the thread.
    ~RStartWork();

    RStartWork(const RStartWork&) = delete;
    RStartWork& operator=(const RStartWork&) = delete;

    RSharedBodyPicture& Body() { return SharedBody; }

private:
    RSharedBodyPicture SharedBody;
    std::thread Worker;
};
