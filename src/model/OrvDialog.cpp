#include "model/OrvDialog.h"

#include "render/DeviceDrawer.h"

namespace orv {

void TOrvDialog::Draw(TDeviceDrawer& drawer) {
  for (size_t i = 0; i < ChildCount(); ++i) drawer.DrawItem(Child(i));
  AfterDraw();
}

}  // namespace orv
