#pragma once

#include <QImage>
#include <QString>

// The window at rest as the program drew it when it was built (face_picture_maker): the body
// with every key in its first state and caption, at one device pixel per pixel. Drawing 83
// captions needs the system's font configuration read, three font engines made and every
// glyph rendered: far the longest part of the first frame. Showing this picture instead, that
// frame needs no font (TCalcForm::OfferBuiltFace).
struct RBuiltFace {
    // BodyWidth x BodyHeight premultiplied ARGB pixels; null when the program was built
    // where none of the caption faces was installed.
    QImage Picture;
    // TCalcForm::KeysLook() of the window the picture shows.
    QString KeysLook;
};

// The face this program carries.
RBuiltFace BuiltFace();
