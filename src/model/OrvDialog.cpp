/*
 * Draws a dialog's children in order and scales its key points, so that the dialog can be sized
 * relative to the slide.
 */
#include "model/OrvDialog.h"

#include "render/DeviceDrawer.h"

namespace orv {

void TOrvDialog::Draw(TDeviceDrawer& drawer) {
  for (size_t i = 0; i < ChildCount(); ++i) drawer.DrawItem(Child(i));
  AfterDraw();
}

void TOrvDialog::ScaleKeyPoints(float ratioX, float ratioY) {
  TKeyPoints& list = KeyPoints();
  for (size_t i = 0; i < list.Count(); ++i) {
    TKeyPoint& point = list.Point(i);
    point.SetScaleX(point.Values().scaleX * ratioX);
    point.SetScaleY(point.Values().scaleY * ratioY);
  }
  // The staging values are scaled too, so points added later start from the scaled values.
  list.Staging().scaleX *= ratioX;
  list.Staging().scaleY *= ratioY;
}

void TOrvDialog::Start() {
  EvaluateAndTransform(true, 0);
  m_started = true;
}

}  // namespace orv
