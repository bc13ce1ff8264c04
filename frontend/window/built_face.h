#pragma once

#include <QImage>
#include <QString>

// The window at rest as the program drew it when it was built (face_picture_maker): the body
// with every key in its first state and caption, at one device pixel per pixel. Drawing 83
// captions makes three font engines and renders every glyph, the longest step of the first
// frame; showing this picture instead lets that frame wait for none of it. It holds only
// while the keys are as it shows them and this machine draws captions in the same face
// (TCalcForm::OfferBuiltFace).
struct RBuiltFace {
    // BodyWidth x BodyHeight premultiplied ARGB pixels; null when the program was built
    // where none of the caption faces was installed.
    QImage Picture;
    // TCalcForm::KeysLook() of the window the picture shows.
    QString KeysLook;
    // The face its captions were drawn in (CaptionFamilyInUse() when it was built).
    QString CaptionFamily;
};

// The face this program carries.
RBuiltFace BuiltFace();
