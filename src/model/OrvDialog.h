#pragma once

#include "model/OrvSlide.h"

namespace orv {

// A slide shown as a dialog layer above the show: no background, no depth sorting, and an
// opacity the overlay layer fades.
class TOrvDialog : public TOrvSlide {
 public:
  ORV_CLASS_NAME(TOrvDialog)
  TOrvDialog(TOrvSlideHost* host, TWideString dialogName)
      : TOrvSlide(host), m_dialogName(std::move(dialogName)) {}

  TOrvObjectKind Kind() const override { return TOrvObjectKind::Dialog; }
  // Every child in order through the drawer, then AfterDraw.
  void Draw(TDeviceDrawer& drawer) override;
  float SlideOpacity() const override { return m_fadeOpacity; }

  const TWideString& DialogName() const { return m_dialogName; }
  // Percent; 0 at creation.
  float FadeOpacity() const { return m_fadeOpacity; }
  void SetFadeOpacity(float opacity) { m_fadeOpacity = opacity; }
  bool PauseShow() const { return m_pause; }
  void SetPauseShow(bool pause) { m_pause = pause; }

  // Multiplies the x and y scale of the dialog's own key points, and of its values when it has no
  // key points, by the ratios (the producer sizes a dialog in percent of the slide area).
  void ScaleKeyPoints(float ratioX, float ratioY);
  // Evaluates and places the tree once at time 0, so that the overlay layer can draw the dialog.
  void Start();
  bool Started() const { return m_started; }

 private:
  TWideString m_dialogName;
  float m_fadeOpacity = 0;
  bool m_pause = false;
  bool m_started = false;
};

}  // namespace orv
